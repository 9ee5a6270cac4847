// Flotrel: the one channel with its input voicing in place of IR A, the lead and shift modes, and the knobs
// that set stage, tone-stack and power-amp constants.

#include "gear/amps/fixed_chain/Flotrel.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/amps/fixed_chain/FixedChainChecks.h"

#include <array>
#include <cmath>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace FixedChain;
using namespace vandrel::test;

namespace
{
// Holds one unprepared Flotrel unit per test; a test that needs sound prepares the rig itself.
struct FlotrelTest : ::testing::Test
{
    // Must stay the first member, so that JUCE is initialised before the unit is built and shut
    // down after it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    FlotrelProcessor unit;
    GearUnitRig rig { unit };

    // The cast is to a reference, so a channel of another type throws here instead of giving a
    // null pointer to read through.
    Flotrel& channel() { return dynamic_cast<Flotrel&> (unit.getChannel (0)); }
    // Index 0 is the voicing block a one-channel signal runs through; index 1 joins in for the
    // second channel.
    const FlotrelInput& voicing (int index = 0) { return channel().getInputVoicing()[index]; }

    // Without the explicit delivery the getters would still show the old setting, as no block is
    // played in between.
    void set (const juce::String& id, float value)
    {
        rig.set (id, value);
        unit.deliverPendingParameterChanges();
    }

    // Besides returning the first stage's value, this fails the test if any block of any stage
    // holds a different one.
    float everyStage (TubeParam index) { return onEveryStage (channel(), index); }

    // Flattens the numbered settings of the tone stack, power amp, input cap and tube stages into
    // one list. The order is fixed, so two snapshots can be compared index by index. The voicing's
    // band filter isn't in it and needs its own checks.
    std::vector<float> blockSettings()
    {
        std::vector<float> v;
        // The loop bounds are written out by hand for each kind of block, so a setting numbered
        // beyond them goes uncompared until its bound is raised.
        for (int i = 0; i < 19; ++i)
            v.push_back (channel().getToneStack()[0].getNumberedParameter (i));
        for (int i = 0; i < 37; ++i)
            v.push_back (channel().getPowerAmp()[1].getNumberedParameter (i));
        for (int i = 0; i < 8; ++i)
            v.push_back (channel().getInputCap()[0].getNumberedParameter (i));
        for (auto* stage : channel().getTubes().stages)
            for (int i = 0; i < 18; ++i)
                v.push_back ((*stage)[1].getNumberedParameter (i));
        return v;
    }
};

// A gain of 1 gives 0 dB and 0.5 about -6 dB; the argument has to be above zero for a finite
// result.
float dB (float gain) { return 20.0f * std::log10 (gain); }

// The steady-state gain of a voicing block for a sine at `hz` (44.1 kHz), from the last 2,000 of 20,000 samples.
float gainAt (FlotrelInput& block, double hz)
{
    // Peaks of input and output over the measured stretch; their ratio is the gain.
    float in = 0.0f, out = 0.0f;
    for (int i = 0; i < 20000; ++i)
    {
        // The phase is worked out in double and only the finished sample is narrowed to float,
        // which keeps the frequency exact over the long run.
        const float x = (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 44100.0);
        // Every sample goes through the block, including those not measured, because its filters
        // have to settle first.
        const float y = block.processSample (x);
        // The first 18,000 samples, about 0.4 s, let the start-up transient die away. The 2,000
        // left hold about 4.75 periods at 104.767 Hz, enough to catch the peaks.
        if (i >= 18000)
        {
            in = std::max (in, std::abs (x));
            out = std::max (out, std::abs (y));
        }
    }
    // `hz` must not be 0: the sine would be silent and its peak the divisor.
    return out / in;
}
} // namespace

TEST_F (FlotrelTest, AnswersAsTheFlotrelUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Flotrel");
    EXPECT_NE (dynamic_cast<FlotrelProcessor*> (made.get()), nullptr);
    EXPECT_EQ (unit.getName(), "Flotrel");
    EXPECT_EQ (unit.getPackName(), "FLOTREL");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_TRUE (unit.getModuleSettings().isEmpty());
    EXPECT_EQ (unit.getDirtManager()->parameterState.state.getType().toString(), "Flotrel");
    // An assertion rather than an expectation, since the next line and `channel()` both index
    // channel 0.
    ASSERT_EQ (unit.getNumChannels(), 1);
    EXPECT_EQ (unit.getChannel (0).getName(), "Flotrel");

    // The list is longer than the panel below: the green ids, "masterClean", "gainClean", "chan",
    // "crunch" and "clean" are parameters without a control there.
    EXPECT_EQ (listedIds (unit, 29),
               "power,attack,clarity,shape,ride,mids,highs,bias,bass,mid,treble,greenbass,greenmid,greentreble,greengain,"
               "master,gain,depth,presence,masterClean,gainClean,chan,_boost,shift,lead,bright,crunch,clean,Automation1");
    expectListedParameters (unit, { { "power", true, 0, 1, 1 },  { "ride", false, 0, 10, 5 }, { "lead", true, 0, 1, 0 },
                                    { "crunch", true, 0, 1, 1 }, { "clean", true, 0, 1, 0 } });

    const auto text = unit.getGuiXml();
    // The two leading newlines are part of the expected text, and `juce::parseXML` still has to
    // read what follows them.
    EXPECT_TRUE (text.startsWith ("\n\n<?xml"));
    EXPECT_EQ (panelIds (unit), "AmpPanel,attack,power,lead,_boost,shift,bright,clarity,shape,ride,highs,bias,gain,bass,mid,"
                                "treble,depth,presence,master,mids");
    auto layout = juce::parseXML (text);
    ASSERT_NE (layout, nullptr);
    // Child 0 is the "AmpPanel" element, first in the id list above; it is tied to no parameter.
    EXPECT_FALSE (layout->getChildElement (0)->hasAttribute ("parameter"));
    EXPECT_EQ (layout->getChildByAttribute ("id", "mids")->getStringAttribute ("image"), "@Graphics/Amps/Tessmark2/KranzorKnob.png");
}

// After construction every knob-driven constant is what its knob gives at 5; both switches start off.
TEST_F (FlotrelTest, KnobsAtTheirMiddleKeepTheConstructorsValues)
{
    // Read before any knob is touched, so these are the constructor's own values.
    EXPECT_EQ (channel().getStagesInUse(), 5);
    EXPECT_EQ (everyStage (TubeParam::shaperMode), 0.0f);
    EXPECT_EQ (voicing().getBandFilter().getParameter (FilterParam::frequency), 4706.54f);
    EXPECT_EQ (voicing().getBandFilter().getParameter (FilterParam::q), 0.55f);
    EXPECT_FALSE (voicing().isBoostOn() || voicing().isBrightOn());
    // Has to be taken before the loop, which runs all the knob laws and overwrites the settings.
    const auto before = blockSettings();
    // Each law recomputes its constant from 5 and must land on the constructor's number; otherwise
    // the sound would jump the first time a knob is delivered.
    for (const char* id : { "shape", "ride", "mids", "highs", "bias", "attack", "clarity", "gain", "bass", "mid", "treble", "presence",
                            "depth", "master" })
        set (id, 5.0f);
    const auto after = blockSettings();
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ (after.size(), before.size());
    // The tolerance is relative with a floor: a setting of 1649.15 may differ by about 1.65, one
    // smaller than 1 by 0.001.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR (after[i], before[i], 1e-3f * std::max (1.0f, std::abs (before[i]))) << "setting " << i;
    // The band filter is outside the snapshot, so "attack" and "clarity" are checked here.
    EXPECT_NEAR (voicing().getBandFilter().getParameter (FilterParam::frequency), 4706.54f, 0.01f);
    EXPECT_NEAR (voicing().getBandFilter().getParameter (FilterParam::q), 0.55f, 1e-6f);
    EXPECT_EQ (voicing().getBoostMakeup(), 1.0f);
}

// Each switch is turned on and off again, to show that the off position restores the old state and
// not merely that on works.
TEST_F (FlotrelTest, LeadAndShiftModes)
{
    set ("lead", 1.0f);
    EXPECT_TRUE (channel().isLead());
    // Lead lengthens the chain from five tube stages to eight.
    EXPECT_EQ (channel().getStagesInUse(), 8);
    set ("lead", 0.0f);
    EXPECT_FALSE (channel().isLead());
    EXPECT_EQ (channel().getStagesInUse(), 5);

    set ("shift", 1.0f);
    EXPECT_TRUE (channel().isShifted());
    // Checked over the channel's whole stage list, not just the number in use, so stages that lead
    // brings in have the same mode.
    EXPECT_EQ (everyStage (TubeParam::shaperMode), 3.0f);
    set ("shift", 0.0f);
    EXPECT_FALSE (channel().isShifted());
    EXPECT_EQ (everyStage (TubeParam::shaperMode), 0.0f);
}

// Knob laws as a table: {id, knob, where, expected}.
TEST_F (FlotrelTest, KnobLaws)
{
    // Names the place a row's result is read from; the switch below turns it into the getter.
    enum Where { ceiling, knee, gc, fA, direct, bandHz, bandQ };
    struct Case { const char* id; float knob; Where where; float value; };
    // Most knobs get three points because their laws aren't straight lines: "ride" gives 1.11 at
    // 5, where halfway between 0.11 and 5 would be about 2.56. "attack" and "clarity" have only
    // their ends here, as the test above covers their middle.
    const Case cases[] = {
        { "shape", 0.0f, ceiling, 2.0f },    { "shape", 5.0f, ceiling, 8.0f },   { "shape", 10.0f, ceiling, 12.0f },
        { "ride", 0.0f, knee, 0.11f },       { "ride", 5.0f, knee, 1.11f },      { "ride", 10.0f, knee, 5.0f },
        { "mids", 0.0f, gc, 0.1f },          { "mids", 5.0f, gc, 0.4f },         { "mids", 10.0f, gc, 0.95f },
        { "highs", 0.0f, fA, 809.15f },      { "highs", 5.0f, fA, 1649.15f },    { "highs", 10.0f, fA, 4909.15f },
        { "bias", 0.0f, direct, -1.8f },     { "bias", 5.0f, direct, 0.0f },     { "bias", 10.0f, direct, 1.8f },
        { "attack", 0.0f, bandHz, 2782.0f }, { "attack", 10.0f, bandHz, 7416.0f },
        { "clarity", 0.0f, bandQ, 0.15f },   { "clarity", 10.0f, bandQ, 1.4f },
    };
    // Knobs aren't put back between rows, so a constant that also depended on an earlier row's
    // knob would show up as a mismatch.
    for (const auto& c : cases)
    {
        set (c.id, c.knob);
        float got = 0.0f;
        switch (c.where)
        {
            case ceiling: got = everyStage (TubeParam::ceiling); break;
            // Mind the names: the "ride" knob sets the tubes' bias, while the "bias" knob sets the
            // power amp's linear output.
            case knee: got = everyStage (TubeParam::bias); break;
            case gc: got = channel().getToneStack()[1].getParameter (ToneStackParam::midWeight); break;
            case fA: got = channel().getToneStack()[1].getParameter (ToneStackParam::trebleFrequency); break;
            case direct: got = channel().getPowerAmp()[1].getParameter (PowerAmpParam::linearOutput); break;
            // Reads the second voicing block, where the test above reads the first, so together
            // they show the knob reaching both.
            case bandHz: got = voicing (1).getBandFilter().getParameter (FilterParam::frequency); break;
            case bandQ: got = voicing (1).getBandFilter().getParameter (FilterParam::q); break;
        }
        // Relative above 1 and absolute below it: 7416 may be off by about 0.74, 0.11 by 0.0001.
        EXPECT_NEAR (got, c.value, 1e-4f * std::max (1.0f, std::abs (c.value))) << c.id << " " << c.knob;
    }
}

TEST_F (FlotrelTest, MasterGivesItsBoostAndDryAmount)
{
    // Boost and dry amount both stay at 0 up to the middle of the knob and reach 9 dB and 0.09 at
    // its end.
    for (auto [knob, boostDb, dry] : { std::tuple { 0.0f, 0.0f, 0.0f }, { 5.0f, 0.0f, 0.0f }, { 10.0f, 9.0f, 0.09f } })
    {
        set ("master", knob);
        EXPECT_NEAR (dB (channel().getLevelBoost()), boostDb, 1e-5f) << knob;
        EXPECT_NEAR (channel().getToneStack()[0].getParameter (ToneStackParam::directWeight), dry, 1e-7f) << knob;
    }
    // The power amp's level undoes its drive, clamped to 0.001 .. 0.18.
    set ("master", 0.0f);
    // The drive is held at its lower limit here, and 1 / 0.001 = 1000; at knob 10 the upper limit
    // gives 1 / 0.18, about 5.56.
    EXPECT_NEAR (channel().getPowerAmpLevel(), 1000.0f, 0.01f);
    set ("master", 10.0f);
    EXPECT_NEAR (channel().getPowerAmpLevel(), 1.0f / 0.18f, 1e-3f);
}

// The low shelf follows the gain knob above its middle and only plays with "_boost"; its make-up takes back
// half of its gain. "bright" dips 9.9 dB at 104.767 Hz.
TEST_F (FlotrelTest, BoostShelfAndBrightDip)
{
    // Switched on first, so the zero shelf gain below comes from the knob's position and not from
    // the switch being off.
    set ("_boost", 1.0f);
    for (float gain : { 0.0f, 3.0f, 5.0f })
    {
        set ("gain", gain);
        EXPECT_EQ (voicing().getBoostShelf().getParameter (FilterParam::gain), 0.0f) << gain;
        EXPECT_EQ (voicing().getBoostMakeup(), 1.0f) << gain;
    }
    set ("gain", 10.0f);
    EXPECT_TRUE (voicing().isBoostOn());
    EXPECT_NEAR (voicing().getBoostShelf().getParameter (FilterParam::gain), 28.161036f, 1e-5f);
    EXPECT_EQ (voicing().getBoostShelf().getParameter (FilterParam::frequency), 401.43f);
    EXPECT_EQ (voicing().getBoostShelf().getParameter (FilterParam::type), 7.0f);
    // Half of 28.161036 dB is about 14.08 dB. An amplitude is 10^(dB / 20), so halving the
    // decibels turns the divisor into 40.
    EXPECT_NEAR (voicing().getBoostMakeup(), std::pow (10.0, -28.161036 / 40.0), 1e-7);
    // The same result as a plain number, so a mistake in the formula above can't hide.
    EXPECT_NEAR (voicing().getBoostMakeup(), 0.197685f, 1e-6f);

    // Heard: the same block with and without the dip, at the dip's centre.
    FlotrelInput plain, bright;
    // The one setting in which the two blocks differ, so the rest of the voicing cancels out when
    // their decibels are subtracted.
    bright.setParameter (FlotrelInputParam::brightOn, 1.0f);
    for (auto* block : { &plain, &bright })
        block->prepare (44100.0f);
    EXPECT_NEAR (dB (gainAt (bright, 104.767)) - dB (gainAt (plain, 104.767)), -9.9f, 0.05f);
    set ("bright", 1.0f);
    EXPECT_TRUE (voicing().isBrightOn());
    // The switch has to reach both voicing blocks, or the two sides of a stereo signal would sound
    // different.
    EXPECT_TRUE (voicing (1).isBrightOn());
}

// IR A never plays: a table whose IR A is zeroed sounds the same to the bit.
TEST_F (FlotrelTest, IrANeverPlays)
{
    // Static because the channel data keeps only a pointer to the table, so the array has to
    // outlive the channel that reads it.
    static std::array<float, 2049> zeroed;
    std::copy (vandrel::impulse_tables::Flotrel, vandrel::impulse_tables::Flotrel + 2049, zeroed.begin());
    // Only the first 1024 entries are cleared; everything after them stays equal to the real
    // table.
    std::fill (zeroed.begin(), zeroed.begin() + 1024, 0.0f);
    // A copy, so pointing it at the changed table leaves the shared `flotrel::channel` as it was.
    static StandardChannelData withoutIrA = flotrel::channel;
    withoutIrA.table = zeroed.data();

    Flotrel standard, other (withoutIrA);
    for (auto* c : { &standard, &other })
    {
        c->prepare (44100.0, 256);
        juce::AudioBuffer<float> silence (2, 256);
        // The responses come into play only while blocks are being run, so silence is played until
        // then. Only IR B is waited for, as IR A isn't expected to play.
        EXPECT_TRUE (waitForImpulseResponse ([&]
                                             {
                                                 silence.clear();
                                                 juce::dsp::AudioBlock<float> block (silence);
                                                 c->process (juce::dsp::ProcessContextReplacing<float> (block));
                                             },
                                             [&] { return c->getConvolver().getPlayingLengthB() > 0; },
                                             convolutionCrossfadeBlocks (44100.0, 256)));
    }
    for (int blockIndex = 0; blockIndex < 6; ++blockIndex)
    {
        // `b` is copied from `a` before either is processed, so both channels get identical noise,
        // with a new seed each block.
        auto a = noiseBuffer (2, 256, 0.3f, (unsigned) blockIndex + 1), b = a;
        juce::dsp::AudioBlock<float> blockA (a), blockB (b);
        standard.process (juce::dsp::ProcessContextReplacing<float> (blockA));
        other.process (juce::dsp::ProcessContextReplacing<float> (blockB));
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (1, i), b.getSample (1, i)) << "block " << blockIndex << " sample " << i;
        // Guards against an empty pass: two silent outputs would also be identical.
        EXPECT_GT (peakOf (a), 0.0f);
    }
}

// A one-channel block runs the first voicing block only; the second keeps its silent state.
TEST_F (FlotrelTest, MonoBlockRunsTheFirstVoicingOnly)
{
    // The last argument prepares the rig for one channel.
    rig.prepare (44100.0, 256, 1);
    auto mono = noiseBuffer (1, 256, 0.3f, 2);
    rig.run (mono);
    // The noise has left a trace in the first block's filter state, while the second block's state
    // must be exactly zero, as it was never run.
    EXPECT_NE (voicing (0).getBandFilter().getIIRSection().s1, 0.0);
    EXPECT_EQ (voicing (1).getBandFilter().getIIRSection().s1, 0.0);
    EXPECT_EQ (voicing (1).getBandFilter().getIIRSection().s2, 0.0);
}

TEST_F (FlotrelTest, UnreadIdsAndPowerOff)
{
    // Builds and settles two units of its own, so the fixture's rig is still unprepared
    // afterwards. The ids are moved off their usual positions after three blocks of noise, and the
    // outputs must stay equal to the bit.
    expectUnheard (factoryOf ("Flotrel"),
                   { { "greengain", 0.0f }, { "greenbass", 10.0f }, { "greenmid", 0.0f }, { "greentreble", 10.0f },
                     { "masterClean", 0.0f }, { "gainClean", 10.0f }, { "chan", 1.0f }, { "crunch", 0.0f }, { "clean", 1.0f } },
                   "unread ids");

    // Needed before the power check, which plays a block through this rig.
    rig.prepare (44100.0, 256);
    expectPowerOffLeavesTheBlock (rig);
}
