/*
 * Checks a three-channel amp unit: its parameter list, panel, settings menu, knob laws and sound.
 * Channels are chosen by three toggles instead of a channel parameter, and each channel has its
 * own prefixed set of knob ids. Most tests set a knob through the fixture, which delivers it at
 * once, then read the resulting value from the channel's processors. Tube settings and the gliding
 * input gain need processed blocks as well. The last two tests compare audio, since a correct
 * parameter value alone does not show that it is heard.
 */
#include "gear/amps/fixed_chain/Klakni.h"
#include "tests/gear/amps/fixed_chain/FixedChainChecks.h"

#include <cmath>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using LowHighParam = ModellingDSP::BrastokDSP::LowHighParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ScratcherParam = ModellingDSP::BrastokDSP::ScratcherParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;
using TubeParam = ModellingDSP::BrastokDSP::TubeParam;

using namespace FixedChain;
using namespace vandrel::test;

namespace
{
// JUCE has to be initialised before the unit exists and the rig needs a built unit, so keep the
// members in this order.
struct KlakniTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    KlakniProcessor unit;
    GearUnitRig rig { unit };

    KlakniChannel& channel (int index) { return unit.getKlakniChannel (index); }

    // Delivers straight after writing, so a test can read the channel without running a block.
    // Settings that a channel applies in its own process call still need one.
    void set (const juce::String& id, float value)
    {
        rig.set (id, value);
        unit.deliverPendingParameterChanges();
    }
};

float dB (float gain) { return 20.0f * std::log10 (gain); }
// Indexed by channel: channel 0 uses the bare ids, so idOf (0, "gain") is "gain" and idOf (1,
// "gain") is "_F_gain".
const char* const prefixes[] = { "", "_F_", "_C_" };
juce::String idOf (int channel, const char* id) { return juce::String (prefixes[channel]) + id; }
} // namespace

TEST_F (KlakniTest, AnswersAsTheKlakniUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Klakni");
    EXPECT_NE (dynamic_cast<KlakniProcessor*> (made.get()), nullptr);
    EXPECT_EQ (unit.getName(), "Klakni");
    EXPECT_EQ (unit.getPackName(), "KLAKNI");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_EQ (unit.getDirtManager()->parameterState.state.getType().toString(), "Klakni");
    EXPECT_FALSE (unit.getDirtManager()->hasParameter ("channel"));

    // The 35 are 12 for channel 0 including "power" and "sweep", 10 for each of the other two
    // channels, and 3 toggles. Another 20 ids follow them in the manager's list.
    EXPECT_EQ (unit.getDirtManager()->parameterIds.size(), 35 + 20);
    EXPECT_EQ (listedIds (unit, 35),
               "power,kill,sweep,gain,low,high,depth,presence,master,bass,mid,treble,"
               "_F_kill,_F_gain,_F_low,_F_high,_F_depth,_F_presence,_F_master,_F_bass,_F_mid,_F_treble,"
               "_C_kill,_C_gain,_C_low,_C_high,_C_depth,_C_presence,_C_master,_C_bass,_C_mid,_C_treble,RD,FT,CL");
    expectListedParameters (unit, { { "power", true, 0, 1, 1 }, { "kill", true, 0, 1, 0 },   { "sweep", false, 0, 10, 5 },
                                    { "_C_treble", false, 0, 10, 5 }, { "RD", true, 0, 1, 1 }, { "CL", true, 0, 1, 0 } });

    for (int index = 0; index < 3; ++index)
    {
        auto& c = channel (index);
        EXPECT_EQ (c.getKind(), index);
        EXPECT_EQ (c.getName(), "empty");
        EXPECT_EQ (c.getConvolver().getIrALength(), index == 2 ? 512 : 1024);
        EXPECT_EQ (c.getConvolver().getGain(), 1.0f) << "float 2048 of the kind's table";
        EXPECT_FALSE (c.isKillOn());
        // The count does not depend on the kind yet. Kind 2 drops to 3 once it has processed a
        // block, as GainLawAndTubeSettings checks.
        EXPECT_EQ (c.getStagesInUse(), 8) << "until the first block";
        for (int side = 0; side < 2; ++side)
        {
            const auto& scratcher = c.getScratcher()[side];
            EXPECT_FLOAT_EQ (scratcher.getParameter (ScratcherParam::frequency), 12640.0f);
            EXPECT_FLOAT_EQ (scratcher.getParameter (ScratcherParam::amount), 2.9f);
            EXPECT_EQ (scratcher.getParameter (ScratcherParam::highPassMode), 0.0f) << "low-pass mode";
        }
    }

    // Blank lines, the declaration, then the panel; the channel toggles form one radio group.
    const auto text = unit.getGuiXml();
    EXPECT_TRUE (text.startsWith ("\n\n<?xml")) << text;
    auto layout = juce::parseXML (text);
    ASSERT_NE (layout, nullptr);
    for (const char* id : { "RD", "FT", "CL" })
    {
        // The lookup gives null when no child has the id, so assert before reading attributes.
        auto* toggle = layout->getChildByAttribute ("id", id);
        ASSERT_NE (toggle, nullptr) << id;
        EXPECT_EQ (toggle->getStringAttribute ("radio"), "123");
        EXPECT_FALSE (toggle->hasAttribute ("parameter"));
        EXPECT_EQ (toggle->getStringAttribute ("background"), "AmpPanel");
    }
    EXPECT_EQ (layout->getChildByAttribute ("id", "kill")->getStringAttribute ("image"), "@Graphics/Amps/Klakni/KlakniPower.png");
    EXPECT_EQ (layout->getChildByAttribute ("id", "CL")->getDoubleAttribute ("y"), 351.0);
    EXPECT_FALSE (layout->getChildByAttribute ("id", "AmpPanel")->hasAttribute ("parameter"));
    EXPECT_EQ (panelIds (unit), "AmpPanel,bass,power,kill,low,high,gain,mid,treble,depth,presence,master,RD,FT,CL");
}

// "RD", "FT" and "CL" at 1 request channel 0, 1 or 2 (the playing one too: it dips); at 0 they do nothing.
// The panel then binds the knobs and "kill" to the requested channel's ids.
TEST_F (KlakniTest, ChannelTogglesRequestChannels)
{
    rig.prepare (44100.0, 512);
    rig.playNoise (2);

    // The last field is true just in the rows that set a toggle to 1. Setting one to 0 leaves the
    // earlier request standing: after "FT" at 0 the channel is still 1.
    expectToggleRequests (rig, unit, { { "RD", 0.0f, 0, false }, { "FT", 1.0f, 1, true }, { "FT", 0.0f, 1, false },
                                       { "CL", 1.0f, 2, true }, { "CL", 0.0f, 2, false } });
    // The order of the panel's children stays the same. Only the channel's own knobs and "kill"
    // take the prefix, while "power" and the toggles keep their ids.
    EXPECT_EQ (panelIds (unit), "AmpPanel,_C_bass,power,_C_kill,_C_low,_C_high,_C_gain,_C_mid,_C_treble,_C_depth,"
                                "_C_presence,_C_master,RD,FT,CL");
    // "RD" goes to 1 twice, and the second time channel 0 is already the requested one, yet it
    // must count as a new request.
    expectToggleRequests (rig, unit, { { "RD", 1.0f, 0, true }, { "RD", 0.0f, 0, false }, { "RD", 1.0f, 0, true } });
    EXPECT_EQ (panelIds (unit), "AmpPanel,bass,power,kill,low,high,gain,mid,treble,depth,presence,master,RD,FT,CL");
}

// The gain knob: kinds 0 and 1 take the taper's input gain, kind 2 108 x its clean taper (0 at knob 0), and
// tube stage 1 takes the stage gains from the next block on. Kind 2 runs three stages at drive 0.5 and g1 1.
TEST_F (KlakniTest, GainLawAndTubeSettings)
{
    struct Case
    {
        // The clean fields hold for kind 2 and the others for kinds 0 and 1. The second tube gain
        // has a column for kind 2 alone, because it stays at 5.14 in the other kinds.
        float knob, target, cleanTarget, stageGain, cleanStageGain, cleanG2;
    };
    // The 2.5 row tests the curves between their fixed points. The taper is 0.0139 + 24.986 x
    // 0.25^4.41, about 0.069, far below a straight line. The clean law is linear there: 108 x
    // 1.5808611 = 170.733 at knob 5, and half of that, about 85.37, at 2.5.
    const Case cases[] = {
        { 0.0f, 0.01394759f, 0.0f, 1.5f, 1.2f, 2.84f },
        { 5.0f, 1.1887789f, 170.733f, 1.5f, 1.2f, 2.84f },
        { 10.0f, 25.0f, 254.05f, 2.186f, 1.45f, 5.14f },
        { 2.5f, 0.01394759f + 24.98605241f * std::pow (0.25f, 1.0f / 0.22672665f), 0.5f * 108.0f * 1.5808611f, 1.5f, 1.2f, 2.84f },
    };
    rig.prepare (48000.0, 64);
    for (const auto& c : cases)
    {
        // The gains are set on every channel before the checks, so a knob that reached the wrong
        // channel would still show the same number here. KillBanks is the test that tells channels
        // apart.
        for (int index = 0; index < 3; ++index)
            set (idOf (index, "gain"), c.knob);

        for (int index = 0; index < 3; ++index)
        {
            SCOPED_TRACE (juce::String ("knob ") + juce::String (c.knob) + ", kind " + juce::String (index));
            auto& ch = channel (index);
            const bool clean = index == 2;
            // The allowed error grows with the target above 1: it is 2e-6 for small gains and 5e-5
            // at 25. The clean gain reaches 254, so it gets a fixed 0.01.
            EXPECT_NEAR (ch.getGainStage().getTarget(), clean ? c.cleanTarget : c.target, clean ? 0.01f : 2e-6f * std::max (1.0f, c.target));
            EXPECT_NEAR (ch.getStageGain(), c.stageGain, 1e-6f);
            EXPECT_NEAR (ch.getCleanStageGain(), c.cleanStageGain, 1e-6f);

            // Delivered tube settings show after the channel's next block.
            juce::AudioBuffer<float> buffer (2, 64);
            // Silence is enough, because the block is only there to make the channel apply its
            // settings.
            buffer.clear();
            juce::dsp::AudioBlock<float> block (buffer);
            // Calls the channel itself instead of the unit, so channels that are not the selected
            // one get their block too.
            ch.process (juce::dsp::ProcessContextReplacing<float> (block));

            const auto& stages = ch.getTubes().stages;
            EXPECT_EQ (ch.getStagesInUse(), clean ? 3 : 8);
            // Walks the whole cascade, so the stages kind 2 does not run are also expected to hold
            // its settings.
            for (int stage = 0; stage < stages.size(); ++stage)
                for (int side : { 0, 1 })
                {
                    const auto& tube = (*stages[stage])[side];
                    EXPECT_EQ (tube.getParameter (TubeParam::drive), clean ? 0.5f : 0.7f);
                    // Only stage 1 follows the gain knob. The rest keep fixed input gains whatever
                    // the knob says.
                    if (stage != 1)
                    {
                        EXPECT_EQ (tube.getParameter (TubeParam::inputGainA), clean ? 1.0f : 1.5f);
                        EXPECT_EQ (tube.getParameter (TubeParam::inputGainB), 1.0f);
                        continue;
                    }
                    EXPECT_NEAR (tube.getParameter (TubeParam::inputGainA), clean ? c.cleanStageGain : c.stageGain, 1e-6f);
                    EXPECT_NEAR (tube.getParameter (TubeParam::inputGainB), clean ? c.cleanG2 : 5.14f, 2e-6f);
                }
        }
    }
}

// The input gain glides over 20 ms once prepared.
TEST_F (KlakniTest, InputGainGlides)
{
    rig.prepare (48000.0, 64);
    // 20 ms at 48000 Hz is 0.02 x 48000 = 960 samples.
    EXPECT_EQ (channel (0).getGainStage().getRampLength(), 960);
    set ("gain", 10.0f);
    // Delivery moves the target only. The current gain still has the knob 5 value, because no
    // block has run.
    EXPECT_NEAR (channel (0).getGainStage().getCurrent(), 1.1887789f, 1e-6f);
    // 5 x 64 = 320 of the 960 samples, so the gain must lie strictly between the old and new
    // values.
    rig.playNoise (5, 64);
    EXPECT_GT (channel (0).getGainStage().getCurrent(), 1.2f);
    EXPECT_LT (channel (0).getGainStage().getCurrent(), 25.0f);
    // 16 blocks make 1024 samples, past 960, and the gain must then equal the target exactly, with
    // no remainder.
    rig.playNoise (11, 64);
    EXPECT_EQ (channel (0).getGainStage().getCurrent(), 25.0f);
}

// Kill puts a peak ahead of the cascade: +6.66 dB at 550 Hz in kinds 0 and 1, +9.66 dB at 5550 Hz in kind 2.
// It counts as on when its value truncates to anything but 0.
TEST_F (KlakniTest, KillBanks)
{
    for (int index = 0; index < 3; ++index)
    {
        auto& c = channel (index);
        const auto& bank = c.getKillBank();
        // The loop below reads the first filter of each side, so the bank must hold one before it
        // starts.
        ASSERT_EQ (bank.getNumBands(), 1);
        for (const auto* list : { &bank.left, &bank.right })
        {
            const auto* peak = list->getFirst();
            EXPECT_EQ (peak->getParameter (FilterParam::type), 6.0f);
            EXPECT_EQ (peak->getParameter (FilterParam::frequency), index == 2 ? 5550.0f : 550.0f);
            EXPECT_EQ (peak->getParameter (FilterParam::q), 0.5f);
            EXPECT_FLOAT_EQ (peak->getParameter (FilterParam::gain), index == 2 ? 9.66f : 6.66f);
        }

        // 0.5 truncates to 0 and is off, while 1.5 truncates to 1 and is on; rounding would get
        // the first one wrong. The list ends on 0, so the channel is off again before the next
        // step.
        for (auto [value, on] : { std::pair { 1.0f, true }, { 0.5f, false }, { 1.5f, true }, { 0.0f, false } })
        {
            // Handed straight to the channel, the id has no prefix for any kind. The prefixed form
            // is for the unit, used below.
            c.parameterChanged ("kill", value);
            EXPECT_EQ (c.isKillOn(), on) << index << " kill " << value;
        }
        set (idOf (index, "kill"), 1.0f);
        EXPECT_TRUE (c.isKillOn());
        // Kills set in earlier rounds stay on, so after channel 1 is switched, channels 0 and 1
        // are on and 2 is still off. A prefix that reached the wrong channel would break this
        // pattern.
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ (channel (other).isKillOn(), other <= index) << "kill of channel " << index;
    }
}

// Depth and presence span -5.33 .. +5.33 dB; master 10 adds 6.8 dB after the power amp and drives it at 0.075,
// master 5 adds nothing at drive 0.0065; the power amp's level takes the clamped drive back out.
TEST_F (KlakniTest, DepthPresenceAndMaster)
{
    struct Case
    {
        float knob, shelfDb, boostDb, drive;
    };
    // Depth and presence share one expected value because both shelves go from knob to dB alike,
    // with 0 dB at the middle. Boost and drive come from the master knob.
    for (const auto& k : { Case { 0.0f, -5.33f, 0.0f, 0.0f }, Case { 5.0f, 0.0f, 0.0f, 0.0065f }, Case { 10.0f, 5.33f, 6.8f, 0.075f } })
        for (int index = 0; index < 3; ++index)
        {
            for (const char* id : { "depth", "presence", "master" })
                set (idOf (index, id), k.knob);
            auto& c = channel (index);
            for (int side : { 0, 1 })
            {
                EXPECT_NEAR (c.getPowerAmp()[side].getParameter (PowerAmpParam::depth), k.shelfDb, 1e-5f) << index << " " << k.knob;
                EXPECT_NEAR (c.getPowerAmp()[side].getParameter (PowerAmpParam::presence), k.shelfDb, 1e-5f) << index << " " << k.knob;
                // The power amp also gets the plain knob position, a tenth of the knob, besides
                // the drive curve.
                EXPECT_EQ (c.getPowerAmp()[side].getParameter (PowerAmpParam::master), k.knob / 10.0f);
            }
            EXPECT_NEAR (dB (c.getLevelBoost()), k.boostDb, 1e-4f) << index << " " << k.knob;
            EXPECT_NEAR (c.getDrive(), k.drive, 1e-5f) << index << " " << k.knob;
            // The level is the inverse of the drive, with the drive held at 0.001 or more. Drive 0
            // therefore gives 1000 instead of a division by zero, and 0.075 gives about 13.3. The
            // allowed error is one percent of the expected level.
            EXPECT_NEAR (c.getPowerAmpLevel(), 1.0f / std::max (k.drive, 0.001f), 0.01f / std::max (k.drive, 0.001f));
            EXPECT_EQ (c.getToneStack()[0].getParameter (ToneStackParam::directWeight), 0.0f) << "master sets no dry amount";
        }
}

// Tone-stack knobs: bass and mid go through the stack's clamped indices, treble straight; low and high set
// the tilt pairs' gains (0, 1, 8 at 0, 5, 10).
TEST_F (KlakniTest, ToneKnobs)
{
    // The clamps show at knob 0, where bass stops at 0.06 and mid at 0.14, while treble does reach
    // 0. At 5 and 10 the three agree with a tenth of the knob.
    for (int index = 0; index < 3; ++index)
        for (auto [knob, bass, mid, tilt] : { std::tuple { 0.0f, 0.06f, 0.14f, 0.0f }, { 5.0f, 0.5f, 0.5f, 1.0f }, { 10.0f, 1.0f, 1.0f, 8.0f } })
        {
            for (const char* id : { "bass", "mid", "treble", "low", "high" })
                set (idOf (index, id), knob);
            auto& c = channel (index);
            EXPECT_NEAR (c.getToneStack()[1].getParameter (ToneStackParam::bassKnob), bass, 1e-6f);
            EXPECT_NEAR (c.getToneStack()[1].getParameter (ToneStackParam::midKnob), mid, 1e-6f);
            EXPECT_NEAR (c.getToneStack()[1].getParameter (ToneStackParam::treble), knob / 10.0f, 1e-6f);
            // The low pair is read on one side and the high pair on the other, so the two lines
            // touch both processor slots.
            EXPECT_EQ (c.getLowPair()->processors[0]->getParameter (LowHighParam::lowAmount), tilt);
            EXPECT_EQ (c.getHighPair()->processors[1]->getParameter (LowHighParam::highAmount), tilt);
        }
}

// The settings menu is a label and the "Sweep" slider, bound to "sweep"; the sweep moves channel 0's gc
// (0.2, 0.39, 0.85 at 0, 5, 10) and leaves the other channels at 0.39.
TEST_F (KlakniTest, SweepSettingMovesChannelZeroOnly)
{
    auto settings = unit.getModuleSettings();
    // The entries are read by index below, so the size must be right first.
    ASSERT_EQ (settings.size(), 2);
    EXPECT_EQ (settings[0].type, "Label");
    EXPECT_EQ (settings[0].name, "Tonestack Settings");
    EXPECT_EQ (settings[1].type, "Slider");
    EXPECT_EQ (settings[1].name, "Sweep");
    EXPECT_EQ (settings[1].minimum, 0.0);
    EXPECT_EQ (settings[1].maximum, 10.0);
    EXPECT_EQ (settings[1].defaultValue, 5.0f);
    EXPECT_EQ (settings[1].interval, 0.01f);
    EXPECT_EQ (settings[1].extraText, "");

    // At the default sweep of 5 channel 0 has the same weight as the other two, so a difference
    // can only come from moving the knob.
    for (int index = 0; index < 3; ++index)
        EXPECT_NEAR (channel (index).getToneStack()[0].getParameter (ToneStackParam::midWeight), 0.39f, 1e-6f);
    // The curve is 0.2 + 0.65 x (knob / 10)^1.774: knob 5 gives 0.2 + 0.19 = 0.39 and knob 7.5
    // gives about 0.59. Going back to 5 after 10 checks that the weight returns.
    for (auto [knob, gc] : { std::pair { 0.0f, 0.2f }, { 10.0f, 0.85f }, { 5.0f, 0.39f }, { 7.5f, 0.2f + 0.65f * std::pow (0.75f, 1.0f / 0.5635579f) } })
    {
        // The settings list is a local copy, yet writing its value has to reach the unit's
        // parameter, as the settings menu relies on.
        settings.getReference (1).value = knob;
        unit.deliverPendingParameterChanges();
        EXPECT_NEAR (channel (0).getToneStack()[1].getParameter (ToneStackParam::midWeight), gc, 1e-3f) << knob;
        EXPECT_NEAR (channel (1).getToneStack()[0].getParameter (ToneStackParam::midWeight), 0.39f, 1e-6f) << knob;
        EXPECT_NEAR (channel (2).getToneStack()[0].getParameter (ToneStackParam::midWeight), 0.39f, 1e-6f) << knob;
    }
}

// Power off passes the block untouched (no x 4.16); on, every channel plays a guitar-level input at a sane
// level.
TEST_F (KlakniTest, PowerOffIsBitExactAndOnPlaysEveryChannel)
{
    rig.prepare (44100.0, 256);
    expectPowerOffLeavesTheBlock (rig);

    // The helper has tested the unit with power off, so turn it on before listening to the
    // channels.
    set ("power", 1.0f);
    for (const char* toggle : { "RD", "FT", "CL" })
    {
        set (toggle, 1.0f);
        settleFixedChainUnit (rig, 256);
        // 40 x 256 = 10240 samples, about 232 ms at this rate.
        const auto played = rig.playNoise (40, 256); // past the channel fades
        // The limits are wide on purpose: they catch a channel that is silent or far too loud, not
        // a small change in level.
        EXPECT_GT (peakOf (played), 0.03f) << toggle;
        EXPECT_LT (peakOf (played), 2.0f) << toggle;
    }
}

// Kill and the sweep are heard on the playing channel; the sweep is not heard on channel 1.
TEST_F (KlakniTest, KillAndSweepAreHeard)
{
    // Gives the largest sample difference between a unit with the changes and one without. Both
    // are built new for every call, so no state carries over between the checks below.
    const auto largestDifference = [] (const Changes& changes)
    {
        auto changed = factoryOf ("Klakni")(), kept = factoryOf ("Klakni")();
        GearUnitRig a (*changed), b (*kept);
        for (auto* r : { &a, &b })
        {
            r->prepare (44100.0, 256);
            // "FT" goes to both units, since otherwise the result would measure the difference
            // between two channels instead of the effect of the setting under test.
            for (const auto& [id, value] : changes)
                if (juce::String (id) == "FT")
                    r->set (id, value); // both play channel 1
            settleFixedChainUnit (*r, 256);
            r->playNoise (40, 256); // past a channel switch's fades
        }
        // The remaining changes go to the first unit only, after both have settled, and take
        // effect when its next block delivers them.
        for (const auto& [id, value] : changes)
            if (juce::String (id) != "FT")
                a.set (id, value);
        float difference = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            // The seed depends on the block number alone, and both units get the same samples, so
            // any difference comes from the settings.
            auto x = noiseBuffer (2, 256, 0.2f, (unsigned) block + 1);
            auto y = x;
            a.run (x);
            b.run (y);
            // Only the left side is compared.
            for (int i = 0; i < 256; ++i)
                difference = std::max (difference, std::abs (x.getSample (0, i) - y.getSample (0, i)));
        }
        return difference;
    };
    EXPECT_GT (largestDifference ({ { "kill", 1.0f } }), 1e-3f);
    EXPECT_GT (largestDifference ({ { "sweep", 10.0f } }), 1e-3f);
    // Exactly 0 is expected: the sweep must not touch channel 1, and two units with equal settings
    // must give identical samples.
    EXPECT_EQ (largestDifference ({ { "FT", 1.0f }, { "sweep", 10.0f } }), 0.0f);
    // Channel 1 answers to its own prefixed id, so the bare "kill" used above for channel 0 would
    // not do here.
    EXPECT_GT (largestDifference ({ { "FT", 1.0f }, { "_F_kill", 1.0f } }), 1e-3f);
}
