// The impulse pair's two paths at one host block size: direct-form FIRs against the partitioned engines,
// alternated in one run so that a loaded machine slows both alike. Where "direct_over_engine" is below 1
// the FIRs are faster: FixedIRConvolver::defaultMaxDirectBlock is the largest such block.
// Args: host block size, host rate. Counters: the engines' real-time factor and the FIRs' time over theirs.
#include "dsp/FixedIRConvolver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <random>
#include <vector>

using ModellingDSP::BrastokDSP::FixedIRConvolver;

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// A full-length pair (IR A and IR B of 1,024 taps) of decaying noise.
std::vector<float> makeTable()
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> table (FixedIRConvolver::tableSize, 0.0f);
    for (int i = 0; i < 2048; ++i)
        table[(size_t) i] = dist (rng) * std::exp (-4.0f * (float) (i % 1024) / 1024.0f);
    return table;
}

void BM_ImpulsePairPaths (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const double rate = (double) state.range (1);
    const auto table = makeTable();

    FixedIRConvolver direct (table.data()), engines (table.data());
    direct.maxDirectBlock = (juce::uint32) block;
    engines.maxDirectBlock = 0;
    FixedIRConvolver* paths[] = { &engines, &direct };
    for (auto* conv : paths)
        conv->prepare (rate, { rate, (juce::uint32) block, 2 });

    const int length = (int) rate / 8 / block * block;
    juce::AudioBuffer<float> source (2, length), work (2, length);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            source.setSample (c, i, dist (rng));

    double cpu[2] {};
    for (auto _ : state)
        for (int k = 0; k < 2; ++k)
        {
            work.makeCopyOf (source, true);
            const double t0 = threadCpuSeconds();
            for (int start = 0; start < length; start += block)
            {
                juce::dsp::AudioBlock<float> all (work);
                auto part = all.getSubBlock ((size_t) start, (size_t) block);
                juce::dsp::ProcessContextReplacing<float> context (part);
                paths[k]->processIrA (context);
                paths[k]->process (context);
            }
            cpu[k] += threadCpuSeconds() - t0;
            benchmark::DoNotOptimize (work.getReadPointer (0));
        }
    state.counters["rtf_engine"] = (double) state.iterations() * length / rate / cpu[0];
    state.counters["direct_over_engine"] = cpu[1] / cpu[0];
}
} // namespace

BENCHMARK (BM_ImpulsePairPaths)
    ->ArgsProduct ({ { 4, 8, 16, 32, 64, 128 }, { 48000, 96000 } })
    ->Unit (benchmark::kMillisecond)->Iterations (20);
