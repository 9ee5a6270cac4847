#pragma once

#include <random>
#include <vector>

namespace vandrel::test
{
// Uniform noise in [-level, level] from a fixed seed.
std::vector<float> uniformNoise (int numSamples, unsigned seed, float level = 1.0f);

// The outputs of a single-sample processor for every input sample, in order.
template <typename Processor>
std::vector<float> processEachSample (Processor& processor, const std::vector<float>& input)
{
    std::vector<float> output;
    output.reserve (input.size());
    for (float x : input)
        output.push_back (processor.processSample (x));
    return output;
}
} // namespace vandrel::test
