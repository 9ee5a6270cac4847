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
    const auto noise = uniformNoise (length, seed, peak);
    juce::AudioBuffer<float> buffer (numChannels, length);
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.copyFrom (ch, 0, noise.data(), length);
    return buffer;
}
} // namespace vandrel::test
