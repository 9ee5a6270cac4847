// Cost of the console tube channel per channel-sample (both equalisers, two triode halves, DC blocker and
// limiter) beside a plain tanh stage (drive, tanh, make-up) run on the same stereo 64-sample blocks in the
// same iterations; counter "tube_over_tanh" is the ratio.
#include "dsp/TubeChannel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace ModellingDSP::BrastokDSP;

namespace
{
constexpr int blockSize = 64;

void BM_TubeChannelBesideTanh (benchmark::State& state)
{
    // Covers the whole function, so both stages run with the same denormal handling.
    juce::ScopedNoDenormals noDenormals;
    TubeChannel channel;
    for (auto [name, value] : { std::pair { "B1Freq", 26.7f }, { "B1Q", 0.3f }, { "B1Gain", -2.0f }, { "B2Freq", 600.0f },
                                { "B3Freq", 4000.0f }, { "HSFreq", 6409.07f }, { "HSQ", 0.5f }, { "HSGain", -12.0f },
                                { "clippos", 4.0f }, { "clipneg", -3.8f }, { "gain", 12.0f } })
        channel.setParameter (name, value);
    channel.prepare ({ 48000.0, blockSize, 2 });

    juce::AudioBuffer<float> tube (2, blockSize), plain (2, blockSize);
    // 12 dB as a linear gain, 10^0.6 or about 3.98.
    const float drive = std::pow (10.0f, 12.0f / 20.0f);
    // Carried over from block to block, so the sine has no jump at block edges. A step of 0.0144
    // rad at 48 kHz is about 110 Hz.
    double phase = 0.0;

    using Clock = std::chrono::steady_clock;
    Clock::duration tubeTime {}, tanhTime {};
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i, phase += 0.0144)
            for (int ch = 0; ch < 2; ++ch)
                tube.setSample (ch, i, 0.5f * (float) std::sin (phase));
        // Copied before the channel runs, since that overwrites tube in place and the tanh stage
        // must get the same input.
        plain.makeCopyOf (tube, true);

        const auto t0 = Clock::now();
        channel.process (juce::dsp::AudioBlock<float> (tube));
        // Ends the first span and starts the second. Timing both stages in every iteration lets a
        // change in machine speed during the run affect both sides of the ratio.
        const auto t1 = Clock::now();
        for (int ch = 0; ch < 2; ++ch)
        {
            // Dividing by drive keeps quiet samples near unity gain, while a 0.5 peak comes out at
            // about 0.24.
            auto* x = plain.getWritePointer (ch);
            for (int i = 0; i < blockSize; ++i)
                x[i] = std::tanh (drive * x[i]) / drive;
        }
        const auto t2 = Clock::now();

        tubeTime += t1 - t0;
        tanhTime += t2 - t1;
        benchmark::DoNotOptimize (tube.getReadPointer (0));
        benchmark::DoNotOptimize (plain.getReadPointer (0));
    }

    // Divides by channel-samples, 128 per iteration: 12800 ns over 10 iterations is 10 ns.
    const auto perSample = [&] (Clock::duration d)
    { return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (d).count() / ((double) state.iterations() * 2 * blockSize); };
    state.counters["tube_ns_per_sample"] = perSample (tubeTime);
    state.counters["tanh_ns_per_sample"] = perSample (tanhTime);
    // The floor avoids a division by zero if no tanh time was recorded.
    state.counters["tube_over_tanh"] = perSample (tubeTime) / std::max (perSample (tanhTime), 1e-9);
}
} // namespace

// The minimum time goes by the library's own timing of the loop, which also includes filling the
// input.
BENCHMARK (BM_TubeChannelBesideTanh)->MinTime (0.5);
