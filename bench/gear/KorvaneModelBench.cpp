// Real-time factor (seconds of audio per second of CPU, counter "rtf") of an impulse-pair model of the
// heaviest shape: both 1,024-tap responses and eight tube stages, at 48 kHz in 64-sample stereo blocks, at
// each oversampling choice (1x .. 16x).

#include "gear/impulse_pair/KorvaneModel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

// Built once, on the first call, and kept for the life of the program, so the raw pointer taken
// from it stays valid. The fixed seed gives every run the same taps. The two responses lie end to
// end, the second starting at index 1024, and the last of the 2049 entries stays zero.
const std::array<float, 2049>& decayingNoiseTable()
{
    static const auto table = []
    {
        std::array<float, 2049> t {};
        std::mt19937 rng (28);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int i = 0; i < 1024; ++i)
        {
            t[(size_t) i] = 0.5f * noise (rng) * std::exp (-(float) i / 60.0f);
            t[(size_t) (1024 + i)] = 0.5f * noise (rng) * std::exp (-(float) i / 150.0f);
        }
        return t;
    }();
    return table;
}

constexpr Korvane::BlockConstant constants[] = {
    Korvane::tubeConstant (Korvane::TubeParam::drive, 2.0f),
    Korvane::tubeConstant (Korvane::TubeParam::inputGainB, 1.0f),
    Korvane::tubeConstant (Korvane::TubeParam::inputGainB, 5.14f, 1),
    Korvane::tubeConstant (Korvane::TubeParam::filterPlacement, 2.0f), // fixed filters after the shaper: the most expensive placement
};

void FullShapeEightStages (benchmark::State& state)
{
    Korvane::ModelDescriptor d;
    d.name = "Bench";
    d.shape = Korvane::Shape::full;
    d.impulseTable = decayingNoiseTable().data();
    // Matches the offset at which the table's second response starts.
    d.irALength = 1024;
    d.stageCount = 8;
    d.inputGain = -7.0f;
    d.gainRange = { 0.0f, 23.0f, 0.001f, 0.5158363f };
    d.masterToneAmount = 0.2f;
    d.constants = constants;

    Korvane::ModelRuntime<Korvane::Shape::full> model (d);
    model.prepare (sampleRate, blockSize);
    model.setIntMode ((int) state.range (0));

    std::vector<float> source ((size_t) blockSize), left ((size_t) blockSize), right ((size_t) blockSize);
    for (int i = 0; i < blockSize; ++i)
        source[(size_t) i] = 0.05f * (float) std::sin (2.0 * 3.14159265358979 * 220.0 * i / sampleRate);
    float* channels[] = { left.data(), right.data() };

    // The model overwrites its buffers in place, so both channels are refilled from the source
    // each time; otherwise it would be fed its own output. The two copies are part of the timed
    // work.
    auto runBlock = [&]
    {
        std::copy (source.begin(), source.end(), left.begin());
        std::copy (source.begin(), source.end(), right.begin());
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) blockSize);
        model.process (juce::dsp::ProcessContextReplacing<float> (block));
    };

    // 2000 blocks of 64 samples are about 2.7 s of audio, played before timing starts.
    for (int i = 0; i < 2000; ++i) // past the factor change
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (left.data());
    }

    // The rate flag divides the audio seconds played by the CPU time spent: 750 iterations make 1
    // s of audio, so 0.02 s of CPU would give 50.
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                benchmark::Counter::kIsRate);
    // Choice 0 gives 1 and choice 4 gives 16.
    state.counters["factor"] = (double) (1 << state.range (0));
}
BENCHMARK (FullShapeEightStages)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
} // namespace
