// Real-time factors (seconds of audio per CPU second) of the reverbs and the chorus at 48 kHz, stereo,
// next to a 1024-tap direct-form FIR run in the same binary as the baseline.
#include "dsp/Chorus.h"
#include "dsp/PairRuns.h"
#include "dsp/ReverbTank.h"
#include "dsp/ShimmerReverb.h"
#include "dsp/SpringReverb.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// Each pass of every benchmark below handles exactly this many frames; setRealTimeFactor
// multiplies by it, so a benchmark with another block length would report a wrong factor.
constexpr int blockSize = 256;
constexpr double rate = 48000.0;

// The fixed seed gives every benchmark the same noise on each run. One generator fills the
// channels in turn, so left and right carry different samples.
void fillNoise (juce::AudioBuffer<float>& b)
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, dist (rng));
}

// Call this after the timing loop, when the iteration count is final. kIsRate divides the seconds
// of audio by the measured time: 9375 iterations are 9375 * 256 / 48000 = 50 s of audio, so 2 s of
// CPU time gives a factor of 25.
void setRealTimeFactor (benchmark::State& state)
{
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                benchmark::Counter::kIsRate);
}

void BM_BaselineFir1024 (benchmark::State& state)
{
    // Equal taps that sum to one make a moving average, so the output can't exceed the range of
    // the noise.
    std::vector<float> taps (1024, 1.0f / 1024.0f);
    // Twice the filter length per channel: each sample is stored at two places 1024 apart, so the
    // latest 1024 always lie in one unbroken run and the inner loop needs no wrap test.
    std::vector<std::vector<float>> history (2, std::vector<float> (2048, 0.0f));
    int position = 0;
    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block);
    // Processing overwrites block, so this untouched copy supplies the input of each pass. The
    // copying is inside the timed loop, here and in the other benchmarks alike.
    const auto source = block;
    for (auto _ : state)
    {
        // Fresh input every block: feeding back the output would drift into denormals.
        block.makeCopyOf (source, true);
        for (int i = 0; i < blockSize; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                auto& h = history[(size_t) c];
                h[(size_t) position] = h[(size_t) position + 1024] = block.getSample (c, i);
                // Points at the newest sample, so x[-k] is the one k frames earlier. At position 0
                // the reads run from index 1024 down to 1, at position 1023 from 2047 down to
                // 1024, within the 2048 entries either way.
                const float* x = h.data() + position + 1024;
                float acc = 0.0f;
                for (int k = 0; k < 1024; ++k)
                    acc += taps[(size_t) k] * x[-k];
                block.setSample (c, i, acc);
            }
            // Moves once per frame, after both channels, because they share the write position.
            if (++position >= 1024)
                position = 0;
        }
        // Makes the result count as used, so that the compiler can't drop the work being timed.
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealTimeFactor (state);
}

void BM_ReverbTankStereo (benchmark::State& state)
{
    auto tank = std::make_unique<ReverbTank>();
    tank->sampleRate = (float) rate;
    tank->updateBlocks();
    tank->decay = 0.45f;
    tank->setSize (60.0f);
    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block);
    const auto source = block;
    for (auto _ : state)
    {
        // Fresh input every block: feeding back the output would drift into denormals.
        block.makeCopyOf (source, true);
        float* l = block.getWritePointer (0);
        float* r = block.getWritePointer (1);
        // One call takes a whole stereo frame: the left sample goes in by value and is replaced by
        // the result, the right one is passed by address.
        for (int i = 0; i < blockSize; ++i)
            l[i] = tank->processSample (l[i], r + i);
        benchmark::DoNotOptimize (l);
    }
    setRealTimeFactor (state);
}

void BM_SpringReverbStereo (benchmark::State& state)
{
    auto spring = std::make_unique<SpringReverb> (std::array<float, 15> { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 473.98f, 0.06f, 1.0f,
                                                                        1.0f, 1.0f, 0.5f, 0.6f, 62.21f, 40.0f, 40.0f });
    spring->prepare (rate, 2);
    spring->wetGain = 0.5f;
    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block);
    const auto source = block;
    for (auto _ : state)
    {
        // Fresh input every block: feeding back the output would drift into denormals.
        block.makeCopyOf (source, true);
        // The AudioBlock only refers to the buffer's memory, so the spring works in place on
        // block.
        spring->process (juce::dsp::AudioBlock<float> (block));
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealTimeFactor (state);
}

void BM_ShimmerReverbStereo (benchmark::State& state)
{
    // One instance per channel, so the stereo figure includes the cost of two reverbs.
    auto left = std::make_unique<ShimmerReverb>(), right = std::make_unique<ShimmerReverb>();
    left->prepare ((float) rate);
    right->prepare ((float) rate);
    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block);
    const auto source = block;
    for (auto _ : state)
    {
        // Fresh input every block: feeding back the output would drift into denormals.
        block.makeCopyOf (source, true);
        float* l = block.getWritePointer (0);
        float* r = block.getWritePointer (1);
        for (int i = 0; i < blockSize; ++i)
        {
            l[i] = left->processSample (0, l[i]);
            r[i] = right->processSample (1, r[i]);
        }
        benchmark::DoNotOptimize (l);
    }
    setRealTimeFactor (state);
}

void BM_ChorusStereo (benchmark::State& state)
{
    StereoProcessor<Chorus> chorus;
    chorus.prepare ((float) rate);
    // Parameters are set once ahead of the loop, which keeps the cost of changing them out of the
    // figure.
    chorus.setParameter (ChorusParam::rate, 0.8f);
    chorus.setParameter (ChorusParam::voices, 3.0f);
    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block);
    const auto source = block;
    for (auto _ : state)
    {
        // Fresh input every block: feeding back the output would drift into denormals.
        block.makeCopyOf (source, true);
        chorus.process (juce::dsp::AudioBlock<float> (block));
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealTimeFactor (state);
}
} // namespace

// Benchmarks run in the order they are registered, so the baseline's figure prints ahead of those
// compared with it.
BENCHMARK (BM_BaselineFir1024);
BENCHMARK (BM_ReverbTankStereo);
BENCHMARK (BM_SpringReverbStereo);
BENCHMARK (BM_ShimmerReverbStereo);
BENCHMARK (BM_ChorusStereo);
