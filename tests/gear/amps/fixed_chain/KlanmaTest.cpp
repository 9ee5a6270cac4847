/*
 * Drives a three-channel amp unit from outside and checks what its switches and knobs do to the
 * drives, filter banks, tube cascades and output. The checks work in two ways: a parameter is set,
 * delivered and read back from the unit's internals, or two units play the same noise and their
 * samples are compared. Getters show a change once it has been delivered, while tests that play a
 * block leave it pending and expect that block to take it. Green and orange share one cascade and
 * scratcher, set up by the block being played, so some results depend on which channel ran last.
 */
#include "gear/amps/fixed_chain/Klanma.h"
#include "tests/gear/amps/fixed_chain/FixedChainChecks.h"

#include <cmath>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ScratcherParam = ModellingDSP::BrastokDSP::ScratcherParam;

using namespace FixedChain;
using namespace vandrel::test;
using Channel = KlanmaProcessor::Channel;

namespace
{
// Holds one unit on its default settings with a rig around it. The members are built top to bottom
// and destroyed in reverse, so JUCE is up before the processor exists and shuts down after it, and
// the rig, which refers to the unit, goes first.
struct KlanmaTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    KlanmaProcessor unit;
    GearUnitRig rig { unit };

    // Delivers the change at once, so that a getter can be read without playing a block. Tests
    // that call rig.set directly leave it pending for the next run.
    void set (const juce::String& id, float value)
    {
        rig.set (id, value);
        unit.deliverPendingParameterChanges();
    }
};

float dB (float gain) { return 20.0f * std::log10 (gain); }

float gainOf (const ModellingDSP::BrastokDSP::FilterBank& bank, int band) { return bank.left[band]->getParameter (FilterParam::gain); }

// Every filter of the bank at 0 dB.
bool isFlat (const ModellingDSP::BrastokDSP::FilterBank& bank)
{
    // One filter off zero on either side is enough to fail, and the compare is exact, so 1e-6 dB
    // already counts as not flat.
    for (const auto* list : { &bank.left, &bank.right })
        for (auto* f : *list)
            if (f->getParameter (FilterParam::gain) != 0.0f)
                return false;
    return true;
}

// The tube is expected at index 1 of the stage's processors. The stage number is not checked here;
// callers use 0 to 7.
float tubeValue (const ModellingDSP::BrastokDSP::TubeCascade& cascade, int stage, TubeParam index)
{
    return cascade.stages[stage]->processors[1]->getParameter (index);
}

// A prepared, settled unit at 44.1 kHz with these settings delivered before prepare.
std::unique_ptr<KlanmaProcessor> settledUnit (const Changes& settings, GearUnitRig*& rigOut, std::unique_ptr<GearUnitRig>& rigHolder)
{
    // The rig is bound to the object on the heap. Returning the unique_ptr moves the ownership and
    // not the object, so the rig's reference stays good.
    auto u = std::make_unique<KlanmaProcessor>();
    rigHolder = std::make_unique<GearUnitRig> (*u);
    for (const auto& [id, value] : settings)
        rigHolder->set (id, value);
    u->deliverPendingParameterChanges();
    rigHolder->prepare (44100.0, 256);
    settleFixedChainUnit (*rigHolder, 256);
    // A borrowed pointer for short calls; rigHolder owns the rig and has to outlive its use.
    rigOut = rigHolder.get();
    return u;
}
} // namespace

TEST_F (KlanmaTest, AnswersAsTheKlanmaUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Klanma");
    EXPECT_NE (dynamic_cast<KlanmaProcessor*> (made.get()), nullptr);
    EXPECT_EQ (unit.getName(), "Klanma");
    EXPECT_EQ (unit.getPackName(), "KLANMA");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_EQ (unit.getDirtManager()->parameterState.state.getType().toString(), "Klanma");

    EXPECT_EQ (unit.getDirtManager()->parameterIds.size(), 27 + 20);
    EXPECT_EQ (listedIds (unit, 27),
               "redGain,redPresence,redBass,redMid,redTreble,redMaster,orangeGain,orangePresence,orangeBass,orangeMid,"
               "orangeTreble,orangeMaster,impedance,orangeRedChannel,greenChannel,power,orangeVintage,redVintage,diode,spongy,"
               "redLevel,orangeLevel,test1,test2,6l6,funkgain,clean");
    // A row reads id, switch or not, minimum, maximum, default. The master's default of 3 matters
    // further down: it is the position where the master gain is 1 and its bank is flat.
    expectListedParameters (unit, { { "redMaster", false, 0, 10, 3 },      { "impedance", false, 0, 200, 100 },
                                    { "orangeRedChannel", true, 0, 1, 1 }, { "greenChannel", true, 0, 1, 0 },
                                    { "redLevel", false, -24, 24, 0 },     { "test1", false, 0, 5, 1 },
                                    { "6l6", true, 0, 1, 0 },              { "funkgain", false, 1, 60, 5.14f } });
    // The out-of-range defaults stand in the list as written.
    const auto list = unit.getParameterXml();
    EXPECT_TRUE (list.contains ("id=\"test2\"") && list.contains ("default=\"3.02\"")) << list;
    EXPECT_TRUE (list.contains ("default=\"0.06\"")) << list;

    // One fixed panel whatever the channel, the same for every instance.
    const auto layout = unit.getGuiXml();
    EXPECT_TRUE (layout.startsWith ("\n\n\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Components>\n")) << layout;
    EXPECT_EQ (panelIds (unit), "AmpPanel,orangePresence,power,greenChannel,orangeRedChannel,orangeLevel,redLevel,orangeMaster,"
                                "redMaster,redPresence,redBass,orangeBass,redMid,orangeMid,redTreble,orangeTreble,redGain,orangeGain");
    // Moves this unit to green and compares it with one still on red, so equal text means that the
    // panel does not follow the channel.
    set ("orangeRedChannel", 0.0f);
    set ("greenChannel", 1.0f);
    KlanmaProcessor other;
    EXPECT_EQ (unit.getGuiXml(), layout);
    EXPECT_EQ (other.getGuiXml(), layout);
    EXPECT_EQ (unit.guiRebuildRequest, 0);
}

// Exactly six items in this order, whatever the channel; the options and the slider drive their parameters.
TEST_F (KlanmaTest, SettingsMenuHasItsSixItems)
{
    // Covers red and orange, as greenChannel stays at 0.
    for (float red : { 1.0f, 0.0f })
    {
        set ("orangeRedChannel", red);
        auto items = unit.getModuleSettings();
        ASSERT_EQ (items.size(), 6);
        struct Expected
        {
            const char *type, *name;
            juce::StringArray choices;
        };
        const Expected expected[] = { { "Label", "Amp Rear Settings", {} },
                                      { "Option", "Orange Channel", { "Modern", "Vintage" } },
                                      { "Option", "Red Channel", { "Modern", "Vintage" } },
                                      { "Label", "Power Amp Settings", {} },
                                      { "Slider", "Impedance", {} },
                                      { "Option", "Tube", { "EL34", "6L6" } } };
        for (int i = 0; i < 6; ++i)
        {
            const auto& item = items.getReference (i);
            EXPECT_EQ (item.type, expected[i].type) << i;
            EXPECT_EQ (item.name, expected[i].name) << i;
            EXPECT_EQ (item.choices, expected[i].choices) << i;
            // Item 4 is the one slider; the other five, labels included, must carry the neutral
            // range 0 to 0 with default 0 and interval 0.01.
            const bool slider = i == 4;
            EXPECT_EQ (item.minimum, 0.0) << i;
            EXPECT_EQ (item.maximum, slider ? 200.0 : 0.0) << i;
            EXPECT_EQ (item.defaultValue, slider ? 100.0f : 0.0f) << i;
            EXPECT_EQ (item.interval, slider ? 1.0f : 0.01f) << i;
            EXPECT_EQ (item.extraText, slider ? "%" : "") << i;
        }

    }

    auto items = unit.getModuleSettings();
    // Writing an item's value drives the parameter behind it. Choice 1 is "Vintage", and 200 is
    // the top of the impedance range, +2 dB or 1.259 times.
    items.getReference (1).value = 1;
    items.getReference (2).value = 1;
    items.getReference (4).value = 200;
    unit.deliverPendingParameterChanges();
    EXPECT_TRUE (unit.isOrangeVintage());
    EXPECT_TRUE (unit.isRedVintage());
    EXPECT_NEAR (unit.getImpedanceGain(), 1.259f, 1e-3f);
    // Checked in the parameter state, since this choice changes nothing that can be heard, as the
    // last test shows.
    items.getReference (5).value = 1;
    EXPECT_EQ (unit.getDirtManager()->parameterState.getRawParameterValue ("6l6")->load(), 1.0f);
}

// (orangeRedChannel, greenChannel) -> channel, taken at the next block.
TEST_F (KlanmaTest, TwoSwitchesChooseTheChannel)
{
    EXPECT_EQ (unit.getPlayingChannel(), Channel::red);
    struct Case
    {
        float orangeRed, green;
        Channel channel;
    };
    // Red wins whenever orangeRedChannel is 1; greenChannel counts only when it is 0. The rows run
    // in sequence on one unit, so they also test the moves between channels, the last one going
    // from red straight to green.
    for (const auto& c : { Case { 1, 1, Channel::red }, Case { 0, 1, Channel::green }, Case { 0, 0, Channel::orange },
                           Case { 1, 0, Channel::red }, Case { 0, 1, Channel::green } })
    {
        set ("orangeRedChannel", c.orangeRed);
        set ("greenChannel", c.green);
        EXPECT_EQ (unit.getPlayingChannel(), c.channel) << c.orangeRed << " " << c.green;
    }
}

// The switch has no fade: a unit that played red on silence and switches to green gives, from its very next
// block, what a unit that played green all along gives.
TEST (KlanmaChannels, SwitchTakesTheNextBlockWithoutAFade)
{
    juce::ScopedJuceInitialiser_GUI juce;
    GearUnitRig *a = nullptr, *b = nullptr;
    std::unique_ptr<GearUnitRig> holdA, holdB;
    auto switched = settledUnit ({}, a, holdA);
    auto green = settledUnit ({ { "orangeRedChannel", 0.0f }, { "greenChannel", 1.0f } }, b, holdB);

    // Both changes stay pending, so the next run has to take them before its first sample, or
    // sample 0 of block 0 would differ.
    a->set ("orangeRedChannel", 0.0f);
    a->set ("greenChannel", 1.0f);
    for (int block = 0; block < 4; ++block)
    {
        auto x = noiseBuffer (2, 256, 0.3f, (unsigned) block + 1);
        // run works in place, so the noise has to be copied before either unit plays it.
        auto y = x;
        a->run (x);
        b->run (y);
        // Two silent outputs would be equal too, so there has to be a signal before the comparison
        // means anything.
        EXPECT_GT (peakOf (x), 1e-4f);
        // No tolerance: state left behind by the red blocks in anything green uses, or a crossfade
        // of a few samples, would show up here.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (x.getSample (0, i), y.getSample (0, i)) << "block " << block << " sample " << i;
    }
}

// The level knobs are decibels: two instances at +24 and -24 play 15.849 and 0.0631 times the one at 0.
TEST (KlanmaChannels, LevelKnobsScaleTheOutput)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (const char* id : { "redLevel", "orangeLevel" })
    {
        const bool red = juce::String (id) == "redLevel";
        const float channel = red ? 1.0f : 0.0f;
        GearUnitRig *r0 = nullptr, *r1 = nullptr;
        std::unique_ptr<GearUnitRig> h0, h1;
        auto plain = settledUnit ({ { "orangeRedChannel", channel } }, r0, h0);
        auto scaled = settledUnit ({ { "orangeRedChannel", channel } }, r1, h1);

        // Both levels run on the same pair of units, so the second pass also tests the jump from
        // 15.849 to 0.0631. That is a step of 48 dB, and a glide would miss the expected ratio in
        // the first block.
        for (float level : { 24.0f, -24.0f })
        {
            r1->set (id, level);
            const float expected = std::pow (10.0f, level / 20.0f);
            for (int block = 0; block < 3; ++block)
            {
                auto x = noiseBuffer (2, 256, 0.3f, (unsigned) block + 7);
                auto y = x;
                r0->run (x);
                r1->run (y);
                // Samples near zero are skipped, as the ratio of two tiny floats says little. With
                // a peak of 0.5, anything up to 0.0005 is left out.
                for (int i = 0; i < 256; ++i)
                    if (std::abs (x.getSample (1, i)) > 1e-3f * peakOf (x))
                        ASSERT_NEAR (y.getSample (1, i) / x.getSample (1, i), expected, expected * 1e-4f) << id << " " << level << " " << i;
            }
        }
        EXPECT_NEAR (red ? scaled->getRedLevel() : scaled->getOrangeLevel(), 0.0631f, 1e-4f);
    }
}

TEST_F (KlanmaTest, ImpedanceScalesItsBankAndGain)
{
    EXPECT_EQ (unit.getImpedanceGain(), 1.0f);
    // The bank factor is value / 100, and the gain spans -2 to +2 dB. At 0 the bank is flat; at
    // 200 band 0 doubles from 9.037886 to 18.075772 dB, and the cut in band 2 doubles as well.
    for (auto [value, gain, factor] : { std::tuple { 0.0f, 0.794f, 0.0f }, { 100.0f, 1.0f, 1.0f }, { 200.0f, 1.259f, 2.0f } })
    {
        set ("impedance", value);
        EXPECT_NEAR (unit.getImpedanceGain(), gain, 1e-3f) << value;
        EXPECT_EQ (unit.getImpedanceBank().getFactor(), factor) << value;
        EXPECT_NEAR (gainOf (unit.getImpedanceBank(), 0), 9.037886f * factor, 1e-5f) << value;
        EXPECT_NEAR (unit.getImpedanceBank().right[2]->getParameter (FilterParam::gain), -1.711259f * factor, 1e-5f) << value;
    }
}

// The master: gain ahead of its bank, the bank, the power amp's asymmetry and the tanh factor.
TEST_F (KlanmaTest, MasterActsThroughGainBankAsymmetryAndTanh)
{
    EXPECT_TRUE (isFlat (unit.getRedMasterBank()));
    EXPECT_TRUE (isFlat (unit.getOrangeMasterBank()));
    struct Case
    {
        float knob, gain, tanh, bankDb, asymmetry;
    };
    // A gain or tanh of -1 marks a value the row does not check. The bank factor is 0 at knob 3
    // and 0.56 at knob 10. Knob 5 gives (0.5 - 0.3) / 0.7 * 0.56 = 0.16, which turns the design
    // gain of -32.26477 into -5.16 dB. At knob 0 the factor is held at 0 and does not go negative.
    for (const auto& c : { Case { 3.0f, 1.0f, 0.7616f, 0.0f, 0.0f }, Case { 10.0f, 177.83f, 0.17598f, -18.07f, 0.5f },
                           Case { 5.0f, -1.0f, -1.0f, -32.26477f * 0.2f / 0.7f * 0.56f, 0.0f }, Case { 0.0f, 0.0f, 0.970f, 0.0f, 0.0f } })
    {
        set ("redMaster", c.knob);
        set ("orangeMaster", c.knob);
        const float m = c.knob / 10.0f;
        // The small constant keeps a window open for the row whose expected gain is 0, where a
        // relative tolerance alone would be 0.
        if (c.gain >= 0.0f)
            EXPECT_NEAR (KlanmaProcessor::masterGain (m), c.gain, c.gain * 1e-4f + 1e-7f) << c.knob;
        if (c.tanh >= 0.0f)
            EXPECT_NEAR (KlanmaProcessor::masterTanh (m), c.tanh, 1e-3f) << c.knob;
        for (const auto* bank : { &unit.getRedMasterBank(), &unit.getOrangeMasterBank() })
            EXPECT_NEAR (gainOf (*bank, 0), c.bankDb, 0.01f) << c.knob;
        // The asymmetry is still 0 at knob 5 and reaches 0.5 at knob 10.
        EXPECT_NEAR (unit.getRedPowerAmp()[0].getParameter (PowerAmpParam::positiveExtra), c.asymmetry, 1e-6f) << c.knob;
        EXPECT_NEAR (unit.getOrangePowerAmp()[1].getParameter (PowerAmpParam::positiveExtra), c.asymmetry, 1e-6f) << c.knob;
    }
}

// Master 0 silences the channel that plays.
TEST (KlanmaChannels, MasterZeroSilences)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto [red, id] : { std::pair { 1.0f, "redMaster" }, { 0.0f, "orangeMaster" } })
    {
        GearUnitRig* r = nullptr;
        std::unique_ptr<GearUnitRig> h;
        auto u = settledUnit ({ { "orangeRedChannel", red }, { id, 0.0f } }, r, h);
        // Exactly 0 and not merely quiet, because the gain ahead of the bank is itself 0. Turning
        // the same unit up again shows that the silence came from the master.
        EXPECT_EQ (peakOf (r->playNoise (6, 256)), 0.0f) << id;
        r->set (id, 3.0f);
        EXPECT_GT (peakOf (r->playNoise (6, 256)), 1e-4f) << id;
    }
}

// Start-up: the gain and master banks and every group are flat, although "redGain" at 5 would give the red
// gain bank 0.5; the impedance, vintage and post-cascade banks run at their design gains.
TEST_F (KlanmaTest, StartsWithFlatGainMasterBanksAndGroups)
{
    // No change has been delivered at this point, so this is the state the constructor leaves.
    for (const auto* bank : { &unit.getRedGainBank(), &unit.getGreenGainBank(), &unit.getRedMasterBank(), &unit.getOrangeMasterBank() })
        EXPECT_TRUE (isFlat (*bank));
    for (const auto& groups : { unit.getRedGroups(), unit.getOrangeGroups() })
        for (const auto* group : groups)
            EXPECT_TRUE (isFlat (group->bank1) && isFlat (group->bank2));
    // Exact compares: these banks must hold their design numbers unscaled, which for the impedance
    // bank is the factor 1 of its default 100.
    EXPECT_EQ (gainOf (unit.getImpedanceBank(), 1), 4.992508f);
    EXPECT_EQ (gainOf (unit.getRedVintageBank(), 0), 9.410316f);
    EXPECT_EQ (gainOf (unit.getOrangeVintageBank(), 3), 1.894264f);
    EXPECT_EQ (gainOf (unit.getRedPostCascadeBank(), 0), -10.41845f);
    EXPECT_EQ (gainOf (unit.getOrangePostCascadeBank(), 4), -9.824487f);
    EXPECT_NEAR (unit.getRedDrive(), 9.3f, 1e-6f);
    EXPECT_NEAR (unit.getOrangeDrive(), 3.78f, 1e-6f);
    EXPECT_NEAR (unit.getGreenDrive(), 13.43f, 1e-6f);

    // Only the orange cascade's fourth stage scales its positive output.
    for (int stage = 0; stage < 8; ++stage)
    {
        EXPECT_EQ (tubeValue (unit.getOrangeCascade(), stage, TubeParam::positiveGain), stage == 3 ? 0.95f : 1.0f) << stage;
        EXPECT_EQ (tubeValue (unit.getRedCascade(), stage, TubeParam::positiveGain), 1.0f) << stage;
        EXPECT_EQ (tubeValue (unit.getRedCascade(), stage, TubeParam::inputGainA), 1.5f) << stage;
    }
}

// Gain knobs: the tapers, the red gain bank's floor of 0.5 and the green bank from -1 to +1.
TEST_F (KlanmaTest, GainKnobsSetDrivesAndBanks)
{
    // At 0, 5 and 7.5 the factor sits on its floor, which puts band 0 at -6.684505 dB; 10 gives
    // the full -13.36901. The list has to end on 5, since the drive check after the loop expects
    // that position.
    for (auto [knob, factor] : { std::pair { 0.0f, 0.5f }, { 7.5f, 0.5f }, { 10.0f, 1.0f }, { 5.0f, 0.5f } })
    {
        set ("redGain", knob);
        EXPECT_FLOAT_EQ (unit.getRedGainBank().getFactor(), factor) << knob;
        EXPECT_NEAR (gainOf (unit.getRedGainBank(), 0), -13.36901f * factor, 1e-5f) << knob;
    }
    EXPECT_NEAR (unit.getRedDrive(), 9.3f, 0.005f);

    // The green bank follows knob / 5 - 1, so 3 gives -0.4 and the gains change sign at the
    // centre. The scratch amount is 0 at 3 and has its full 3.88 by 5.
    for (auto [knob, factor, scratch] : { std::tuple { 0.0f, -1.0f, 0.0f }, { 3.0f, -0.4f, 0.0f }, { 5.0f, 0.0f, 3.88f }, { 10.0f, 1.0f, 3.88f } })
    {
        set ("orangeGain", knob);
        EXPECT_NEAR (unit.getGreenGainBank().getFactor(), factor, 1e-6f) << knob;
        EXPECT_NEAR (unit.orangeScratchAmount(), scratch, 1e-3f) << knob;
    }
    // The loop leaves orangeGain at 10, and this one knob sets both drives.
    EXPECT_NEAR (unit.getOrangeDrive(), 60.0f, 1e-4f);
    EXPECT_NEAR (unit.getGreenDrive(), 180.0f, 1e-4f);
}

// Green runs three stages at drive 0.3 with the scratcher's amount at 0; orange is back to eight stages at
// drive 0.7 from the very next block.
TEST_F (KlanmaTest, GreenAndOrangeSetTheSharedCascadeEachBlock)
{
    rig.prepare (44100.0, 128);
    set ("orangeRedChannel", 0.0f);
    // At gain 6 the scratch amount is 3.88, so the 0 that green sets later is a visible change.
    set ("orangeGain", 6.0f);
    auto buffer = noiseBuffer (2, 128, 0.3f);
    rig.run (buffer);
    const auto& cascade = unit.getOrangeCascade();
    EXPECT_EQ (cascade.stagesInUse, 8);
    EXPECT_EQ (tubeValue (cascade, 7, TubeParam::drive), 0.7f);
    EXPECT_NEAR (unit.getOrangeScratcher()[0].getParameter (ScratcherParam::amount), 3.88f, 1e-3f);
    EXPECT_EQ (tubeValue (cascade, 1, TubeParam::inputGainB), 3.42f);

    rig.set ("greenChannel", 1.0f);
    rig.run (buffer);
    EXPECT_EQ (cascade.stagesInUse, 3);
    EXPECT_EQ (tubeValue (cascade, 0, TubeParam::drive), 0.3f);
    // Stage 7 is out of use with three stages running and still gets green's drive, so the drive
    // is not limited to the stages in use.
    EXPECT_EQ (tubeValue (cascade, 7, TubeParam::drive), 0.3f);
    EXPECT_EQ (unit.getOrangeScratcher()[1].getParameter (ScratcherParam::amount), 0.0f);

    // Red leaves the orange cascade as green left it.
    rig.set ("orangeRedChannel", 1.0f);
    rig.run (buffer);
    EXPECT_EQ (cascade.stagesInUse, 3);
    EXPECT_EQ (tubeValue (unit.getRedCascade(), 1, TubeParam::inputGainB), 3.42f);

    // Both switches have to move: with greenChannel left at 1 the unit would return to green and
    // the count would stay at 3.
    rig.set ("orangeRedChannel", 0.0f);
    rig.set ("greenChannel", 0.0f);
    rig.run (buffer);
    EXPECT_EQ (cascade.stagesInUse, 8);
    EXPECT_EQ (tubeValue (cascade, 5, TubeParam::drive), 0.7f);
}

// An oversampling change while red plays switches the red cascade; the orange one keeps its request until
// its channel runs.
TEST_F (KlanmaTest, TheSilentCascadeSwitchesWhenItsChannelRuns)
{
    rig.prepare (48000.0, 256);
    rig.oversamplingChoice = 2;
    for (int block = 0; block < 30; ++block)
        rig.playNoise (1, 256);
    // The factor index is the request and the index in use is what runs. Orange shows 2 against 0
    // because its cascade is not processed while red plays.
    EXPECT_EQ (unit.getRedCascade().getIndexInUse(), 2);
    EXPECT_EQ (unit.getOrangeCascade().getFactorIndex(), 2);
    EXPECT_EQ (unit.getOrangeCascade().getIndexInUse(), 0);

    rig.set ("orangeRedChannel", 0.0f);
    for (int block = 0; block < 30; ++block)
        rig.playNoise (1, 256);
    EXPECT_EQ (unit.getOrangeCascade().getIndexInUse(), 2);
}

// Power off is exact; the ids that nothing reads leave the output bit-identical on every channel and still
// go with the saved state.
TEST_F (KlanmaTest, PowerOffAndUnreadIds)
{
    rig.prepare (44100.0, 256);
    expectPowerOffLeavesTheBlock (rig);

    const Changes unread = { { "6l6", 1.0f }, { "diode", 1.0f }, { "spongy", 1.0f }, { "test1", 3.5f },
                             { "test2", 0.25f }, { "funkgain", 40.0f }, { "clean", 700.0f } };
    // The pairs stand for red, orange and green.
    for (auto channels : { std::pair { 1.0f, 0.0f }, { 0.0f, 0.0f }, { 0.0f, 1.0f } })
    {
        const auto [red, green] = channels;
        auto changes = unread;
        // The values are captured as copies under the same names, because a C++17 lambda cannot
        // capture a structured binding directly. The rig inside is a helper that ends with the
        // call; the channel is delivered before that, so the returned unit already has it.
        expectUnheard ([red = red, green = green]
                       {
                           auto u = factoryOf ("Klanma")();
                           GearUnitRig r (*u);
                           r.set ("orangeRedChannel", red);
                           r.set ("greenChannel", green);
                           u->deliverPendingParameterChanges();
                           return u;
                       },
                       changes, "unread ids");
    }

    for (const auto& [id, value] : unread)
        rig.set (id, value);
    // The state passes through XML text into a second unit, as in a save and a load, so an id
    // missing from the text would not arrive.
    auto text = unit.getDirtManager()->parameterState.copyState().toXmlString();
    KlanmaProcessor restored;
    restored.getDirtManager()->parameterState.replaceState (juce::ValueTree::fromXml (text));
    for (const auto& [id, value] : unread)
        EXPECT_NEAR (restored.getDirtManager()->parameterState.getRawParameterValue (id)->load(), value, 1e-4f) << id;
}
