// Real-time factors (seconds of audio per CPU second) at 48 kHz in 64-sample stereo blocks of the IR loader
// with its built-in 200 ms response, every stage running, and of the 3D cabinet loader with its default
// cabinet, steady and with the microphone moving every block (a regeneration every 2049 samples, on the
// loader's worker: only the audio side is counted here); the convolver alone with the IR loader's response
// is the baseline measured in the same run.
#include "cabinet/CabLoaderProcessor.h"
#include "cabinet/IRLoaderProcessor.h"
#include "resources/DefaultImpulse.h"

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

void setRealTimeFactor (benchmark::State& state)
{
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}

template <typename Run>
void runBlocks (benchmark::State& state, Run&& run)
{
    const auto source = noiseBlock();
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
    {
        // Fresh input every block: feeding back the output would drift into denormals.
        block.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> audio (block);
        run (juce::dsp::ProcessContextReplacing<float> (audio));
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setRealTimeFactor (state);
}

void BM_IRLoader200ms (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the unit's parameter state runs a timer
    IRLoaderProcessor unit;
    unit.prepare ({ rate, (juce::uint32) blockSize, 2 });

    for (auto [id, value] : { std::pair { "impact", 80.0f }, { "highpass", 80.0f }, { "lowpass", 8000.0f }, { "pan", 20.0f } })
    {
        auto* p = unit.manager->parameterState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    runBlocks (state, [&] (const juce::dsp::ProcessContextReplacing<float>& context) {
        unit.deliverPendingParameterChanges();
        unit.process (context);
    });
}

void BM_CabLoaderDefaultCabinet (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    CabLoaderProcessor unit;
    unit.prepare ({ rate, (juce::uint32) blockSize, 2 });

    runBlocks (state, [&] (const juce::dsp::ProcessContextReplacing<float>& context) {
        unit.deliverPendingParameterChanges();
        unit.process (context);
    });
}

void BM_CabLoaderMovingMicrophone (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    CabLoaderProcessor unit;
    unit.prepare ({ rate, (juce::uint32) blockSize, 2 });
    auto* x = unit.manager->parameterState.getParameter ("x");
    int n = 0;

    runBlocks (state, [&] (const juce::dsp::ProcessContextReplacing<float>& context) {
        x->setValueNotifyingHost ((float) (n++ % 100) / 100.0f);
        unit.deliverPendingParameterChanges();
        unit.process (context);
    });
}

void BM_IRConvolverAlone200ms (benchmark::State& state)
{
    IRConvolver conv;
    conv.maxLengthMs = 200.0f;
    conv.normalise = conv.doubleOutput = true;
    conv.loadFromMemory (vandrel::resources::defaultImpulseWav, vandrel::resources::defaultImpulseWavSize, 0);
    conv.prepare ({ rate, (juce::uint32) blockSize, 2 });

    runBlocks (state, [&] (const juce::dsp::ProcessContextReplacing<float>& context) { conv.process (context); });
}
} // namespace

BENCHMARK (BM_IRConvolverAlone200ms);
BENCHMARK (BM_IRLoader200ms);
BENCHMARK (BM_CabLoaderDefaultCabinet);
BENCHMARK (BM_CabLoaderMovingMicrophone);
