// Real-time factors (seconds of audio per CPU second) at 48 kHz in 64-sample stereo blocks of the IR loader
// with its built-in 200 ms response, every stage running, and of the 3D cabinet loader with its default
// cabinet, steady and with the microphone moving every block (a regeneration every 2049 samples, on the
// loader's worker: only the audio side is counted here); the convolver alone with the IR loader's response
// is the baseline measured in the same run. BM_CabLoaderPartitioning: the 3D cabinet loader against the
// same loader whose convolver is told no length limit (so it partitions as for any response length),
// alternated in one run; args: host block size, host rate. BM_CabLoaderMonoSource: the loader fed the same
// signal on both sides (a mono source) against one fed two different signals, alternated in one run.
#include "cabinet/CabLoaderProcessor.h"
#include "cabinet/IRLoaderProcessor.h"
#include "resources/DefaultImpulse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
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
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

void BM_CabLoaderPartitioning (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int block = (int) state.range (0);
    const double hostRate = (double) state.range (1);
    CabLoaderProcessor limited, unlimited;
    unlimited.internal.processing.convolver.maxLengthMs = -1.0f;
    for (auto* unit : { &limited, &unlimited })
        unit->prepare ({ hostRate, (juce::uint32) block, 2 });

    // 0.25 s of stereo noise per unit and iteration, in host blocks.
    const int length = (int) hostRate / 4 / block * block;
    juce::AudioBuffer<float> source (2, length), work (2, length);
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            source.setSample (c, i, dist (rng));

    double cpu[2] {};
    for (auto _ : state)
        for (int k = 0; k < 2; ++k)
        {
            auto& unit = k == 0 ? limited : unlimited;
            work.makeCopyOf (source, true);
            const double t0 = threadCpuSeconds();
            for (int start = 0; start < length; start += block)
            {
                juce::dsp::AudioBlock<float> all (work);
                auto part = all.getSubBlock ((size_t) start, (size_t) block);
                unit.process (juce::dsp::ProcessContextReplacing<float> (part));
            }
            cpu[k] += threadCpuSeconds() - t0;
            benchmark::DoNotOptimize (work.getReadPointer (0));
        }
    const double audio = (double) state.iterations() * length / hostRate;
    state.counters["rtf"] = audio / cpu[0];
    state.counters["rtf_any_length"] = audio / cpu[1];
    state.counters["speedup"] = cpu[1] / cpu[0];
}
void BM_CabLoaderMonoSource (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int block = (int) state.range (0);
    CabLoaderProcessor mono, stereo;
    for (auto* unit : { &mono, &stereo })
        unit->prepare ({ rate, (juce::uint32) block, 2 });

    const int length = (int) rate / 4 / block * block;
    juce::AudioBuffer<float> sources[2] { { 2, length }, { 2, length } }, work (2, length);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int i = 0; i < length; ++i)
    {
        const float l = dist (rng), r = dist (rng);
        sources[0].setSample (0, i, l), sources[0].setSample (1, i, l);
        sources[1].setSample (0, i, l), sources[1].setSample (1, i, r);
    }

    double cpu[2] {};
    for (auto _ : state)
        for (int k = 0; k < 2; ++k)
        {
            auto& unit = k == 0 ? mono : stereo;
            work.makeCopyOf (sources[k], true);
            const double t0 = threadCpuSeconds();
            for (int start = 0; start < length; start += block)
            {
                juce::dsp::AudioBlock<float> all (work);
                auto part = all.getSubBlock ((size_t) start, (size_t) block);
                unit.process (juce::dsp::ProcessContextReplacing<float> (part));
            }
            cpu[k] += threadCpuSeconds() - t0;
            benchmark::DoNotOptimize (work.getReadPointer (0));
        }
    const double audio = (double) state.iterations() * length / rate;
    state.counters["rtf_mono"] = audio / cpu[0];
    state.counters["rtf_stereo"] = audio / cpu[1];
    state.counters["speedup"] = cpu[1] / cpu[0];
}
} // namespace

BENCHMARK (BM_CabLoaderMonoSource)->Arg (16)->Arg (64)->Arg (512)->Unit (benchmark::kMillisecond)->Iterations (8);
BENCHMARK (BM_CabLoaderPartitioning)
    ->ArgsProduct ({ { 16, 64, 128, 256, 512 }, { 48000 } })->Args ({ 16, 96000 })->Args ({ 64, 96000 })
    ->Unit (benchmark::kMillisecond)->Iterations (8);
BENCHMARK (BM_IRConvolverAlone200ms);
BENCHMARK (BM_IRLoader200ms);
BENCHMARK (BM_CabLoaderDefaultCabinet);
BENCHMARK (BM_CabLoaderMovingMicrophone);
