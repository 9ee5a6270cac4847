/*
 * Checks the Tulvo head by turning its knobs through parameterChanged and reading back the members
 * they drive, or by comparing rendered samples with those of a second head. Knobs take effect at
 * different times: clarity and mode at once, the gain law at the next sample, and the master
 * through a 0.2 s ramp that moves only as samples are processed. Tests of a prepared head's master
 * therefore run enough samples before reading it. One test goes through the whole stereo unit; the
 * others work on bare heads.
 */
#include "gear/amps/heads/Tulvo.h"
#include "tests/gear/heads/HeadUnitHarness.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using ModellingDSP::BrastokDSP::TulvoDirty;
using namespace vandrel::test::heads;

namespace
{
float dB (float level)
{
    return juce::Decibels::decibelsToGain (level);
}

// Runs the head on silence for n samples (the master ramp advances per sample).
void runSilence (TulvoDirty& head, int n)
{
    for (int i = 0; i < n; ++i)
        head.processSample (0.0f);
}
} // namespace

// Master 5 -> 10 at 44.1 kHz, choice 0, through the unit: 8820 equal steps, the last one lands on 10.
TEST (Tulvo, MasterRampsOverPointTwoSecondsAndWalksTheLevelTable)
{
    // Declared before the unit, so JUCE is still up when the unit is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    TulvoProcessor unit;
    unit.prepare ({ 44100.0, 512, 2 });
    auto& head = unit.getChannel().getLeftHead();

    setParameter (unit, "master", 10.0f);
    // One sample per block lets the loop read the master after each single ramp step; a longer
    // block would show only its last value.
    juce::AudioBuffer<float> one (2, 1);
    std::vector<float> values;
    for (int i = 0; i < 8820; ++i)
    {
        one.clear();
        play (unit, one);
        values.push_back (head.masterSmoothed.getCurrent());
    }

    EXPECT_FALSE (head.masterSmoothed.isRamping());
    EXPECT_EQ (values.back(), 10.0f);
    // Together with the two checks above, this pins the ramp's length: step 8819 is still short of
    // 10 and step 8820 is exactly on it.
    EXPECT_LT (values[values.size() - 2], 10.0f);
    const float step = 5.0f / 8820.0f;
    EXPECT_NEAR (values.front(), 5.0f + step, 1e-6f);
    // The bound leaves out the last pair of values. The final step jumps to the target and absorbs
    // the rounding error of the running sum, so it is checked separately with a wider tolerance.
    for (size_t i = 1; i + 1 < values.size(); ++i)
        ASSERT_NEAR (values[i] - values[i - 1], step, 2e-6f) << i;
    EXPECT_NEAR (values.back() - values[values.size() - 2], step, 2e-3f); // the float sum's drift lands here

    EXPECT_EQ (head.powerAmp.masterPosition, 1.0f);
    EXPECT_NEAR (head.masterTableGain, 0.012374f, 1e-6f);
    EXPECT_FLOAT_EQ (head.masterTableGain, dB (-38.15f));
    EXPECT_EQ (unit.getChannel().getRightHead().masterTableGain, head.masterTableGain);
}

TEST (Tulvo, MasterLevelTable)
{
    struct Case
    {
        float master, gain;
    };
    // Up to master 5 the table gain stays at 1, then it falls: -13.3 dB at 6, -29.02 dB (0.0354)
    // at 7.5, -38.15 dB (0.012374) at 10.
    const Case cases[] = {
        { 0.0f, 1.0f }, { 2.0f, 1.0f }, { 5.0f, 1.0f }, { 6.0f, dB (-13.3f) },
        { 7.5f, 0.035400f }, { 9.0f, dB (-36.49f) }, { 10.0f, 0.012374f },
    };
    for (const auto& c : cases)
    {
        TulvoDirty head;
        head.prepare (44100.0f);
        head.parameterChanged ("master", c.master);
        // 0.2 s at 44.1 kHz is 8820 samples, the whole ramp; with fewer, the table gain would
        // still belong to a position on the way.
        runSilence (head, 8820);
        EXPECT_NEAR (head.masterTableGain, c.gain, 1e-6f) << "master " << c.master;
        EXPECT_EQ (head.powerAmp.masterPosition, c.master / 10.0f) << "master " << c.master;
    }
    EXPECT_NEAR (juce::Decibels::gainToDecibels (TulvoDirty::masterLevel (7.5f)), -29.02f, 1e-4f);
}

// A master that is never ramped still reaches the head: before the first prepare it is taken at once, and a
// prepare (new rate, factor switch) that cuts a ramp short leaves the head at the target.
TEST (Tulvo, MasterIsAppliedWhenNoRampCarriesIt)
{
    TulvoDirty unprepared;
    unprepared.parameterChanged ("master", 10.0f);
    EXPECT_EQ (unprepared.powerAmp.masterPosition, 1.0f);
    EXPECT_FLOAT_EQ (unprepared.masterTableGain, dB (-38.15f));

    TulvoDirty head;
    head.prepare (44100.0f);
    head.parameterChanged ("master", 10.0f);
    runSilence (head, 1000);
    // Guards the premise: 1000 of 8820 samples have run, so the prepare below really interrupts a
    // ramp.
    ASSERT_TRUE (head.masterSmoothed.isRamping());
    head.prepare (88200.0f);
    EXPECT_FALSE (head.masterSmoothed.isRamping());
    // The ramp keeps its duration, not its step count: 0.2 s at 88.2 kHz is 17640 steps.
    EXPECT_EQ (head.masterSmoothed.getStepsPerRamp(), 17640);
    EXPECT_EQ (head.powerAmp.masterPosition, 1.0f);
    EXPECT_FLOAT_EQ (head.masterTableGain, dB (-38.15f));
}

TEST (Tulvo, ClarityTable)
{
    struct Case
    {
        float clarity, preampLevel, triodeBias, triodeCeiling, triodeFloor, triodeBiasShift, clarityAmount;
    };
    // Bias and bias shift share one factor: 0.0256 at clarity 8, 1 at 5, 1.6 at 2 and 2 at 0.
    // Preamp level, ceiling and floor have the same values at 5, 2 and 0. The clarity amount is 0
    // in the rows from 5 up and 0.7 per unit below: 3 x 0.7 = 2.1 at clarity 2.
    const Case cases[] = {
        { 10.0f, 0.4f, 0.0f, 3.0f, -1.5f, 0.0f, 0.0f },
        { 5.0f, 1.0f, 1.11702f, 1.42401f, -0.385973f, 0.279788f, 0.0f },
        { 2.0f, 1.0f, 1.6f * 1.11702f, 1.42401f, -0.385973f, 1.6f * 0.279788f, 2.1f },
        { 8.0f, 0.4f + 1.2f * 0.01024f, 0.0256f * 1.11702f, 3.0f - 2.0f * 1.57599f * 0.0256f,
          -1.5f + 2.0f * 1.114027f * 0.0256f, 0.0256f * 0.279788f, 0.0f },
        { 0.0f, 1.0f, 2.0f * 1.11702f, 1.42401f, -0.385973f, 2.0f * 0.279788f, 3.5f },
    };
    for (const auto& c : cases)
    {
        TulvoDirty head;
        head.parameterChanged ("clarity", c.clarity);
        SCOPED_TRACE (c.clarity);
        EXPECT_NEAR (head.preampLevel, c.preampLevel, 1e-5f);
        EXPECT_NEAR (head.triodeBias, c.triodeBias, 1e-5f);
        EXPECT_NEAR (head.triodeCeiling, c.triodeCeiling, 1e-5f);
        EXPECT_NEAR (head.triodeFloor, c.triodeFloor, 1e-5f);
        EXPECT_NEAR (head.triodeBiasShift, c.triodeBiasShift, 1e-6f);
        EXPECT_NEAR (head.clarityAmount, c.clarityAmount, 1e-5f);
    }

    // Clarity 5 is where the constructor leaves the head.
    TulvoDirty fresh, atFive;
    atFive.parameterChanged ("clarity", 5.0f);
    EXPECT_EQ (fresh.preampLevel, atFive.preampLevel);
    EXPECT_EQ (fresh.triodeBias, atFive.triodeBias);
    EXPECT_EQ (fresh.triodeBiasShift, atFive.triodeBiasShift);
    EXPECT_NEAR (fresh.triodeCeiling, atFive.triodeCeiling, 1e-6f);
    EXPECT_NEAR (fresh.triodeFloor, atFive.triodeFloor, 1e-6f);
}

// Above gain 5 the clarity takes knob units off the gain; the gain law is computed at the next sample.
TEST (Tulvo, ClarityLowersTheGainAboveFive)
{
    struct Case
    {
        float clarity, gain, effectiveGain;
    };
    // The amount taken off grows with the gain's distance above 5. Clarity 0 has an amount of 3.5,
    // so gain 10 loses all of it (6.5), gain 7.5 loses half (7.5 - 1.75 = 5.75) and gain 4 loses
    // nothing.
    const Case cases[] = { { 0.0f, 10.0f, 6.5f }, { 0.0f, 7.5f, 5.75f }, { 0.0f, 4.0f, 4.0f },
                           { 2.0f, 10.0f, 7.9f }, { 5.0f, 10.0f, 10.0f } };
    for (const auto& c : cases)
    {
        TulvoDirty head, reference;
        head.parameterChanged ("clarity", c.clarity);
        head.parameterChanged ("gain", c.gain);
        // Without this sample the head would still hold the gains of the previous law.
        head.processSample (0.0f);
        // The reference stays at its initial clarity and gets the already lowered knob value
        // directly, so both heads should end on the same law.
        reference.applyGainLaw (reference.gainRange.map (c.effectiveGain));
        SCOPED_TRACE (juce::String (c.clarity) + ", gain " + juce::String (c.gain));
        EXPECT_NEAR (head.gainPosition, c.effectiveGain / 10.0f, 1e-6f);
        EXPECT_NEAR (head.preampGain, reference.preampGain, 1e-6f * reference.preampGain);
        EXPECT_NEAR (head.brightGain, reference.brightGain, 1e-6f * reference.brightGain);
    }
}

// "mode" 1: the three-band tone stack and the output x 1.5.
TEST (Tulvo, ModeSwitchesTheToneStackAndBoostsTheOutput)
{
    TulvoDirty switched, reference;
    switched.parameterChanged ("mode", 1.0f);
    EXPECT_TRUE (switched.boostMode);
    EXPECT_TRUE (switched.toneStack.threeBand);
    // Set by hand, without the mode switch, so the factor 1.5 is the only difference left between
    // the two heads.
    reference.toneStack.threeBand = true;

    switched.prepare (48000.0f);
    reference.prepare (48000.0f);
    const auto input = vandrel::test::uniformNoise (4800, 3, 0.3f);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (switched.processSample (input[i]), 1.5f * reference.processSample (input[i])) << i;

    switched.parameterChanged ("mode", 0.0f);
    EXPECT_FALSE (switched.boostMode);
    EXPECT_FALSE (switched.toneStack.threeBand);
}

// The presence and depth section of the Tulvo's power amp is off: those knobs move gains that are not heard;
// "channel" and the "special" switches reach no hook.
TEST (Tulvo, IdsThatDoNotChangeTheSound)
{
    const auto input = vandrel::test::uniformNoise (4410, 8, 0.3f);
    TulvoDirty plain;
    plain.prepare (44100.0f);
    const auto expected = vandrel::test::processEachSample (plain, input);

    struct Case
    {
        const char* id;
        float value;
    };
    const Case cases[] = { { "depth", 0.0f },    { "depth", 10.0f },   { "presence", 0.0f }, { "presence", 10.0f },
                           { "channel", 0.0f },  { "special1", 1.0f }, { "special2", 1.0f }, { "special3", 1.0f },
                           { "special4", 1.0f }, { "power", 0.0f } };
    for (const auto& c : cases)
    {
        // A new head per case, because filter state left by an earlier run would change the
        // output.
        TulvoDirty head;
        head.prepare (44100.0f);
        head.parameterChanged (c.id, c.value);
        EXPECT_EQ (vandrel::test::processEachSample (head, input), expected) << c.id << " " << c.value;
    }

    TulvoDirty moved;
    moved.parameterChanged ("depth", 10.0f);
    // Shows that the depth knob is received and does move its gain, so the equal output above does
    // not come from an ignored id.
    EXPECT_NE (moved.powerAmp.depthGain, plain.powerAmp.depthGain);
}

// The head's block path against processSample, to the bit: a master ramp starting and ending inside blocks,
// gain, clarity and mode moved between blocks.
TEST (Tulvo, BlockPathMatchesTheSamplePath)
{
    TulvoDirty plain, blocks;
    for (auto* h : { &plain, &blocks })
        h->prepare (4000.0f); // a ramp of 800 samples

    const auto input = vandrel::test::uniformNoise (6000, 5, 0.5f);
    std::vector<float> expected (input.size()), got = input;
    const std::pair<const char*, float> changes[] = { { "master", 8.0f }, { "gain", 9.0f }, { "clarity", 7.0f },
                                                      { "mode", 1.0f }, { "master", 3.0f }, { "gain", 2.0f } };
    size_t start = 0;
    for (int b = 0; start < input.size(); ++b)
    {
        // Block lengths run from 1 to 700 (1, 138, 275, 412, ...), cut to what is left at the end.
        // The 800-sample ramp is longer than any of them, so it must cross block borders.
        const size_t n = std::min<size_t> ((size_t) (b * 137 % 700 + 1), input.size() - start);
        // Every third block brings the next change. The 6000 samples take 17 blocks, enough for
        // all six: the second master move comes at sample 4154 and its ramp ends at 4954, inside a
        // block.
        if (b % 3 == 0)
        {
            const auto& [id, value] = changes[(size_t) (b / 3) % std::size (changes)];
            plain.parameterChanged (id, value);
            blocks.parameterChanged (id, value);
        }
        for (size_t i = start; i < start + n; ++i)
            expected[i] = plain.processSample (input[i]);
        blocks.processBlock (got.data() + start, (int) n);
        start += n;
    }

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (got[i], expected[i]) << i;
    // The last ramp has finished, so the comparison also covers the samples after it.
    EXPECT_FALSE (blocks.masterSmoothed.isRamping());
}
