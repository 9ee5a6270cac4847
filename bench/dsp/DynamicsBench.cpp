// Per-sample cost of the dynamics and amp-voicing blocks, reported as real-time factors at 48 kHz
// (counter "rtf": seconds of audio per second of CPU, one channel) beside a one-biquad Filter baseline
// measured in the same run.
#include "dsp/CompressorsV2.h"
#include "dsp/PowerAmp.h"
#include "dsp/ToneStack.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// Both prepares the blocks and turns samples into seconds for rtf, so one value must serve both;
// with two different rates the factor would describe another load than the one run.
constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 512;

// The signal is computed from the sample index alone, so every benchmark in the run gets identical
// input and the figures can be compared.
std::vector<float> makeInput()
{
    std::vector<float> input (blockSize);
    // At 48 kHz, 0.0523 radians per sample is about 400 Hz and 0.31 about 2.4 kHz. The amplitudes
    // add up to 0.9 at most, so the input stays inside full scale.
    for (int i = 0; i < blockSize; ++i)
        input[(size_t) i] = 0.7f * std::sin (0.0523f * (float) i) + 0.2f * std::sin (0.31f * (float) i);
    return input;
}

// Block needs only a processSample that takes and returns a sample. The caller sets and prepares
// it first; nothing resets it here, so its state carries over from one iteration to the next.
template <typename Block>
void run (benchmark::State& state, Block& block)
{
    // Input and output are set up ahead of the timed loop, which keeps the sines and the
    // allocation out of the result.
    const auto input = makeInput();
    std::vector<float> output (blockSize);

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            output[(size_t) i] = block.processSample (input[(size_t) i]);
        // Nothing reads the output, so without these two calls the compiler could drop the stores
        // and the work behind them.
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    // 1000 iterations make 512000 samples, or about 10.67 s of audio; kIsRate divides that by the
    // elapsed CPU time, so 0.1 s of CPU gives an rtf near 107.
    const auto samples = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) samples);
    state.counters["rtf"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

static void BM_BaselineFilter (benchmark::State& state)
{
    Filter filter;
    filter.setParameter (FilterParam::type, 0.0f);
    filter.setParameter (FilterParam::frequency, 2000.0f);
    filter.prepare (sampleRate);
    run (state, filter);
}
BENCHMARK (BM_BaselineFilter);

static void BM_AnalogCompressorV2 (benchmark::State& state)
{
    AnalogCompressorV2 comp;
    comp.setParameter (CompressorV2Param::threshold, -24.0f);
    comp.setParameter (CompressorV2Param::ratio, 6.0f);
    comp.setParameter (CompressorV2Param::mode, (float) state.range (0));
    comp.setParameter (CompressorV2Param::secondStageOn, 1.0f);  // second stage
    comp.setParameter (CompressorV2Param::adaptiveBlendOn, 1.0f);  // adaptive blend
    comp.setParameter (CompressorV2Param::programReleaseOn, 1.0f);  // program release
    comp.setParameter (CompressorV2Param::programLowDb, -30.0f);
    comp.setParameter (CompressorV2Param::programHighDb, -6.0f);
    comp.setParameter (CompressorV2Param::sideChain, 24.0f);  // side-chain filter
    comp.prepare (sampleRate);
    run (state, comp);
}
// Each Arg becomes a separate run, read back through state.range (0) as the mode.
BENCHMARK (BM_AnalogCompressorV2)->Arg (0)->Arg (1)->Arg (2);

static void BM_PowerAmp (benchmark::State& state)
{
    PowerAmp amp;
    amp.setParameter (PowerAmpParam::model, (float) state.range (0)); // 0 rational, 1 arctangent
    amp.setParameter (PowerAmpParam::presenceDepthMode, 1.0f);
    amp.setParameter (PowerAmpParam::presence, 1.5f);
    amp.setParameter (PowerAmpParam::shelfUse, 2.0f);
    amp.setParameter (PowerAmpParam::master, 0.8f);
    amp.prepare (sampleRate);
    run (state, amp);
}
BENCHMARK (BM_PowerAmp)->Arg (0)->Arg (1);

static void BM_PowerAmpSingle (benchmark::State& state)
{
    PowerAmpSingle amp;
    amp.prepare (sampleRate);
    amp.setParameter (PowerAmpSingleParam::master, 0.7f);
    run (state, amp);
}
BENCHMARK (BM_PowerAmpSingle);

static void BM_ToneStack (benchmark::State& state)
{
    ToneStack stack;
    stack.setParameter (ToneStackParam::kind, (float) state.range (0)); // 0 passive, 1 tilt
    stack.setParameter (ToneStackParam::mid, 0.7f);
    stack.prepare (sampleRate);
    run (state, stack);
}
BENCHMARK (BM_ToneStack)->Arg (0)->Arg (1);
