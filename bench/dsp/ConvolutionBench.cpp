// Real-time factors (seconds of audio per CPU second) of the convolution stages, each next to a plain
// direct-form FIR of the same length run in the same binary as the baseline. The cabinet stage with a
// 1 s response also runs next to the framework's uniform zero-latency engine (speedup = its time / the
// stage's time, both in this run).
#include "dsp/FixedIRConvolver.h"
#include "dsp/IRConvolver.h"
#include "dsp/PartitionedConvolution.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <memory>
#include <string>
#include <vector>

using ModellingDSP::BrastokDSP::FixedIRConvolver;

namespace
{
constexpr int blockSize = 256;

std::vector<float> decayingNoise (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = dist (rng) * std::exp (-4.0f * (float) i / (float) n);
    return v;
}

void fillNoise (juce::AudioBuffer<float>& b)
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, dist (rng));
}

// Direct-form FIR over a circular history, per channel.
struct DirectFir
{
    std::vector<float> taps;
    std::vector<std::vector<float>> history;
    int position = 0;

    DirectFir (std::vector<float> t, int channels) : taps (std::move (t)), history ((size_t) channels, std::vector<float> (taps.size() * 2, 0.0f)) {}

    void process (juce::AudioBuffer<float>& b)
    {
        const int n = (int) taps.size();
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            for (int c = 0; c < b.getNumChannels(); ++c)
            {
                auto& h = history[(size_t) c];
                h[(size_t) position] = h[(size_t) (position + n)] = b.getSample (c, i);
                float acc = 0.0f;
                const float* x = h.data() + position + n; // newest sample, going back
                for (int k = 0; k < n; ++k)
                    acc += taps[(size_t) k] * x[-k];
                b.setSample (c, i, acc);
            }
            if (++position >= n)
                position = 0;
        }
    }
};

void setRealTimeFactor (benchmark::State& state, double sampleRate)
{
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                benchmark::Counter::kIsRate);
}

std::vector<float> makeTable()
{
    auto a = decayingNoise (1024, 2), b = decayingNoise (1024, 3);
    std::vector<float> table (FixedIRConvolver::tableSize);
    std::copy (a.begin(), a.end(), table.begin());
    std::copy (b.begin(), b.end(), table.begin() + 1024);
    table[2048] = 1.0f;
    return table;
}

void BM_FixedIRConvolver (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const auto table = makeTable();
    FixedIRConvolver conv (table.data(), 512);
    conv.prepare (rate, { rate, (juce::uint32) blockSize, 2 });

    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block);
    const auto source = block;
    for (auto _ : state)
    {
        // Fresh input every block: feeding back the output would drift into denormals.
        block.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> audio (block);
        juce::dsp::ProcessContextReplacing<float> context (audio);
        conv.processIrA (context);
        conv.process (context);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealTimeFactor (state, rate);
}

// Baseline: the same two responses (at the host rate's length) as direct-form FIRs.
void BM_FixedIRBaselineFir (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int lengthA = (int) (512.0 * rate / 44100.0), lengthB = (int) (1024.0 * rate / 44100.0);
    DirectFir a (decayingNoise (lengthA, 2), 2), b (decayingNoise (lengthB, 3), 2);

    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block);
    const auto source = block;
    for (auto _ : state)
    {
        // Fresh input every block: feeding back the output would drift into denormals.
        block.makeCopyOf (source, true);
        a.process (block);
        b.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealTimeFactor (state, rate);
}

// Argument: the largest block the host prepares for; the blocks stay blockSize samples. A host that
// prepares for far more than it plays (8,192) must not make each block cost more.
void BM_IRConvolver200ms (benchmark::State& state)
{
    const double rate = 48000.0;
    IRConvolver conv;
    conv.maxLengthMs = 200.0f;
    conv.prepare ({ rate, (juce::uint32) state.range (0), 2 });
    auto taps = decayingNoise (9600, 4);
    juce::AudioBuffer<float> ir (1, 9600);
    ir.copyFrom (0, 0, taps.data(), 9600);
    conv.setImpulseResponse (ir, rate);

    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block);
    const auto source = block;
    for (auto _ : state)
    {
        // Fresh input every block: feeding back the output would drift into denormals.
        block.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> audio (block);
        conv.process (juce::dsp::ProcessContextReplacing<float> (audio));
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealTimeFactor (state, rate);
}

void BM_IRBaselineFir200ms (benchmark::State& state)
{
    const double rate = 48000.0;
    DirectFir fir (decayingNoise (9600, 4), 2);
    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block);
    const auto source = block;
    for (auto _ : state)
    {
        // Fresh input every block: feeding back the output would drift into denormals.
        block.makeCopyOf (source, true);
        fir.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealTimeFactor (state, rate);
}
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// A 1 s stereo response at 48 kHz (and the host rate), 2 s of stereo noise in host blocks, in turn through
// the cabinet stage and through the framework's uniform engine; args: host block size, host rate.
void BM_IRConvolver1sAgainstUniform (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const double rate = (double) state.range (1);
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) block, 2 };
    const int irLength = (int) rate;
    const auto taps = decayingNoise (irLength, 5);

    IRConvolver conv;
    conv.prepare (spec);
    juce::AudioBuffer<float> ir (1, irLength);
    ir.copyFrom (0, 0, taps.data(), irLength);
    conv.setImpulseResponse (ir, rate);

    juce::dsp::Convolution uniform (juce::dsp::Convolution::Latency { 0 });
    juce::AudioBuffer<float> ir2 (1, irLength);
    ir2.copyFrom (0, 0, taps.data(), irLength);
    uniform.loadImpulseResponse (std::move (ir2), rate, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                 juce::dsp::Convolution::Normalise::no);
    uniform.prepare (spec);

    const int length = 2 * (int) rate / block * block;
    juce::AudioBuffer<float> source (2, length), work (2, length);
    fillNoise (source);

    const auto run = [&] (auto&& processBlock) {
        work.makeCopyOf (source, true);
        const double t0 = threadCpuSeconds();
        for (int start = 0; start < length; start += block)
        {
            juce::dsp::AudioBlock<float> all (work);
            auto part = all.getSubBlock ((size_t) start, (size_t) block);
            processBlock (juce::dsp::ProcessContextReplacing<float> (part));
        }
        benchmark::DoNotOptimize (work.getReadPointer (0));
        return threadCpuSeconds() - t0;
    };

    double nowCpu = 0.0, beforeCpu = 0.0;
    for (auto _ : state)
    {
        beforeCpu += run ([&] (const auto& c) { uniform.process (c); });
        nowCpu += run ([&] (const auto& c) { conv.process (c); });
    }
    const double audio = (double) state.iterations() * length / rate;
    state.counters["rtf_now"] = audio / nowCpu;
    state.counters["rtf_uniform"] = audio / beforeCpu;
    state.counters["speedup"] = beforeCpu / nowCpu;
}

// Every partitioning of the cabinet stage's engine with up to three stages after the head (stage blocks of
// powers of two up to 16384) against the one partitioningFor picks, alternated in one run so that a loaded
// machine slows all alike, for cabinet-length responses (200 ms, the cabinet units' limit) and long ones
// (1 and 2 s). Both channels run in step, as a stereo source makes the stage run them. Args: host block size, host
// rate, response length in ms. Counters: the chosen one's real-time factor, the fastest one's time over
// the chosen one's (1: the chosen is the fastest) and how many ran faster than the chosen; the five fastest
// are printed with their times over the chosen one's.
void BM_CabinetPartitionings (benchmark::State& state)
{
    using Partitioning = vandrel::PartitionedConvolution::Partitioning;
    const int block = (int) state.range (0);
    const double rate = (double) state.range (1);
    const int irLength = (int) (0.001 * (double) state.range (2) * rate);
    const auto taps = decayingNoise (irLength, 6);
    const auto chosen = IRConvolver::partitioningFor ((juce::uint32) block, irLength);

    // Stage blocks below twice the head's are raised by the engine, those at or past the end dropped:
    // such partitionings are left out.
    std::vector<int> sizes;
    for (int size = 2 * std::max (8, juce::nextPowerOfTwo (block)); size <= 16384 && size < irLength; size *= 2)
        sizes.push_back (size);
    std::vector<Partitioning> partitionings { chosen, Partitioning {} };
    const int n = (int) sizes.size();
    for (int i = 0; i < n; ++i)
    {
        partitionings.push_back ({ sizes[(size_t) i], 0, 0 });
        for (int j = i + 1; j < n; ++j)
        {
            partitionings.push_back ({ sizes[(size_t) i], sizes[(size_t) j], 0 });
            for (int k = j + 1; k < n; ++k)
                partitionings.push_back ({ sizes[(size_t) i], sizes[(size_t) j], sizes[(size_t) k] });
        }
    }
    std::vector<std::unique_ptr<vandrel::PartitionedConvolution>> engines;
    for (const auto& p : partitionings)
        engines.emplace_back (std::make_unique<vandrel::PartitionedConvolution>())->prepare (taps.data(), irLength, block, p);

    const int length = (int) rate / 4 / block * block;
    juce::AudioBuffer<float> source (2, length), work (2, length);
    fillNoise (source);
    std::vector<double> cpu (engines.size(), 0.0);
    for (auto _ : state)
        for (size_t k = 0; k < engines.size(); ++k)
        {
            work.makeCopyOf (source, true);
            const double t0 = threadCpuSeconds();
            for (int start = 0; start < length; start += block)
            {
                float* l = work.getWritePointer (0, start);
                float* r = work.getWritePointer (1, start);
                engines[k]->processPair (l, r, l, r, block);
            }
            cpu[k] += threadCpuSeconds() - t0;
            benchmark::DoNotOptimize (work.getReadPointer (0));
        }

    std::vector<size_t> order (engines.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return cpu[a] < cpu[b]; });
    state.counters["rtf_chosen"] = (double) state.iterations() * length / rate / cpu[0];
    state.counters["fastest_over_chosen"] = cpu[order[0]] / cpu[0];
    state.counters["faster_than_chosen"] = (double) std::count_if (cpu.begin(), cpu.end(), [&] (double c) { return c < cpu[0]; });
    std::printf ("block %d, %d Hz, %d ms; chosen %d %d %d:", block, (int) rate, (int) state.range (2), chosen[0], chosen[1], chosen[2]);
    for (size_t r = 0; r < std::min<size_t> (5, order.size()); ++r)
    {
        const auto& p = partitionings[order[r]];
        std::printf ("  [%d %d %d] %.3f", p[0], p[1], p[2], cpu[order[r]] / cpu[0]);
    }
    std::printf ("\n");
}
} // namespace

BENCHMARK (BM_IRConvolver1sAgainstUniform)
    ->Args ({ 16, 48000 })->Args ({ 64, 48000 })->Args ({ 128, 48000 })->Args ({ 256, 48000 })->Args ({ 512, 48000 })
    ->Args ({ 64, 96000 })->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_CabinetPartitionings)
    ->ArgsProduct ({ { 16, 32, 64, 128, 256, 512 }, { 48000, 96000 }, { 200 } })
    ->ArgsProduct ({ { 16, 32, 64, 128, 256, 512 }, { 48000 }, { 1000, 2000 } })
    ->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_FixedIRBaselineFir)->Arg (48000)->Arg (96000);
BENCHMARK (BM_FixedIRConvolver)->Arg (48000)->Arg (96000);
BENCHMARK (BM_IRBaselineFir200ms);
BENCHMARK (BM_IRConvolver200ms)->Arg (blockSize)->Arg (8192);

