// Level meter.
#include "dsp/LevelMeter.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

using ModellingDSP::BrastokDSP::LevelMeter;

namespace
{
void run (LevelMeter& meter, juce::AudioBuffer<float>& buffer, bool separate)
{
    juce::dsp::AudioBlock<float> block (buffer);
    meter.process (juce::dsp::ProcessContextReplacing<float> (block), true, separate);
}

// The processor's configuration: hold on, 1.3 s, 1 ms / 50 ms.
LevelMeter processorMeter()
{
    LevelMeter meter;
    meter.holdMode = true;
    meter.holdSeconds = 1.3f;
    for (auto& d : meter.detectors)
    {
        d.attackMs = 1.0;
        d.releaseMs = 50.0;
    }
    meter.prepare (44100.0f);
    return meter;
}
} // namespace

TEST (LevelMeter, Coefficients)
{
    LevelMeter meter;
    EXPECT_NEAR (meter.detectors[0].attackCoefficient, 0.1035632, 1e-7);
    EXPECT_NEAR (meter.detectors[0].releaseCoefficient, 0.9997733, 1e-7);
    const auto p = processorMeter();
    EXPECT_NEAR (p.detectors[1].attackCoefficient, 0.9775794, 1e-7);
    EXPECT_NEAR (p.detectors[1].releaseCoefficient, 0.9995466, 1e-7);

    LevelMeter zero;
    zero.detectors[0].attackMs = 0.0;
    zero.prepare (48000.0f);
    EXPECT_EQ (zero.detectors[0].attackMs, 0.0001);
    EXPECT_LT (zero.detectors[0].attackCoefficient, 1e-30);
}

TEST (LevelMeter, HoldThenDecay)
{
    auto meter = processorMeter();
    juce::AudioBuffer<float> one (2, 1);
    one.setSample (0, 0, 1.0f);
    one.setSample (1, 0, 1.0f);
    juce::AudioBuffer<float> silence (2, 1);
    silence.clear();

    // 44100 x 1.3f is 57329.996 in single precision: the peak sample and the next 57328 stay at 1.0.
    run (meter, one, true);
    int heldSamples = 1;
    while (meter.levels[0] == 1.0f && heldSamples < 100000)
    {
        run (meter, silence, true);
        if (meter.levels[0] == 1.0f)
            ++heldSamples;
    }
    EXPECT_EQ (heldSamples, 57329);
    EXPECT_EQ (meter.levels[0], 0.75f);
    EXPECT_EQ (meter.levels[1], 0.75f);

    for (int i = 1; i < 24; ++i)
        run (meter, silence, true);
    EXPECT_LT (meter.levels[0], 0.0011f); // 0.75^24
    EXPECT_GT (meter.levels[0], 0.001f);
    run (meter, silence, true);
    EXPECT_LT (meter.levels[0], 0.001f);
}

TEST (LevelMeter, SidesAndModes)
{
    juce::AudioBuffer<float> opposite (2, 16);
    for (int i = 0; i < 16; ++i)
    {
        opposite.setSample (0, i, 1.0f);
        opposite.setSample (1, i, -1.0f);
    }

    LevelMeter separate, mid;
    EXPECT_NO_ALLOCATION (run (separate, opposite, true));
    run (mid, opposite, false);
    EXPECT_EQ (separate.levels[0], 1.0f);
    EXPECT_EQ (separate.levels[1], 1.0f);
    EXPECT_EQ (mid.levels[0], 0.0f);
    EXPECT_EQ (mid.levels[1], 0.0f);

    // Hold off: a silent block publishes 0 after a loud one.
    juce::AudioBuffer<float> silence (2, 16);
    silence.clear();
    run (separate, silence, true);
    EXPECT_EQ (separate.levels[0], 0.0f);

    // One channel: both sides, also the envelopes.
    auto meter = processorMeter();
    juce::AudioBuffer<float> mono (1, 64);
    for (int i = 0; i < 64; ++i)
        mono.setSample (0, i, -0.5f);
    run (meter, mono, true);
    EXPECT_EQ (meter.levels[0], 0.5f);
    EXPECT_EQ (meter.levels[1], 0.5f);
    EXPECT_GT (meter.envelopeLevels[0], 0.0f);
    EXPECT_EQ (meter.envelopeLevels[0], meter.envelopeLevels[1]);

    // An empty block publishes the held peaks and 0, 0 envelopes.
    juce::AudioBuffer<float> empty (2, 0);
    run (meter, empty, true);
    EXPECT_EQ (meter.levels[0], 0.5f);
    EXPECT_EQ (meter.envelopeLevels[0], 0.0f);
    EXPECT_EQ (meter.envelopeLevels[1], 0.0f);
}

TEST (LevelMeter, EnvelopeFollowsWithAttackAndRelease)
{
    auto meter = processorMeter();
    juce::AudioBuffer<float> loud (2, 441); // 10 ms
    for (int i = 0; i < 441; ++i)
    {
        loud.setSample (0, i, 1.0f);
        loud.setSample (1, i, 0.25f);
    }
    run (meter, loud, true);
    EXPECT_NEAR (meter.envelopeLevels[0], 1.0 - std::pow (0.9775794, 441.0), 1e-4);
    EXPECT_NEAR (meter.envelopeLevels[1], 0.25 * (1.0 - std::pow (0.9775794, 441.0)), 1e-4);
}
