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
#include <string>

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

// Two loaders, each fed its own source (0.25 s in host blocks) in turn every iteration; the counters get
// each one's real-time factor ("rtf_<name>") and speedup = the second's time / the first's.
void runPair (benchmark::State& state, CabLoaderProcessor* (&units)[2], const juce::AudioBuffer<float> (&sources)[2],
              int block, double hostRate, const char* (&names)[2])
{
    const int length = sources[0].getNumSamples();
    juce::AudioBuffer<float> work (2, length);
    double cpu[2] {};
    for (auto _ : state)
        for (int k = 0; k < 2; ++k)
        {
            work.makeCopyOf (sources[k], true);
            const double t0 = threadCpuSeconds();
            for (int start = 0; start < length; start += block)
            {
                juce::dsp::AudioBlock<float> all (work);
                auto part = all.getSubBlock ((size_t) start, (size_t) block);
                units[k]->process (juce::dsp::ProcessContextReplacing<float> (part));
            }
            cpu[k] += threadCpuSeconds() - t0;
            benchmark::DoNotOptimize (work.getReadPointer (0));
        }
    const double audio = (double) state.iterations() * length / hostRate;
    for (int k = 0; k < 2; ++k)
        state.counters[std::string ("rtf_") + names[k]] = audio / cpu[k];
    state.counters["speedup"] = cpu[1] / cpu[0];
}

// Stereo noise, the same on both sides when `mono`.
juce::AudioBuffer<float> noiseSource (int length, bool mono, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
    {
        const float l = dist (rng), r = dist (rng);
        b.setSample (0, i, l);
        b.setSample (1, i, mono ? l : r);
    }
    return b;
}

void BM_CabLoaderPartitioning (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int block = (int) state.range (0);
    const double hostRate = (double) state.range (1);
    CabLoaderProcessor limited, unlimited;
    unlimited.internal.processing.convolver.maxLengthMs = -1.0f;
    CabLoaderProcessor* units[2] { &limited, &unlimited };
    for (auto* unit : units)
        unit->prepare ({ hostRate, (juce::uint32) block, 2 });

    const auto source = noiseSource ((int) hostRate / 4 / block * block, false, 2);
    const juce::AudioBuffer<float> sources[2] { source, source };
    const char* names[2] { "limited", "any_length" };
    runPair (state, units, sources, block, hostRate, names);
}

void BM_CabLoaderMonoSource (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int block = (int) state.range (0);
    CabLoaderProcessor mono, stereo;
    CabLoaderProcessor* units[2] { &mono, &stereo };
    for (auto* unit : units)
        unit->prepare ({ rate, (juce::uint32) block, 2 });

    const int length = (int) rate / 4 / block * block;
    const juce::AudioBuffer<float> sources[2] { noiseSource (length, true, 3), noiseSource (length, false, 3) };
    const char* names[2] { "mono", "stereo" };
    runPair (state, units, sources, block, rate, names);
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
