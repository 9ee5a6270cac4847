// The noise helpers, compiled with the library's optimisation: every test builds its inputs here.
#include "tests/support/GearUnitRig.h"
#include "tests/support/TestSignals.h"

#include <cmath>
#include <random>

namespace vandrel::test
{
std::vector<float> uniformNoise (int numSamples, unsigned seed, float level)
{
    // The values of libstdc++'s std::uniform_real_distribution<float> (-level, level) on this generator,
    // which the tests' expected outputs were made with, without the two long-double logarithms it takes
    // per sample.
    std::mt19937 rng (seed);
    const float width = level - -level;
    std::vector<float> samples ((size_t) numSamples);
    for (auto& x : samples)
    {
        auto unit = (float) rng() / 4294967296.0f;
        if (unit >= 1.0f)
            unit = std::nextafter (1.0f, 0.0f);
        x = unit * width + -level;
    }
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
