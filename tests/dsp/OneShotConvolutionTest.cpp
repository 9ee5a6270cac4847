#include "dsp/OneShotConvolution.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
juce::AudioBuffer<float> noise (int length, unsigned seed, float peak = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-peak, peak);
    juce::AudioBuffer<float> b (1, length);
    for (int i = 0; i < length; ++i)
        b.setSample (0, i, dist (rng));
    return b;
}

// The same through a fresh framework engine prepared for the whole buffer and run once, as a one-shot use of
// the framework's convolution does it.
juce::AudioBuffer<float> throughFramework (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& ir, bool normalise)
{
    juce::dsp::Convolution engine (juce::dsp::Convolution::Latency { 0 });
    juce::AudioBuffer<float> copy (ir);
    engine.loadImpulseResponse (std::move (copy), 44100.0, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                normalise ? juce::dsp::Convolution::Normalise::yes : juce::dsp::Convolution::Normalise::no);
    engine.prepare ({ 44100.0, (juce::uint32) input.getNumSamples(), 1 });

    juce::AudioBuffer<float> out (input);
    juce::dsp::AudioBlock<float> block (out);
    engine.process (juce::dsp::ProcessContextReplacing<float> (block));
    return out;
}
} // namespace

TEST (OneShotConvolution, MatchesTheFrameworkEngineRunOnceOverTheBuffer)
{
    struct Case { int length, irLength; bool normalise; };
    for (const auto c : { Case { 1000, 300, true }, Case { 777, 2048, true }, Case { 513, 1, false }, Case { 4096, 4096, false } })
    {
        const auto input = noise (c.length, 1), ir = noise (c.irLength, 2, 0.3f);
        const auto expected = throughFramework (input, ir, c.normalise);

        auto result = input;
        convolveOneShot (result, ir, c.normalise);
        ASSERT_EQ (result.getNumSamples(), c.length);
        for (int i = 0; i < c.length; ++i)
            ASSERT_NEAR (result.getSample (0, i), expected.getSample (0, i), 2e-5f) << c.length << "/" << c.irLength << " at " << i;
    }
}

TEST (OneShotConvolution, EdgeCases)
{
    // A unit impulse normalised as the framework does it scales by 0.125; a silent one is left at gain 1.
    auto target = noise (64, 3);
    const auto original = target;
    juce::AudioBuffer<float> unit (1, 1);
    unit.setSample (0, 0, 1.0f);
    convolveOneShot (target, unit, true);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (target.getSample (0, i), 0.125f * original.getSample (0, i), 1e-7f);

    EXPECT_EQ (convolutionNormalisationFactor (nullptr, 0), 1.0f);

    // An empty response silences; the target keeps its length and ends with one channel.
    juce::AudioBuffer<float> stereo (2, 10);
    stereo.clear();
    stereo.setSample (0, 3, 1.0f);
    convolveOneShot (stereo, juce::AudioBuffer<float> (1, 0), true);
    EXPECT_EQ (stereo.getNumChannels(), 1);
    EXPECT_EQ (stereo.getNumSamples(), 10);
    EXPECT_EQ (stereo.getMagnitude (0, 0, 10), 0.0f);
}
