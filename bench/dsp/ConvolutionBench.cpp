// Real-time factors (seconds of audio per CPU second) of the convolution stages, each next to a plain
// direct-form FIR of the same length run in the same binary as the baseline. The cabinet stage with a
// 1 s response also runs next to the framework's uniform zero-latency engine (speedup = its time / the
// stage's time, both in this run).
#include "dsp/FixedIRConvolver.h"
#include "dsp/IRConvolver.h"
#include "dsp/PartitionedConvolution.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

// The partitionings of the cabinet stage's engine for cabinet-length responses (200 ms, the cabinet units'
// limit) and long ones (1 and 2 s, the IR loader's), each against the one headSizeFor picks, alternated in
// one run so that a loaded machine slows all alike. Both channels run, as a stereo source makes the stage
// run them. Args: host block size, host rate, response length in ms. Counters: each head's time over the
// chosen one's (below 1 is faster); head 0 is uniform partitions of the block.
void BM_CabinetHeadSizes (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const double rate = (double) state.range (1);
    const int irLength = (int) (0.001 * (double) state.range (2) * rate);
    const auto taps = decayingNoise (irLength, 6);
    const int chosen = IRConvolver::headSizeFor ((juce::uint32) block, irLength);

    // Heads below twice the block are raised to it by the engine: those are left out.
    std::vector<int> heads { chosen, 0 };
    for (int head = 2 * juce::nextPowerOfTwo (block); head <= 16384; head *= 2)
        heads.push_back (head);
    std::vector<std::unique_ptr<vandrel::PartitionedConvolution>> engines;
    for (int head : heads)
    {
        auto& e = engines.emplace_back (std::make_unique<vandrel::PartitionedConvolution>());
        e->prepare (taps.data(), irLength, block, head);
    }

    const int length = (int) rate / 4 / block * block;
    juce::AudioBuffer<float> source (2, length), work (2, length);
    fillNoise (source);
    std::vector<double> cpu (heads.size(), 0.0);
    for (auto _ : state)
        for (size_t k = 0; k < heads.size(); ++k)
        {
            work.makeCopyOf (source, true);
            const double t0 = threadCpuSeconds();
            for (int start = 0; start < length; start += block)
                for (int channel = 0; channel < 2; ++channel)
                {
                    float* x = work.getWritePointer (channel, start);
                    engines[k]->process (channel, x, x, block);
                }
            cpu[k] += threadCpuSeconds() - t0;
            benchmark::DoNotOptimize (work.getReadPointer (0));
        }
    state.counters["chosen_head"] = chosen;
    state.counters["rtf_chosen"] = (double) state.iterations() * length / rate / cpu[0];
    for (size_t k = 1; k < heads.size(); ++k)
        state.counters["head_" + std::to_string (heads[k])] = cpu[k] / cpu[0];
}
} // namespace

BENCHMARK (BM_IRConvolver1sAgainstUniform)
    ->Args ({ 16, 48000 })->Args ({ 64, 48000 })->Args ({ 128, 48000 })->Args ({ 256, 48000 })->Args ({ 512, 48000 })
    ->Args ({ 64, 96000 })->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_CabinetHeadSizes)
    ->ArgsProduct ({ { 16, 32, 64, 128, 256, 512 }, { 44100, 96000 }, { 200 } })
    ->ArgsProduct ({ { 16, 32, 64, 128, 256, 512 }, { 48000 }, { 200, 1000, 2000 } })
    ->Unit (benchmark::kMillisecond)->Iterations (6);
BENCHMARK (BM_FixedIRBaselineFir)->Arg (48000)->Arg (96000);
BENCHMARK (BM_FixedIRConvolver)->Arg (48000)->Arg (96000);
BENCHMARK (BM_IRBaselineFir200ms);
BENCHMARK (BM_IRConvolver200ms)->Arg (blockSize)->Arg (8192);
