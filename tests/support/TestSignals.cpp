// The noise helpers, compiled with the library's optimisation: every test builds its inputs here.
#include "tests/support/GearUnitRig.h"
#include "tests/support/TestSignals.h"

#include <random>

namespace vandrel::test
{
std::vector<float> uniformNoise (int numSamples, unsigned seed, float level)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> distribution (-level, level);
    std::vector<float> samples ((size_t) numSamples);
    for (auto& x : samples)
        x = distribution (rng);
    return samples;
}

juce::AudioBuffer<float> noiseBuffer (int numChannels, int length, float peak, unsigned seed)
{
    juce::AudioBuffer<float> buffer (numChannels, length);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-peak, peak);
    for (int i = 0; i < length; ++i)
    {
        const float v = uniform (random);
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, v);
    }
    return buffer;
}
} // namespace vandrel::test
