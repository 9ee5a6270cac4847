/*
 * Plays the tremolo, chorus and Pruksor pedals through a rig and checks both their block
 * parameters and the sound that comes out. Law tables change one knob on a fresh unit and read the
 * result without playing audio, so a gliding value shows its start there, or its target where a
 * ramp is probed. The played tests prepare a rig, set knobs, run some blocks so that glides
 * finish, and only then measure. Since the rig processes buffers in place, the input is refilled
 * or copied wherever it is needed again.
 */
#include "gear/effects/StompPedals.h"
#include "tests/gear/effects/UnitLaws.h"

#include <cmath>
#include <map>

using ChorusParam = ModellingDSP::BrastokDSP::ChorusParam;
using CompressorParam = ModellingDSP::BrastokDSP::CompressorParam;
using TremoloParam = ModellingDSP::BrastokDSP::TremoloParam;

using namespace vandrel::test;
using Effects::ChorusProcessor;
using Effects::PruksorProcessor;
using Effects::TremoloProcessor;

namespace
{
struct StompPedals : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// `seconds` of a constant 1 through the unit in 512-sample blocks: the tremolo's gain, sample by sample.
std::vector<float> gainTrack (GearUnitRig& rig, double seconds)
{
    std::vector<float> gains;
    juce::AudioBuffer<float> buffer (2, 512);
    // The block count is rounded down: 3 s at 48 kHz gives 281 blocks, or 143,872 samples.
    for (int n = 0; n < (int) (seconds * rig.rate / 512); ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 512);
        rig.run (buffer);
        gains.insert (gains.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    return gains;
}
} // namespace

// The measured rate of a full-depth triangle at "rate" 0, 5 and 10 (and the block's rate target); its gain
// touches 0 once a cycle.
TEST_F (StompPedals, TremoloRateAndDepthAsPlayed)
{
    struct Case { float knob, hz, tolerance; };
    for (const auto c : { Case { 0.0f, 2.62f, 0.01f }, Case { 5.0f, 4.29f, 0.01f }, Case { 10.0f, 12.98f, 0.02f } })
    {
        auto unit = makeUnit<TremoloProcessor> ("TremoloSpemvak");
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 512);
        rig.set ("depth", 10.0f);
        rig.set ("wave", 0.0f);
        rig.set ("rate", c.knob);
        // This result is dropped on purpose: 4 blocks, about 43 ms, let the knob changes settle so
        // that they add no false dips.
        gainTrack (rig, 0.05);
        const auto gains = gainTrack (rig, 3.0);

        std::vector<size_t> dips;
        // Strict on the left and loose on the right, so a flat bottom counts once: in 0.2, 0.1,
        // 0.1, 0.2 only the first 0.1 is taken.
        for (size_t i = 1; i + 1 < gains.size(); ++i)
            if (gains[i] < gains[i - 1] && gains[i] <= gains[i + 1])
                dips.push_back (i);
        // Must stop the test, because the period below divides by the number of gaps between dips.
        ASSERT_GE (dips.size(), 3u) << c.knob;
        // Averaging from the first dip to the last spreads the one-sample error of each end over
        // all the cycles between.
        const double period = (double) (dips.back() - dips.front()) / (double) (dips.size() - 1) / 48000.0;
        EXPECT_NEAR (1.0 / period, c.hz, c.tolerance) << "\"rate\" " << c.knob;
        // At 12.98 Hz a triangle between 0 and 1 moves about 0.00054 per sample, so the sample
        // nearest the bottom stays under the limit.
        for (size_t d : dips)
            EXPECT_LT (gains[d], 1e-3f) << "\"rate\" " << c.knob;
        EXPECT_NEAR (unit->getBlock (0).getParameter (TremoloParam::rate), c.hz, 1e-3f * c.hz);
    }
}

// "depth" 0 passes the signal unchanged at any rate and wave.
TEST_F (StompPedals, TremoloAtZeroDepthIsAnIdentity)
{
    for (float wave : { 0.0f, 5.0f, 10.0f })
    {
        auto unit = makeUnit<TremoloProcessor> ("TremoloSpemvak");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("depth", 0.0f);
        rig.set ("wave", wave);
        rig.set ("rate", 10.0f);
        rig.playNoise (2);
        for (int block = 0; block < 20; ++block)
        {
            const auto input = noiseBuffer (2, 512, 0.5f, (unsigned) block + 10);
            auto out = input;
            rig.run (out);
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (out.getSample (1, i), input.getSample (1, i)) << "wave " << wave << " block " << block;
        }
    }
}

// The table reads block 1 before any audio has run. The rate glides, so it needs the second loop,
// which plays noise first and reads block 0.
TEST_F (StompPedals, ChorusLaws)
{
    using Probe = std::function<float (const ChorusProcessor&)>;
    // The index is captured by value, since the probe outlives the call that makes it.
    const auto block = [] (ChorusParam index) -> Probe { return [index] (const ChorusProcessor& u) { return u.getBlock (1).getParameter (index); }; };
    const UnitLaw<ChorusProcessor> cases[] = {
        { "level", 10.0f, block (ChorusParam::mix), 1.0f, 0.0f, "wet/dry balance" },
        { "level", 0.0f, block (ChorusParam::mix), 0.0f, 0.0f, "wet/dry balance" },
        { "eq", 0.0f, block (ChorusParam::tone), 0.5f, 0.0f, "the tone glides: still at its start" },
        { "depth", 10.0f, block (ChorusParam::feedback), 0.12f, 1e-7f, "feedback is fixed" },
        { "depth", 10.0f, block (ChorusParam::width), 25.0f, 0.0f, "sweep width in samples" },
        { "depth", 10.0f, block (ChorusParam::baseDelay), 14.0f, 1e-5f, "base delay, ms" },
    };
    checkUnitLaws<ChorusProcessor> ("ChorusTrolnor", cases);

    // The rate after its 20 ms glide: 1.8 Hz per knob step.
    for (const auto& [knob, hz] : { std::pair { 0.0f, 0.0f }, std::pair { 5.0f, 9.0f }, std::pair { 10.0f, 18.0f } })
    {
        auto unit = makeUnit<ChorusProcessor> ("ChorusTrolnor");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("rate", knob);
        rig.playNoise (4);
        EXPECT_NEAR (unit->getBlock (0).getParameter (ChorusParam::rate), hz, 1e-5f) << knob;
    }
}

// With "depth" 0 the wet path is a plain 14 ms delay: an impulse comes out at once scaled by the dry gain and
// 617.4 samples later (at 44.1 kHz) scaled by the wet gain. "level" 0 is the dry signal alone.
TEST_F (StompPedals, ChorusWetAndDryGainsAsPlayed)
{
    struct Case { float level, dry, wet; };
    // The squares of each dry and wet pair add up to 1, so the blend keeps equal power; "level" 10
    // still leaves some dry signal.
    for (const auto c : { Case { 0.0f, 1.0f, 0.0f }, Case { 5.0f, 0.7071f, 0.7071f }, Case { 10.0f, 0.3827f, 0.9239f } })
    {
        auto unit = makeUnit<ChorusProcessor> ("ChorusTrolnor");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("depth", 0.0f);
        rig.set ("level", c.level);
        juce::AudioBuffer<float> buffer (2, 2048);
        buffer.clear();
        // Silence runs first so that the "depth" and "level" changes settle without leaving
        // anything in the delay line.
        rig.runInBlocks (buffer, { 512 });
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        rig.runInBlocks (buffer, { 512 });

        EXPECT_NEAR (buffer.getSample (0, 0), c.dry, 1e-4f) << "level " << c.level;
        // The delay of 617.4 samples falls between two samples, so the echo is spread over
        // neighbours and only their sum gives the wet gain. A feedback repeat would come some 617
        // samples later, outside this window.
        float echo = 0.0f;
        for (int i = 600; i < 640; ++i)
            echo += buffer.getSample (0, i);
        EXPECT_NEAR (echo, c.wet, 2e-3f) << "level " << c.level;
        if (c.level == 0.0f)
            EXPECT_EQ (buffer.getMagnitude (0, 1, 2047), 0.0f);
    }
}

// The gains are read as ramp targets, so no audio has to run. The make-up follows 10^(dB / 20): 15
// dB gives 10^0.75, about 5.62.
TEST_F (StompPedals, PruksorLaws)
{
    using Probe = std::function<float (const PruksorProcessor&)>;
    const Probe threshold = [] (const PruksorProcessor& u) { return u.getBlock (0).getParameter (CompressorParam::threshold); };
    const auto ramp = [] (int index) -> Probe { return [index] (const PruksorProcessor& u) { return u.getRamp (index).getTarget(); }; };
    const UnitLaw<PruksorProcessor> cases[] = {
        { "sensitivity", 0.0f, threshold, 0.0f, 0.0f, "threshold, dB" },
        { "sensitivity", 0.0f, ramp (Effects::stomp::makeUp), 1.0f, 0.0f, "no make-up" },
        { "sensitivity", 10.0f, threshold, -27.75f, 1e-5f, "threshold, dB" },
        { "sensitivity", 10.0f, ramp (Effects::stomp::makeUp), std::pow (10.0f, 0.75f), 1e-5f, "+15 dB make-up" },
        { "output", 0.0f, ramp (Effects::stomp::output), 0.0f, 0.0f, "silence" },
        { "output", 5.0f, ramp (Effects::stomp::output), 0.5f, 0.0f, "linear" },
    };
    checkUnitLaws<PruksorProcessor> ("Pruksor", cases);

    // At its defaults: threshold -13.875 dB, make-up 10^0.375, output 1.
    auto unit = makeUnit<PruksorProcessor> ("Pruksor");
    // Read straight after creation, with no knob set: threshold and make-up in dB are half their
    // values at "sensitivity" 10.
    EXPECT_NEAR (threshold (*unit), -13.875f, 1e-5f);
    EXPECT_NEAR (unit->getRamp (Effects::stomp::makeUp).getTarget(), std::pow (10.0f, 0.375f), 1e-5f);
    EXPECT_EQ (unit->getRamp (Effects::stomp::output).getTarget(), 1.0f);
}

// "output" 0 silences the pedal once its glide is over; a low note is pulled down harder than a high one of
// the same level, because the detector hears the bass 24 dB louder.
TEST_F (StompPedals, PruksorSilenceAndBassWeightedDetector)
{
    {
        auto unit = makeUnit<PruksorProcessor> ("Pruksor");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("output", 0.0f);
        rig.playNoise (2);
        EXPECT_EQ (peakOf (rig.playNoise (1)), 0.0f);
    }

    // Both lookups must use the very same float keys as the loop, as operator[] would insert a
    // gain of 0 for a missing one.
    std::map<float, float> gain; // steady-state output / input level per note
    for (float hz : { 60.0f, 2000.0f })
    {
        auto unit = makeUnit<PruksorProcessor> ("Pruksor");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("sensitivity", 10.0f);
        auto note = sineBuffer (44100.0, hz, 44100, 0.1f); // -20 dB
        const auto input = note;
        rig.runInBlocks (note, { 512 });
        // Only the second half second is measured, which keeps the compressor's first reaction out
        // of the ratio.
        gain[hz] = rmsOf (note, 0, 22050, 22050) / rmsOf (input, 0, 22050, 22050);
    }
    // The make-up gain is the same for both notes and cancels out, so the difference comes from
    // the gain reduction.
    EXPECT_LT (decibels (gain[60.0f]), decibels (gain[2000.0f]) - 6.0f);
}
