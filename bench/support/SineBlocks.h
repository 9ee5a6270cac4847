#pragma once

#include "dsp/JuceIncludes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vandrel::bench
{
// One second of a 110 Hz sine (a whole number of cycles, so it loops without a step), handed out as stereo
// blocks of a fixed length for a real-time-factor benchmark.
class SineBlocks
{
public:
    SineBlocks (double rate, int blockLength)
        : sampleRate (rate), blockSize (blockLength), source ((size_t) rate), left ((size_t) blockLength), right ((size_t) blockLength)
    {
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = 0.2f * (float) std::sin (2.0 * 3.14159265358979 * 110.0 * (double) i / sampleRate);
    }

    // Fills the next block and hands it to process (a juce::dsp::AudioBlock<float>&).
    template <typename Process>
    void next (Process&& process)
    {
        std::copy_n (source.begin() + (std::ptrdiff_t) position, blockSize, left.begin());
        std::copy_n (source.begin() + (std::ptrdiff_t) position, blockSize, right.begin());
        position = (position + (size_t) blockSize) % (source.size() - (source.size() % (size_t) blockSize));
        float* channels[2] = { left.data(), right.data() };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) blockSize);
        process (block);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    // Half a second of blocks: past an oversampling switch's fade-out, switch and fade-in (0.2 s each way).
    template <typename Process>
    void settle (Process&& process)
    {
        for (int i = 0; i < (int) (0.5 * sampleRate) / blockSize; ++i)
            next (process);
    }

    // The counters of a run at the oversampling choice: "rtf" (seconds of audio per second of CPU), "factor".
    void report (benchmark::State& state, int choice) const
    {
        state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                    benchmark::Counter::kIsRate);
        state.counters["factor"] = (double) (1 << choice);
    }

private:
    double sampleRate;
    int blockSize;
    std::vector<float> source, left, right;
    size_t position = 0;
};
} // namespace vandrel::bench
