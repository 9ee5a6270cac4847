// The drum gate: knob laws, the transient test at the default threshold, linear releases that stop at 0,
// and gate-key listen.

#include "gear/mixing/DetectorBlockSteps.h"
#include "gear/mixing/DrumGate.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vandrel::test;

namespace
{
// Holds no unit: each test builds its own DrumGateProcessor, so no envelope or filter state passes
// from one test to the next.
struct DrumGate : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// A 2 kHz tone of `length` samples starting at `start`, decaying with `decayMs` (0: steady).
void addTone (juce::AudioBuffer<float>& buffer, int start, int length, float amplitude, double rate, float decayMs = 0.0f)
{
    // Stops at the end of the buffer, so a tone may be asked to run past it. Samples are added to
    // what is there, so callers clear the buffer first.
    for (int i = 0; i < length && start + i < buffer.getNumSamples(); ++i)
    {
        // `decayMs` is the time to fall to 1/e: 60 ms at 44.1 kHz is 2646 samples. The phase
        // counts from the tone's own start, so each tone begins at zero.
        const float envelope = decayMs > 0.0f ? std::exp (-(float) i / (decayMs * 0.001f * (float) rate)) : 1.0f;
        const float v = amplitude * envelope * std::sin (juce::MathConstants<float>::twoPi * 2000.0f * (float) i / (float) rate);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.addSample (ch, start + i, v);
    }
}
} // namespace

TEST_F (DrumGate, KnobLaws)
{
    struct Case
    {
        const char* id;
        float value;
        // std::function gives the differing lambdas of the table one common type.
        std::function<double (const DrumGateChannel&)> probe;
        double expected;
    };
    const double fs = 44100.0;
    // The "transient" rows fit 0.1 + 0.4 x knob, and the "bleedshape" rows fit 1 / (0.5 + knob /
    // 100). A time knob at 0 acts as 0.0001 ms, which keeps the divisions finite. A threshold of
    // -100 dB must be exactly 0, not the 0.00001 that the decibel formula gives.
    const Case cases[] = {
        { "transient", 0.0f, [] (const auto& c) { return c.transientRatio; }, 0.1 },
        { "transient", 5.0f, [] (const auto& c) { return c.transientRatio; }, 2.1 },
        { "transient", 10.0f, [] (const auto& c) { return c.transientRatio; }, 4.1 },
        { "bleedshape", 0.0f, [] (const auto& c) { return c.bleedShape; }, 2.0 },
        { "bleedshape", 50.0f, [] (const auto& c) { return c.bleedShape; }, 1.0 },
        { "bleedshape", 100.0f, [] (const auto& c) { return c.bleedShape; }, 2.0 / 3.0 },
        { "gateattack", 0.0f, [] (const auto& c) { return c.gate.attackCoefficient; }, std::exp (-1.0 / (0.0001 / 1000.0 * fs)) },
        { "gateattack", 0.0f, [] (const auto& c) { return c.bleed.attackCoefficient; }, std::exp (-1.0 / (0.0001 / 1000.0 * fs)) },
        { "gaterelease", 0.0f, [] (const auto& c) { return c.gate.releaseMs; }, 0.0001 },
        { "gaterelease", 100.0f, [] (const auto& c) { return c.gate.linearStep; }, 1.0 / (0.1 * fs) },
        { "bleedmix", -6.0f, [] (const auto& c) { return c.bleedGain; }, std::pow (10.0, -6.0 / 20.0) },
        { "threshold", -100.0f, [] (const auto& c) { return c.threshold; }, 0.0 },
        { "detectorlp", 2.0f, [] (const auto& c) { return c.detector.q; }, 2.0 },
        { "detectorhp", 500.0f, [] (const auto& c) { return c.detector.frequency; }, 500.0 },
    };
    for (const auto& c : cases)
    {
        // A fresh unit for each row, so all the other knobs stand at their defaults.
        DrumGateProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (fs, 512);
        rig.set (c.id, c.value);
        unit.deliverPendingParameterChanges();
        // Both channels must take the knob. The absolute part of the tolerance serves rows that
        // expect 0, the relative part allows for knob values being floats.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (c.probe (unit.getChannel (ch)), c.expected, 1e-9 + 1e-6 * std::abs (c.expected)) << c.id << " " << c.value;
    }

    DrumGateProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (fs, 512);
    rig.set ("level", 6.0f);
    unit.deliverPendingParameterChanges();
    // No block has played since the change, so the level ramp still has its full length, about 20
    // ms.
    EXPECT_EQ (unit.getChannel (0).level.getRemainingSteps(), 881);
}

// At the default threshold only the transient test decides: a steady tone closes the gate once the slow
// envelope has caught up; a pluck after silence opens it.
TEST_F (DrumGate, SteadyToneStaysClosedAndAPluckOpens)
{
    const double fs = 44100.0;
    DrumGateProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (fs, 512);
    // The detector's high-pass lies below the 2 kHz tones, so they reach the transient test.
    rig.set ("detectorhp", 1000.0f);
    rig.set ("gaterelease", 5.0f);

    juce::AudioBuffer<float> audio (2, 88200);
    audio.clear();
    addTone (audio, 0, 44100, 0.5f, fs);           // one second of a steady tone
    // The tone ends at 44100 and 22050 samples of silence follow, which puts the pluck at 66150.
    addTone (audio, 66150, 22050, 0.8f, fs, 60.0f); // a pluck after half a second of silence
    auto out = audio;
    rig.runInBlocks (out, { 512 });

    // The first half second is left out because the gate may open on the tone's onset. The limit
    // is about 54 dB below the tone's peak of 0.5.
    EXPECT_LT (out.getMagnitude (0, 22050, 22050), 1e-3f) << "the steady tone's second half";
    // Over those 441 samples the pluck decays only from 0.8 to about 0.68, so a peak under 0.5
    // would mean the gate opened too late or not far enough.
    EXPECT_GT (out.getMagnitude (0, 66150, 441), 0.5f) << "the pluck's first 10 ms";
}

// A linear release that would step past 0 stops at 0 (gate and bleed followers): the output never turns
// over or grows past the input.
TEST_F (DrumGate, LinearReleasesStopAtZero)
{
    const double fs = 44100.0;
    for (bool bleed : { false, true })
    {
        DrumGateProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (fs, 64);
        rig.set ("gatelin", 1.0f);
        // The shortest release makes the largest step: 1 / (0.0001 / 1000 x 44100) is about 227
        // per sample. From a state of 1, one step without the stop would land near -226.
        rig.set ("gaterelease", 0.0f);
        rig.set ("detectorhp", 1000.0f);
        if (bleed)
        {
            rig.set ("bleed", 1.0f);
            rig.set ("bleedlin", 1.0f);
            rig.set ("bleedrelease", 0.0f);
        }
        juce::AudioBuffer<float> audio (2, 8192);
        audio.clear();
        // Each tone ends 900 or 1000 samples before the next begins, so the gate gets several
        // separate releases.
        for (int start : { 100, 3000, 6000 })
            addTone (audio, start, 2000, 0.8f, fs, 20.0f);
        auto out = audio;
        for (int block = 0; block < 8192 / 64; ++block)
        {
            // Played block by block so that the follower states can be read between blocks.
            rig.run (out, block * 64, 64);
            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_GE (unit.getChannel (ch).gate.state, 0.0) << bleed << " " << block;
                ASSERT_GE (unit.getChannel (ch).bleed.state, 0.0) << bleed << " " << block;
            }
        }
        // The states are seen only at block ends. This check covers the samples in between, where
        // a gain far below 0 would make the output larger than the input.
        for (int i = 0; i < 8192; ++i)
            ASSERT_LE (std::abs (out.getSample (0, i)), std::abs (audio.getSample (0, i)) + 1e-6f) << bleed << " " << i;
    }
}

// Gate-key listen plays the band-passed key, zeroed below the threshold, on each channel without mix or level.
TEST_F (DrumGate, GateKeyListenPlaysTheBandPassedKey)
{
    const double fs = 48000.0;
    DrumGateProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (fs, 512);
    rig.set ("detectorhp", 800.0f);
    rig.set ("threshold", -20.0f);
    // Mix and level are moved away from neutral so that either one reaching the listen output
    // would show.
    rig.set ("mix", 50.0f);
    rig.set ("level", -12.0f);
    rig.set ("gatekey", 1.0f);
    unit.deliverPendingParameterChanges();

    // A copy, taken once the knobs are delivered and before any audio: it has the right
    // coefficients and the same starting state as the unit's filter, and running it leaves the
    // unit alone.
    auto band = unit.getChannel (0).detector;
    const double threshold = std::pow (10.0f, -20.0f / 20.0f);
    auto audio = noiseBuffer (2, 2048, 0.8f, 5);
    const auto other = noiseBuffer (1, 2048, 0.8f, 6);
    // Different noise on channel 1 makes the mean differ from both channels, so a key taken from
    // one channel alone would fail.
    audio.copyFrom (1, 0, other, 0, 0, 2048);
    auto out = audio;
    rig.run (out);

    int zeroed = 0;
    for (int i = 0; i < 2048; ++i)
    {
        const float k = (audio.getSample (0, i) + audio.getSample (1, i)) * 0.5f;
        // The filter runs on every sample, including those that come out as 0, or its state would
        // drift from the unit's. The threshold of 0.1 is compared with the filtered value, not
        // with the raw key.
        const double y = band.processSample (k);
        const auto expected = (float) (std::abs (y) >= threshold ? y : 0.0);
        zeroed += expected == 0.0f ? 1 : 0;
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_FLOAT_EQ (out.getSample (ch, i), expected) << ch << " " << i;
    }
    // Makes sure the threshold really silenced part of the key, so the match above covers both
    // outcomes.
    EXPECT_GT (zeroed, 100);
}
