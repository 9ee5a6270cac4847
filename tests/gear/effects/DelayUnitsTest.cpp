// The delay units: knob laws, the synchronised units' divisions and tempo changes, channel 1's width.

#include "gear/GearCatalogue.h"
#include "gear/effects/DelayUnits.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vandrel::test;
using ModellingDSP::BrastokDSP::SimpleDelay;
using ModellingDSP::BrastokDSP::SimpleDelayParam;

namespace
{
// Checks the delay units on two levels: the target values that knobs and tempo give their blocks,
// and the sound that results. make() hands out a unit already prepared, and the probes read one
// block or require both to agree. Tap times glide towards a new target as samples are processed,
// so a target can be read at once, while the tests of line growth and sound depend on where the
// glide stands. Tempo changes go straight to the unit and are expected to allocate nothing.
struct DelayUnits : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;

    static std::unique_ptr<Effects::DelayUnit> make (const char* catalogueName, double rate = 44100.0)
    {
        auto unit = RadeRedavuvo2::builtInGearFactory().create (catalogueName);
        auto* delay = dynamic_cast<Effects::DelayUnit*> (unit.get());
        EXPECT_NE (delay, nullptr) << catalogueName;
        // Ownership moves to the typed pointer: release() gives the unit up without deleting it,
        // so one owner remains.
        unit.release();
        std::unique_ptr<Effects::DelayUnit> owned (delay);
        owned->prepare ({ rate, 512, 2 });
        return owned;
    }
};

// Both blocks' targets of one index (the value of channel 0's, or NaN when they differ).
float both (const Effects::DelayUnit& u, SimpleDelayParam index)
{
    const float a = u.getBlock (0).getParameter (index), b = u.getBlock (1).getParameter (index);
    // NaN is unequal to everything, so a mismatch between the blocks makes EXPECT_NEAR fail
    // whatever value was expected.
    return a == b ? a : std::nanf ("");
}

struct LawCase
{
    const char* id;
    float value;
    std::function<float (const Effects::DelayUnit&)> probe;
    float expected;
    // 0 demands the exact float; the small values leave room for rounding.
    float tolerance;
};

auto target (SimpleDelayParam index)
{
    return [index] (const Effects::DelayUnit& u) { return both (u, index); };
}

auto blockTarget (int block, SimpleDelayParam index)
{
    return [block, index] (const Effects::DelayUnit& u) { return u.getBlock (block).getParameter (index); };
}

// The buffer arrives by value, so the caller's copy stays intact and can feed a second unit.
// Pending changes are delivered first and so apply to this block.
juce::AudioBuffer<float> play (GearProcessor& unit, juce::AudioBuffer<float> buffer)
{
    juce::dsp::AudioBlock<float> block (buffer);
    unit.deliverPendingParameterChanges();
    unit.process (juce::dsp::ProcessContextReplacing<float> (block));
    return buffer;
}
} // namespace

TEST_F (DelayUnits, KnobLaws)
{
    // Mix has two pieces that meet at 50: from there up it is value / 100, below it is 0.5 x
    // (value / 50) ^ (1 / 0.32691556). At 25 that is 0.5 x 0.5 ^ 3.059 = 0.06, and at 49 about
    // 0.470, where a straight line would give 0.49. Feedback ends at 0.99, below 1, so repeats
    // still die away with the knob full up.
    const LawCase shared[] = {
        { "mix", 0.0f, target (SimpleDelayParam::mix), 0.0f, 0.0f },
        { "mix", 25.0f, target (SimpleDelayParam::mix), 0.06f, 1e-6f },
        { "mix", 49.0f, target (SimpleDelayParam::mix), 0.5f * std::pow (0.98f, 1.0f / 0.32691556f), 1e-6f },
        { "mix", 50.0f, target (SimpleDelayParam::mix), 0.5f, 0.0f },
        { "mix", 80.0f, target (SimpleDelayParam::mix), 0.8f, 1e-7f },
        { "feedback", 100.0f, target (SimpleDelayParam::feedback), 0.99f, 1e-7f },
        { "level2", 40.0f, target (SimpleDelayParam::tap2Gain), 0.4f, 1e-7f },
        { "level3", 100.0f, target (SimpleDelayParam::tap3Gain), 1.0f, 0.0f },
        { "tone", 30.0f, target (SimpleDelayParam::tone), 0.3f, 1e-7f },
        { "width", 100.0f, blockTarget (1, SimpleDelayParam::timeOffset), 10.0f, 0.0f },
        { "width", 100.0f, blockTarget (0, SimpleDelayParam::timeOffset), 0.0f, 0.0f },
    };
    const LawCase plain[] = { { "delay", 250.0f, target (SimpleDelayParam::tap1Time), 250.0f, 0.0f }, { "delay3", 1000.0f, target (SimpleDelayParam::tap3Time), 1000.0f, 0.0f } };
    // At 120 bpm: a beat is 500 ms.
    const LawCase synced[] = {
        { "delay", 6.0f, target (SimpleDelayParam::tap1Time), 500.0f, 1e-3f },   // " 1/4 "
        { "delay2", 11.0f, target (SimpleDelayParam::tap2Time), 500.0f / 3.0f, 1e-3f }, // " 1/8 T "
        { "delay3", 15.0f, target (SimpleDelayParam::tap3Time), 62.5f, 1e-3f },  // " 1/32 "
    };

    auto check = [] (const char* name, std::span<const LawCase> cases)
    {
        for (const auto& c : cases)
        {
            auto unit = make (name);
            GearUnitRig rig (*unit);
            rig.set (c.id, c.value);
            unit->deliverPendingParameterChanges();
            EXPECT_NEAR (c.probe (*unit), c.expected, c.tolerance) << name << ": \"" << c.id << "\" " << c.value;
        }
    };
    for (const char* name : { "Grilen", "GrilenTS", "Delay", "DelayTS" })
        check (name, shared);
    for (const char* name : { "Grilen", "Delay" })
        check (name, plain);
    for (const char* name : { "GrilenTS", "DelayTS" })
        check (name, synced);
}

// At 120 bpm and 44.1 kHz: " 1/1 " (4 beats), " 1/1 T " (8/3 beats) and " 1/2 * " (3 beats); lines of two bars
// with a one-bar maximum.
TEST_F (DelayUnits, SynchronisedDefaultsAtOneHundredTwentyBeatsPerMinute)
{
    for (const char* name : { "GrilenTS", "DelayTS" })
    {
        // Nothing is set after make(), so these are the starting divisions. Two bars are 8 x 500 =
        // 4,000 ms, which at 44.1 kHz is 176,400 samples.
        auto unit = make (name);
        EXPECT_NEAR (both (*unit, SimpleDelayParam::tap1Time), 2000.0f, 1e-3f) << name;
        EXPECT_NEAR (both (*unit, SimpleDelayParam::tap2Time), 4000.0f / 3.0f, 1e-3f) << name;
        EXPECT_NEAR (both (*unit, SimpleDelayParam::tap3Time), 1500.0f, 1e-3f) << name;
        for (int b = 0; b < 2; ++b)
        {
            EXPECT_EQ (unit->getBlock (b).getLineSamples(), 176400) << name;
            EXPECT_FLOAT_EQ (unit->getBlock (b).getMaxDelayMs(), 2000.0f) << name;
        }
    }
}

// 120 -> 60 bpm resizes the lines to 8,000 ms and doubles every tap time over a 200 ms glide. A tempo of
// 0 or below changes nothing; others are held to 20..999 bpm. Nothing allocates.
TEST_F (DelayUnits, TempoChangesResizeTheLinesAndGlideTheTaps)
{
    auto unit = make ("DelayTS");
    const auto& block = unit->getBlock (0);

    // A beat becomes 1,000 ms, so two bars need 8 x 44,100 = 352,800 samples and the taps move to
    // 4, 8/3 and 3 beats of that length.
    EXPECT_NO_ALLOCATION (unit->setTempo (60));
    EXPECT_EQ (unit->tempo, 60);
    EXPECT_EQ (block.getLineSamples(), 352800);
    EXPECT_FLOAT_EQ (block.getMaxDelayMs(), 4000.0f);
    EXPECT_NEAR (both (*unit, SimpleDelayParam::tap1Time), 4000.0f, 1e-2f);
    EXPECT_NEAR (both (*unit, SimpleDelayParam::tap2Time), 8000.0f / 3.0f, 1e-2f);
    EXPECT_NEAR (both (*unit, SimpleDelayParam::tap3Time), 3000.0f, 1e-2f);
    // 200 ms at 44.1 kHz is 8,820 steps. No block has run since the change, so the ramp still
    // stands at 2,000 ms while its target already reads 4,000.
    EXPECT_EQ (block.getRamp (0).getRemainingSteps(), 8820);
    EXPECT_NEAR (block.getRamp (0).getCurrent(), 2000.0f, 1e-3f);

    for (int bpm : { 0, -5 })
    {
        EXPECT_NO_ALLOCATION (unit->setTempo (bpm));
        EXPECT_EQ (unit->tempo, 60) << bpm;
        EXPECT_EQ (block.getLineSamples(), 352800) << bpm;
        EXPECT_NEAR (both (*unit, SimpleDelayParam::tap1Time), 4000.0f, 1e-2f) << bpm;
    }

    // Pairs of asked and held tempo. Four beats last 240,000 / bpm ms: 12,000 ms at 20 bpm, about
    // 240.2 ms at 999.
    const std::pair<int, int> limited[] = { { 5, 20 }, { 2000, 999 } };
    for (auto [asked, held] : limited)
    {
        EXPECT_NO_ALLOCATION (unit->setTempo (asked));
        EXPECT_EQ (unit->tempo, held) << asked;
        EXPECT_NEAR (both (*unit, SimpleDelayParam::tap1Time), 240000.0f / (float) held, 0.05f) << asked;
    }
}

// A tempo sweep from the fastest to the slowest tempo and back, every division, while noise plays: the
// lines grow and resize without allocating and the output stays finite.
TEST_F (DelayUnits, TempoSweepNeverAllocates)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    auto unit = make ("GrilenTS", 48000.0);
    GearUnitRig rig (*unit);
    // Full feedback keeps old sound circulating through the resizes, and full width makes block 1
    // read 10 ms further back.
    rig.set ("feedback", 100.0f);
    rig.set ("width", 100.0f);
    int block = 0;
    for (int bpm : { 999, 400, 120, 61, 20, 20, 33, 120, 999 })
        for (int division = 0; division < 16; division += 3)
        {
            rig.set ("delay", (float) division);
            rig.set ("delay2", (float) ((division + 1) % 16));
            auto buffer = noiseBuffer (2, 512, 0.3f, (unsigned) ++block);
            // The noise buffer is made outside the guard because it allocates. The tempo changes
            // before the block runs, so the block meets the resized lines.
            EXPECT_NO_ALLOCATION (unit->setTempo (bpm); rig.run (buffer));
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_TRUE (std::isfinite (buffer.getMagnitude (ch, 0, 512))) << bpm;
        }
}

// Division 1 (six beats, 3,000 ms at 120 bpm) asks more than the 2,000 ms maximum: the line grows once, to
// 1.5 times the first glided time above it, inside the reserved storage.
TEST_F (DelayUnits, SixBeatsGrowTheSynchronisedLineOnce)
{
    auto unit = make ("DelayTS");
    GearUnitRig rig (*unit);
    rig.set ("delay", 1.0f);
    const auto& block = unit->getBlock (0);
    float maximum = block.getMaxDelayMs();
    int growths = 0;
    // 20 x 512 = 10,240 samples outlast the 8,820 of the glide, so the tap arrives at 3,000 ms
    // within the loop.
    for (int i = 0; i < 20; ++i)
    {
        auto buffer = noiseBuffer (2, 512, 0.3f, (unsigned) i + 1);
        EXPECT_NO_ALLOCATION (rig.run (buffer));
        if (block.getMaxDelayMs() != maximum)
        {
            ++growths;
            maximum = block.getMaxDelayMs();
        }
    }
    EXPECT_EQ (growths, 1);
    // The glide climbs 1,000 ms in 8,820 steps, about 0.113 ms each. Its first step past 2,000 ms
    // leads to 1.5 x 2,000.113 = 3,000.17 ms, already above the target, so no second growth is
    // needed. The upper bound leaves room for two steps.
    EXPECT_GT (maximum, 3000.0f);
    EXPECT_LT (maximum, 3000.0f + 1.5f * 2.0f * (1000.0f / 8820.0f));
}

// "width" 100 delays every tap of channel 1 by 10 ms more than channel 0's; a mono block plays only
// channel 0's block, where width changes nothing.
TEST_F (DelayUnits, WidthDelaysChannelOneOnly)
{
    juce::AudioBuffer<float> pulse (2, 4096);
    pulse.clear();
    pulse.setSample (0, 0, 1.0f);
    pulse.setSample (1, 0, 1.0f);

    for (const char* name : { "Delay", "Grilen" })
    {
        auto unit = make (name);
        unit->parameterChanged ("delay", 20.0f);
        // Mix 100 takes out the dry pulse, which has no offset between the channels and would
        // break the shifted comparison. Feedback 0 removes the repeats.
        unit->parameterChanged ("mix", 100.0f);
        unit->parameterChanged ("feedback", 0.0f);
        unit->parameterChanged ("width", 100.0f);
        unit->prepare ({ 44100.0, 4096, 2 }); // the glides end at their targets
        const auto out = play (*unit, pulse);
        for (int i = 441; i < 4096; ++i)
            ASSERT_NEAR (out.getSample (1, i), out.getSample (0, i - 441), 1e-6f) << name << " " << i;
        // 20 ms is 882 samples and the extra 10 ms is 441, so channel 1 answers at 1,323.
        EXPECT_NEAR (out.getSample (0, 882), 1.0f, 1e-6f) << name;
        EXPECT_NEAR (out.getSample (1, 1323), 1.0f, 1e-6f) << name;
    }

    // The two units differ in width alone and get the same noise, so with one channel playing
    // their samples must be identical.
    auto wide = make ("Delay"), narrow = make ("Delay");
    wide->parameterChanged ("width", 100.0f);
    for (int block = 0; block < 10; ++block)
    {
        const auto mono = noiseBuffer (1, 512, 0.3f, (unsigned) block + 1);
        const auto a = play (*wide, mono), b = play (*narrow, mono);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << block << " " << i;
    }
}
