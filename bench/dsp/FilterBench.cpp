// Cost of the filter blocks: a 10-band filter bank and a Filter during a gain glide (redesigned every
// sample), each against the same filter with a fixed gain. Reported as real-time factors (seconds of
// stereo audio at 48 kHz per second of CPU) and as items (samples) per second.
#include "dsp/Filter.h"
#include "dsp/FilterBank.h"

#include <benchmark/benchmark.h>

using namespace ModellingDSP::BrastokDSP;

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 512;

juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random rng (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, rng.nextFloat() * 0.5f - 0.25f);
    return buffer;
}

void report (benchmark::State& state, double samplesPerIteration)
{
    state.SetItemsProcessed ((int64_t) (state.iterations() * samplesPerIteration));
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * samplesPerIteration / sampleRate,
                                                     benchmark::Counter::kIsRate);
}

void BM_FilterBank10Bands (benchmark::State& state)
{
    juce::Array<float> list;
    float f = 40.0f;
    for (int band = 0; band < 10; ++band, f *= 2.0f)
        list.addArray ({ band == 0 ? 1.0f : (band == 9 ? 0.0f : 6.0f), f, 0.9f, (band % 2 == 0 ? 3.0f : -3.0f), 1.0f });
    FilterBank bank (list);
    bank.prepare (sampleRate);
    auto buffer = makeNoise();
    juce::dsp::AudioBlock<float> block (buffer);

    for (auto _ : state)
    {
        bank.process (block);
        benchmark::ClobberMemory();
    }
    report (state, blockSize);
}

// One stereo pair of peak filters; with glide, the gain moves between 0 and 6 dB all the time, so every
// sample redesigns (the fixed-gain run is the baseline of the same loop).
void runPeakPair (benchmark::State& state, bool glide)
{
    StereoProcessor<Filter> pair;
    for (auto* filter : pair.processors)
    {
        filter->setSmoothGain (glide);
        filter->setParameter (FilterParam::type, 6.0f);
        filter->setParameter (FilterParam::frequency, 1000.0f);
        filter->setParameter (FilterParam::q, 1.0f);
        filter->prepare (sampleRate);
    }
    auto buffer = makeNoise();
    juce::dsp::AudioBlock<float> block (buffer);
    float target = 6.0f;
    int samplesSinceChange = 0;

    for (auto _ : state)
    {
        if (glide && (samplesSinceChange += blockSize) >= 8192) // restart before the 8820-step ramp ends
        {
            target = target > 0.0f ? 0.0f : 6.0f;
            pair.setParameter (FilterParam::gain, target);
            samplesSinceChange = 0;
        }
        else if (glide && ! pair.processors[0]->getGainRamp().isRamping())
            pair.setParameter (FilterParam::gain, target = (target > 0.0f ? 0.0f : 6.0f));

        pair.process (block);
        benchmark::ClobberMemory();
    }
    report (state, blockSize);
}

void BM_FilterFixedGain (benchmark::State& state) { runPeakPair (state, false); }
void BM_FilterGainGlide (benchmark::State& state) { runPeakPair (state, true); }
} // namespace

BENCHMARK (BM_FilterBank10Bands);
BENCHMARK (BM_FilterFixedGain);
BENCHMARK (BM_FilterGainGlide);
