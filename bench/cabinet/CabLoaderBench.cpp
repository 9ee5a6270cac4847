// Real-time factors (seconds of audio per CPU second) of the cabinet loader playing its default cabinet at
// 48 kHz in 64-sample stereo blocks: steady, and with the microphone moving every block (a regeneration every
// 2049 samples on the worker, counted on this thread only for the audio side). The IR loader with its 200 ms
// response in the same run is the baseline.
#include "cabinet/CabLoaderProcessor.h"
#include "cabinet/IRLoaderProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;

juce::AudioBuffer<float> noiseBlock()
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> b (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            b.setSample (c, i, dist (rng));
    return b;
}

template <typename Unit, typename BeforeBlock>
void runUnit (benchmark::State& state, BeforeBlock&& beforeBlock)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the parameter state runs a timer
    Unit unit;
    unit.prepare ({ rate, (juce::uint32) blockSize, 2 });

    const auto source = noiseBlock();
    juce::AudioBuffer<float> block (2, blockSize);
    int n = 0;
    for (auto _ : state)
    {
        beforeBlock (unit, n++);
        block.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> audio (block);
        unit.deliverPendingParameterChanges();
        unit.process (juce::dsp::ProcessContextReplacing<float> (audio));
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}

void BM_CabLoaderDefaultCabinet (benchmark::State& state)
{
    runUnit<CabLoaderProcessor> (state, [] (CabLoaderProcessor&, int) {});
}

void BM_CabLoaderMovingMicrophone (benchmark::State& state)
{
    runUnit<CabLoaderProcessor> (state, [] (CabLoaderProcessor& unit, int n) {
        auto* x = unit.manager->parameterState.getParameter ("x");
        x->setValueNotifyingHost ((float) (n % 100) / 100.0f);
    });
}

void BM_IRLoaderBaseline (benchmark::State& state)
{
    runUnit<IRLoaderProcessor> (state, [] (IRLoaderProcessor&, int) {});
}
} // namespace

BENCHMARK (BM_IRLoaderBaseline);
BENCHMARK (BM_CabLoaderDefaultCabinet);
BENCHMARK (BM_CabLoaderMovingMicrophone);
