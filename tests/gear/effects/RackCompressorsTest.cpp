// The rack compressors "BLK Comp" and "RED Comp" as their slots play them: the chain's voicing and the knobs
// that reach it, the gain-reduction needle, the power-off path and its latency, the oversampling menu and
// its saved choice, the output level's glide, and allocation-free audio work with a factor change.

#include "gear/effects/RackCompressors.h"
#include "tests/gear/effects/UnitLaws.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/MenuRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

using namespace vandrel::test;
using ModellingDSP::BrastokDSP::AnalogCompressorV2;
using ModellingDSP::BrastokDSP::CompressorV2Param;

namespace
{
struct RackCompressors : ::testing::Test
{
    // Declared in the fixture so that it outlives the units, rigs and menus, which are locals of
    // the test bodies.
    juce::ScopedJuceInitialiser_GUI juce;
};

// One row for each compressor unit, so that most tests can run the same checks on both. The two
// are expected to differ in the menu's header text and in the compressor's mode value.
struct Model
{
    const char* name;
    const char* header;
    // Compared with CompressorV2Param::mode: 0 for the black unit, 1 for the red one.
    float chainModel;
};

const Model models[] = { { "Compressor", "Black Comp", 0.0f }, { "CompressorRed", "Red Comp", 1.0f } };

// The caller owns the unit. A GearUnitRig takes it by reference, so the tests declare the unit
// first and the rig after it; the rig is then destroyed first.
std::unique_ptr<Mixing::ChainCompressor> make (const char* name)
{
    return makeUnit<Mixing::ChainCompressor> (name);
}

// Fills both channels with the same DC value. The rigs process in place, so a buffer holds the
// output after a run and a test that needs the same input again has to build a new one.
juce::AudioBuffer<float> constant (int length, float value)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, length);
    return buffer;
}

// Builds the menu anew on each call, so the ticks show the unit's present state. Items fetched
// before a choice keep their old ticks.
std::vector<juce::PopupMenu::Item> menuOf (GearProcessor& unit)
{
    juce::PopupMenu menu;
    unit.makeDrovaskMenu (menu);
    return menuItems (menu);
}

// The one ticked oversampling item's text.
juce::String tickedChoice (GearProcessor& unit)
{
    // Texts are joined rather than the first one returned: two ticked items would give a
    // run-together string, and none an empty one, so either case fails the comparison.
    juce::String ticked;
    for (const auto& item : menuOf (unit))
        if (item.isTicked)
            ticked += item.text;
    return ticked;
}

// The needle's law, written out: 0.1 + 0.59999996 x ((max (-reduction dB, -20) + 20) / 20)^(5/3).
float needleFor (float reductionDb)
{
    // Takes the reduction as a positive number of dB. 10 dB gives t = 0.5, 0.5^(5/3) is about
    // 0.315, and the needle stands at about 0.289. From 20 dB on t is 0, which leaves 0.1.
    const double t = (std::max (-(double) reductionDb, -20.0) + 20.0) / 20.0;
    return (float) (0.1 + 0.59999996 * std::pow (t, 5.0 / 3.0));
}
} // namespace

// Covers the settings in two passes: first the values a new unit starts with, then the knobs, each
// of which must arrive in both linked compressors.
TEST_F (RackCompressors, ChainVoicingAndKnobs)
{
    for (const auto& m : models)
    {
        auto unit = make (m.name);
        ASSERT_NE (unit, nullptr);
        const auto& chain = unit->getChain();
        EXPECT_TRUE (chain.enabled) << m.name;
        EXPECT_TRUE (chain.compressor.linked) << m.name;
        struct Fixed { CompressorV2Param index; float value; };
        // Both compressors are checked, as a wrong value in the second would be missed by looking
        // at the first alone.
        for (const auto* comp : chain.compressor.compressors)
            for (const auto f : { Fixed { CompressorV2Param::threshold, 0.0f }, Fixed { CompressorV2Param::ratio, 4.0f },
                                  Fixed { CompressorV2Param::attack, 2.0f }, Fixed { CompressorV2Param::release, 200.0f },
                                  Fixed { CompressorV2Param::hold, 0.0f }, Fixed { CompressorV2Param::kneeWidth, 1.0f },
                                  Fixed { CompressorV2Param::mode, m.chainModel }, Fixed { CompressorV2Param::timeShape, 0.0f },
                                  Fixed { CompressorV2Param::detector, 0.0f }, Fixed { CompressorV2Param::sideChain, 0.0f } })
                EXPECT_NEAR (comp->getParameter (f.index), f.value, 1e-5f) << m.name << ", index " << static_cast<int> (f.index);
    }

    // Each knob reaches both compressors under its own index, the value unchanged.
    using Probe = std::function<float (const Mixing::ChainCompressor&)>;
    // Makes a probe that returns the setting only if both compressors agree. Otherwise it returns
    // NaN, which fails a near comparison at any tolerance, so a knob that reaches just one side
    // cannot pass.
    const auto both = [] (CompressorV2Param index) -> Probe
    {
        // The index is captured by value because the probe is called after this function has
        // returned.
        return [index] (const Mixing::ChainCompressor& u)
        {
            const auto& c = u.getChain().compressor.compressors;
            return c[0]->getParameter (index) == c[1]->getParameter (index) ? c[0]->getParameter (index) : std::nanf ("");
        };
    };
    // The last row is a negative case: "dvvolume" at -30 must leave the threshold at its starting
    // 0.
    const UnitLaw<Mixing::ChainCompressor> cases[] = {
        { "threshold", -40.0f, both (CompressorV2Param::threshold), -40.0f, 1e-4f, "threshold, dB" },
        { "threshold", -12.5f, both (CompressorV2Param::threshold), -12.5f, 1e-4f, "threshold, dB" },
        { "ratio", 20.0f, both (CompressorV2Param::ratio), 20.0f, 1e-4f, "ratio" },
        { "ratio", 1.0f, both (CompressorV2Param::ratio), 1.0f, 1e-4f, "ratio" },
        { "attack", 0.1f, both (CompressorV2Param::attack), 0.1f, 1e-4f, "attack, ms" },
        { "attack", 500.0f, both (CompressorV2Param::attack), 500.0f, 1e-3f, "attack, ms" },
        { "release", 1000.0f, both (CompressorV2Param::release), 1000.0f, 1e-3f, "release, ms" },
        { "hold", 50.0f, both (CompressorV2Param::hold), 50.0f, 1e-3f, "hold, ms" },
        { "knee", 24.0f, both (CompressorV2Param::kneeWidth), 24.0f, 1e-4f, "knee, dB" },
        { "dvvolume", -30.0f, both (CompressorV2Param::threshold), 0.0f, 0.0f, "nothing" },
    };
    for (const auto& m : models)
        checkUnitLaws<Mixing::ChainCompressor> (m.name, cases);
}

// A steady DC level into the compressor: the needle reads the reduction measured at the output, along the
// law that gives 0.69999996 with none, about 0.431 at 6 dB and 0.289 at 10 dB, and 0.1 from 20 dB on.
TEST_F (RackCompressors, NeedleFollowsTheGainReduction)
{
    // The helper is checked against fixed numbers first, since the rest of the test trusts it for
    // its expected values. The 35 dB row shows that the needle stays at its floor.
    struct Anchor { float dB, value, tolerance; };
    for (const auto a : { Anchor { 0.0f, 0.69999996f, 0.0f }, Anchor { 6.0f, 0.431f, 1e-3f }, Anchor { 10.0f, 0.289f, 1e-3f },
                          Anchor { 20.0f, 0.1f, 1e-7f }, Anchor { 35.0f, 0.1f, 1e-7f } })
        EXPECT_NEAR (needleFor (a.dB), a.value, a.tolerance) << a.dB;

    for (const auto& m : models)
    {
        auto unit = make (m.name);
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        // With silence there is nothing to reduce, so the needle must rest at its top value. The
        // buffer stays silent and is used again for the power-off check.
        auto quiet = constant (512, 0.0f);
        rig.run (quiet);
        EXPECT_FLOAT_EQ (unit->getMeterValue(), 0.69999996f) << m.name;

        // A high ratio makes deep reductions reachable, and a short release lets the gain settle
        // within each one-second run.
        rig.set ("ratio", 20.0f);
        rig.set ("release", 20.0f);
        float deepest = 0.0f;
        // The input of 0.5 is about -6 dB, so -3 lies above it and the later thresholds further
        // and further below. At -40 the level is 34 dB over, and 20:1 would take away about 32 dB.
        for (const float threshold : { -3.0f, -8.0f, -14.0f, -22.0f, -40.0f })
        {
            rig.set ("threshold", threshold);
            auto level = constant (44100, 0.5f);
            rig.runInBlocks (level, { 512 });
            // Read from the very last sample, when the gain has settled. An output of 0.25 is half
            // the input and counts as about 6 dB.
            const float reduction = -decibels (level.getSample (0, 44099) / 0.5f);
            deepest = std::max (deepest, reduction);
            EXPECT_NEAR (unit->getMeterValue(), needleFor (reduction), 5e-3f) << m.name << ", threshold " << threshold << ", " << reduction << " dB";
        }
        // Makes sure the sweep passed 20 dB; otherwise the exact 0.1 expected next would not be a
        // test of the floor.
        EXPECT_GT (deepest, 20.0f) << m.name;
        EXPECT_EQ (unit->getMeterValue(), 0.1f) << m.name;

        // Power off is told apart from full reduction: the needle drops to 0, below the 0.1 it
        // shows under the heaviest compression.
        rig.set ("power", 0.0f);
        rig.run (quiet);
        EXPECT_EQ (unit->getMeterValue(), 0.0f) << m.name;
    }
}

// Power off plays the input delayed by the latency the unit reports, at every stage count; 0 without
// oversampling. A whole-sample latency makes the delayed input exact.
TEST_F (RackCompressors, PowerOffPlaysTheInputDelayedByTheReportedLatency)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (int stages = 0; stages <= 3; ++stages)
        {
            auto unit = make ("Compressor");
            GearUnitRig rig (*unit);
            rig.set ("dvoversampling", (float) stages);
            rig.set ("power", 0.0f);
            // The stage count and the power state must be delivered before prepare, because the
            // latency is read straight after it, with no audio run in between.
            unit->deliverPendingParameterChanges();
            rig.prepare (rate, 256);
            const int latency = unit->getLatencySamples();
            const float exact = unit->getOversampler()->getLatency();
            if (stages == 0)
                EXPECT_EQ (latency, 0);
            else
                EXPECT_GT (latency, 0) << stages;
            // The reported latency is the oversampler's own value with the fraction cut off, not
            // rounded.
            EXPECT_EQ (latency, (int) exact) << stages;

            auto noise = noiseBuffer (2, 2048, 0.5f, (unsigned) stages + 1);
            // The rig overwrites the noise with the output, so the input is kept in a copy.
            const auto input = noise;
            rig.runInBlocks (noise, { 256 });
            // Starts at latency + 1 because the expected value reads one sample further back, at i
            // - latency - 1, which must not be negative.
            for (int i = latency + 1; i < 2048; ++i)
            {
                // A fractional delay is modelled by linear interpolation: 10.25 would mix 0.75 of
                // the sample 10 back with 0.25 of the one 11 back. With a whole latency frac is 0
                // and the input comes through as it is.
                const float frac = exact - (float) latency;
                const float expected = input.getSample (1, i - latency) + frac * (input.getSample (1, i - latency - 1) - input.getSample (1, i - latency));
                ASSERT_NEAR (noise.getSample (1, i), expected, 1e-6f) << rate << " Hz, " << stages << " stages, sample " << i;
            }
        }
}

TEST_F (RackCompressors, OversamplingMenuChoiceIsTickedChangesTheLatencyAndIsSaved)
{
    for (const auto& m : models)
    {
        SCOPED_TRACE (m.name);
        auto unit = make (m.name);
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 64);
        EXPECT_TRUE (unit->hasDrovaskMenu());
        EXPECT_TRUE (unit->hasMeter());

        // The first row carries the unit's own header, the second is a separator, and the last
        // flag is the tick, which starts on "No Oversampling".
        const MenuRow expected[] = {
            { true, false, m.header, false },          { false, true, "", false },
            { true, false, "Oversampling", false },     { false, false, "No Oversampling", true },
            { false, false, "2x Linear Phase", false }, { false, false, "4x Linear Phase", false },
            { false, false, "8x Linear Phase", false },
        };
        const auto items = menuOf (*unit);
        expectMenuRows (items, expected);
        // Stops the test on a wrong count, because items[5] is called below.
        ASSERT_EQ (items.size(), std::size (expected));
        EXPECT_EQ (unit->getLatencySamples(), 0);

        items[5].action(); // "4x Linear Phase"
        EXPECT_EQ (tickedChoice (*unit), "4x Linear Phase");
        auto block = constant (64, 0.1f);
        // 8820 / 64 is 137 in whole numbers; two more make 139 blocks, or 8,896 samples, just past
        // the 0.2 s fade. The latency and stage count are read only after that.
        for (int i = 0; i < 8820 / 64 + 2; ++i) // the fade to silence, where the factor changes
            rig.run (block);
        const int latency = unit->getLatencySamples();
        EXPECT_GT (latency, 0);
        // Two stages of doubling make the 4x that was chosen.
        EXPECT_EQ (unit->getOversampler()->getCurrentStageCount(), 2);

        // The slot's save and load of the unit's state.
        const auto text = unit->getDirtManager()->parameterState.copyState().toXmlString();
        // A second unit takes the state through XML text alone, so its tick and latency can come
        // only from what was saved. It is prepared at the same rate and block size to make the
        // latencies comparable.
        auto restored = make (m.name);
        GearUnitRig restoredRig (*restored);
        restored->getDirtManager()->parameterState.replaceState (juce::ValueTree::fromXml (text));
        restored->deliverPendingParameterChanges();
        restoredRig.prepare (44100.0, 64);
        EXPECT_EQ (tickedChoice (*restored), "4x Linear Phase");
        EXPECT_EQ (restored->getLatencySamples(), latency);
    }
}

// "level" glides over floor (0.2 x rate) samples: -100 dB is silence from there on, +6 dB doubles.
TEST_F (RackCompressors, LevelGlidesToItsGainOverTwoTenthsOfASecond)
{
    struct Case { float dB, gain; };
    for (const auto c : { Case { -100.0f, 0.0f }, Case { 6.0f, std::pow (10.0f, 0.3f) } })
    {
        auto unit = make ("CompressorRed");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("level", c.dB);
        auto quiet = constant (9000, 0.1f); // far below the threshold: the chain passes it as it is
        rig.runInBlocks (quiet, { 512 });
        // The glide starts from a gain of 1 and is linear. For -100 dB each step is -1 / 8820.
        const float step = (c.gain - 1.0f) / 8820.0f;
        // The first output sample has already moved by one step, so sample n carries n + 1 steps:
        // 4409 is exactly halfway.
        EXPECT_NEAR (quiet.getSample (0, 0), 0.1f * (1.0f + step), 1e-6f) << c.dB;
        EXPECT_NEAR (quiet.getSample (0, 4409), 0.1f * (1.0f + 4410.0f * step), 1e-4f) << c.dB; // float steps add up
        // Sample 8818 is one step short and must still differ; sample 8819 is the first at the
        // final gain.
        EXPECT_NE (quiet.getSample (0, 8818), 0.1f * c.gain) << c.dB;
        for (int i = 8819; i < 9000; ++i)
            ASSERT_NEAR (quiet.getSample (1, i), 0.1f * c.gain, 1e-7f) << c.dB << ", sample " << i;
    }
}

TEST_F (RackCompressors, AudioThreadWorkDoesNotAllocate)
{
    // Without the counting build the checks below would prove nothing, so the test is reported as
    // skipped rather than passed.
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    for (const auto& m : models)
    {
        SCOPED_TRACE (m.name);
        auto unit = make (m.name);
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 64);
        auto buffer = noiseBuffer (2, 64, 0.8f, 3);
        // Reuses one buffer in place, so the loop itself allocates nothing that would be counted
        // against the unit.
        const auto blocks = [&] (int n)
        {
            for (int i = 0; i < n; ++i)
                rig.run (buffer);
        };

        EXPECT_NO_ALLOCATION (blocks (10));
        for (const char* id : { "threshold", "ratio", "attack", "release", "hold", "knee", "level" })
        {
            auto* parameter = unit->getDirtManager()->parameterState.getParameter (id);
            // Takes a normalised value from 0 to 1, not the knob's own units. It stands outside
            // the counted expression: only the block that follows has to be free of allocations.
            parameter->setValueNotifyingHost (0.7f);
            SCOPED_TRACE (id);
            EXPECT_NO_ALLOCATION (blocks (1));
        }

        // A factor change: its fade, the switch at silence and the fade-in.
        rig.set ("dvoversampling", 3.0f);
        // 9,600 samples are 0.2 s at 48 kHz. Fade-out and fade-in together take 300 blocks, and
        // two more leave room for the switch.
        EXPECT_NO_ALLOCATION (blocks (2 * 9600 / 64 + 2));
        // Confirms that the factor change took place inside the counted blocks; without it the
        // count could pass on a switch that never happened.
        EXPECT_EQ (unit->getOversampler()->getCurrentStageCount(), 3);

        rig.set ("power", 0.0f);
        EXPECT_NO_ALLOCATION (blocks (3));
        // Switching back on is counted separately, as the return to the active path does its own
        // work.
        rig.set ("power", 1.0f);
        EXPECT_NO_ALLOCATION (blocks (3));
    }
}
