// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the Tulvo and Sitvik units as a
// slot plays them, at 48 kHz in 64-sample host blocks, at oversampling choices 0 to 3 (1x to 8x).

#include "gear/amps/heads/Sitvik.h"
#include "gear/amps/heads/Tulvo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

template <typename Unit>
void HeadUnit (benchmark::State& state)
{
    const int choice = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce; // the units' parameter state
    juce::ScopedNoDenormals noDenormals;  // as the processor's audio callback
    Unit unit;
    unit.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });

    // One second of a 110 Hz sine: a whole number of cycles, so it loops without a step.
    std::vector<float> source ((size_t) sampleRate), left ((size_t) blockSize), right ((size_t) blockSize);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.2f * (float) std::sin (2.0 * 3.14159265358979 * 110.0 * (double) i / sampleRate);

    float* channels[2] = { left.data(), right.data() };
    size_t position = 0;

    const auto runBlock = [&]
    {
        std::copy_n (source.begin() + (std::ptrdiff_t) position, blockSize, left.begin());
        std::copy_n (source.begin() + (std::ptrdiff_t) position, blockSize, right.begin());
        position = (position + blockSize) % (source.size() - (source.size() % blockSize));
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) blockSize);
        unit.setOversampling (choice);
        unit.deliverPendingParameterChanges();
        unit.process (juce::dsp::ProcessContextReplacing<float> (block));
    };

    // Past the fade-out, the switch and the fade-in (0.2 s each way).
    for (int i = 0; i < (int) (0.5 * sampleRate) / blockSize; ++i)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                benchmark::Counter::kIsRate);
    state.counters["factor"] = (double) (1 << choice);
}

void Tulvo (benchmark::State& state) { HeadUnit<TulvoProcessor> (state); }
void Sitvik (benchmark::State& state) { HeadUnit<SitvikProcessor> (state); }
BENCHMARK (Tulvo)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Sitvik)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
} // namespace
