// The impulse pair's partitioned engines against the same responses as direct-form FIRs (the kernel of
// dsp/simd/FirKernel.h, which played the pair at small blocks before), and the engines' uniform partitions
// against a head with a tail of longer ones; each pair of contenders alternated in one run so that a loaded
// machine slows both alike.
#include "dsp/simd/FirKernel.h"
#include "dsp/simd/SimdPath.h"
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

// Both responses at the host rate's length as direct-form FIRs, per channel, in blocks of up to maxBlock.
struct DirectPair
{
    std::vector<float> taps[2];     // oldest first
    std::vector<float> history[2][2]; // per response and channel: taps - 1 past samples, then a block's tiles
    std::vector<float> out;
    vandrel::simd::SimdPath path = vandrel::simd::activePath();

    DirectPair (const std::vector<float>& table, double rate, int maxBlock)
    {
        for (int r = 0; r < 2; ++r)
        {
            juce::AudioBuffer<float> raw (1, 1024);
            raw.copyFrom (0, 0, table.data() + 1024 * r, 1024);
            const auto h = FixedIRConvolver::resampleImpulse (raw, (float) rate);
            for (int k = h.getNumSamples(); --k >= 0;)
                taps[r].push_back (h.getSample (0, k));
            for (auto& x : history[r])
                x.assign (taps[r].size() - 1 + (size_t) vandrel::fir::paddedFrames (maxBlock), 0.0f);
        }
        out.assign ((size_t) vandrel::fir::paddedFrames (maxBlock), 0.0f);
    }

    void process (juce::dsp::AudioBlock<float> block)
    {
        const int n = (int) block.getNumSamples();
        for (int r = 0; r < 2; ++r)
        {
            const auto past = (long) taps[r].size() - 1;
            for (size_t c = 0; c < 2; ++c)
            {
                auto& h = history[r][c];
                float* x = block.getChannelPointer (c);
                std::copy (x, x + n, h.begin() + past);
                vandrel::fir::run (path, taps[r].data(), (int) taps[r].size(), 0.0f, h.data(), out.data(), vandrel::fir::paddedFrames (n));
                std::copy (out.begin(), out.begin() + n, x);
                std::copy (h.begin() + n, h.begin() + n + past, h.begin());
            }
        }
    }
};

// Args: host block size, host rate. Counters: the pair's real-time factor and the FIRs' time over its.
void BM_ImpulsePairAgainstFirs (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const double rate = (double) state.range (1);
    const auto table = makeTable();

    FixedIRConvolver pair (table.data());
    pair.prepare (rate, { rate, (juce::uint32) block, 2 });
    DirectPair firs (table, rate, block);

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
                if (k == 0)
                {
                    juce::dsp::ProcessContextReplacing<float> context (part);
                    pair.processIrA (context);
                    pair.process (context);
                }
                else
                {
                    firs.process (part);
                }
            }
            cpu[k] += threadCpuSeconds() - t0;
            benchmark::DoNotOptimize (work.getReadPointer (0));
        }
    state.counters["rtf_pair"] = (double) state.iterations() * length / rate / cpu[0];
    state.counters["firs_over_pair"] = cpu[1] / cpu[0];
}
} // namespace

BENCHMARK (BM_ImpulsePairAgainstFirs)
    ->ArgsProduct ({ { 4, 8, 16, 32, 64, 128 }, { 48000, 96000 } })
    ->Unit (benchmark::kMillisecond)->Iterations (20);

namespace
{
// One response of the pair's lengths (1,024 taps at 48 kHz, 2,229 at 96 kHz) through uniform partitions and
// through a head with a tail of longer partitions, alternated. Args: block, rate, tail partition.
// Counter: tail_over_uniform (below 1: the tail is faster).
void BM_ImpulsePairTail (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const double rate = (double) state.range (1);
    const int tail = (int) state.range (2);
    const int length = rate > 50000.0 ? 2229 : 1024;
    const auto table = makeTable();
    vandrel::PartitionedConvolution engines[2];
    engines[0].prepare (table.data(), length, block);
    engines[1].prepare (table.data(), length, block, tail);

    const int samples = (int) rate / 8 / block * block;
    std::vector<float> source ((size_t) samples), work ((size_t) samples);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (auto& x : source)
        x = dist (rng);

    double cpu[2] {};
    for (auto _ : state)
        for (int k = 0; k < 2; ++k)
        {
            work = source;
            const double t0 = threadCpuSeconds();
            for (int start = 0; start < samples; start += block)
                for (int c = 0; c < 2; ++c)
                    engines[k].process (c, work.data() + start, work.data() + start, block);
            cpu[k] += threadCpuSeconds() - t0;
            benchmark::DoNotOptimize (work.data());
        }
    state.counters["tail_over_uniform"] = cpu[1] / cpu[0];
    state.counters["tail_partition"] = engines[1].getTailPartition();
}
} // namespace

BENCHMARK (BM_ImpulsePairTail)
    ->ArgsProduct ({ { 4, 8, 16, 32, 64 }, { 48000, 96000 }, { 128, 256, 512 } })
    ->Unit (benchmark::kMillisecond)->Iterations (20);
