// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the amp building blocks at
// 48 kHz, stereo, 256-sample host blocks: an 8-stage tube cascade at 1x..16x and the amp core run through
// the oversampled lambda processor at 1x..8x, with every stage and as the core-based amp channels voice it.
// These are the budgets the amp models are held to.

#include "dsp/AmpCore.h"
#include "dsp/OversampledLambdaProcessor.h"
#include "dsp/Tube.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct StereoSignal
{
    StereoSignal()
    {
        for (int i = 0; i < blockSize; ++i)
            source[(size_t) i] = 0.2f * (float) std::sin (2.0 * 3.14159265358979 * 220.0 * i / sampleRate);
    }

    juce::dsp::AudioBlock<float> refill()
    {
        std::copy (source.begin(), source.end(), left.begin());
        std::copy (source.begin(), source.end(), right.begin());
        return { channels, 2, (size_t) blockSize };
    }

    std::vector<float> source = std::vector<float> (blockSize), left = std::vector<float> (blockSize),
                       right = std::vector<float> (blockSize);
    float* channels[2] = { left.data(), right.data() };
};

void setRealTimeFactor (benchmark::State& state)
{
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                benchmark::Counter::kIsRate);
    state.counters["factor"] = (double) (1 << state.range (0));
}

void runTubeCascade (benchmark::State& state, float placement)
{
    TubeCascade cascade (8);
    for (auto* stage : cascade.stages)
        for (auto* tube : stage->processors)
        {
            tube->setParameter (TubeParam::drive, 2.0f);
            tube->setParameter (TubeParam::filterPlacement, placement);
        }

    cascade.setFactorIndex ((int) state.range (0));
    cascade.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });

    StereoSignal signal;
    for (int i = 0; i < 200; ++i) // past the factor fade
    {
        auto b = signal.refill();
        cascade.process (juce::dsp::ProcessContextReplacing<float> (b));
    }

    for (auto _ : state)
    {
        auto b = signal.refill();
        cascade.process (juce::dsp::ProcessContextReplacing<float> (b));
        benchmark::DoNotOptimize (signal.left.data());
    }

    setRealTimeFactor (state);
}
// Fixed filters after the shaper: the most expensive placement.
void TubeCascade8Stereo (benchmark::State& state) { runTubeCascade (state, 2.0f); }
BENCHMARK (TubeCascade8Stereo)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);

// No fixed filters, as the Kosdor 1959's stages.
void TubeCascade8StereoUnfiltered (benchmark::State& state) { runTubeCascade (state, 0.0f); }
BENCHMARK (TubeCascade8StereoUnfiltered)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);

// The core with every stage (tone stack, power stage with presence and depth), as the snapshot players run it.
AmpCoreSettings fullCore()
{
    AmpCoreSettings settings;
    settings.maxGain = 30.0f;
    settings.inputTrimDB = 6.0f;
    settings.tonestackEnabled = true;
    settings.hasPoweramp = true;
    settings.hasPresenceAndDepth = true;
    settings.powerampMax = 6.0f;
    settings.capEnabled = true;
    return settings;
}

// The core as the core-based amp channels voice it: two triodes, the tone split, no power stage.
AmpCoreSettings channelCore()
{
    AmpCoreSettings settings;
    settings.maxGain = 12.0f;
    return settings;
}

template <AmpCoreSettings (*voicing)()>
void AmpCoreStereoInLambda (benchmark::State& state)
{
    AmpCoreSettings settings = voicing();

    AmpCoreStereo core (&settings);
    core.applyCapSettings();
    core.setGain (0.7f);
    core.setMaster (0.6f);

    OversampledLambdaProcessor processor;
    processor.setPrepareFunction ([&] (const juce::dsp::ProcessSpec& s) { core.prepare ((float) s.sampleRate); });
    processor.setProcessFunction ([&] (const juce::dsp::ProcessContextReplacing<float>& c) { core.process (c.getOutputBlock()); });
    processor.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    processor.setRequestedFactorIndex ((int) state.range (0));

    StereoSignal signal;
    for (int i = 0; i < 100 && processor.getCurrentFactorIndex() != state.range (0); ++i)
    {
        auto b = signal.refill();
        processor.process (juce::dsp::ProcessContextReplacing<float> (b));
    }
    for (int i = 0; i < 100; ++i) // and past the fade-in
    {
        auto b = signal.refill();
        processor.process (juce::dsp::ProcessContextReplacing<float> (b));
    }

    if (processor.getCurrentFactorIndex() != state.range (0))
        state.SkipWithError ("factor switch did not complete");

    for (auto _ : state)
    {
        auto b = signal.refill();
        processor.process (juce::dsp::ProcessContextReplacing<float> (b));
        benchmark::DoNotOptimize (signal.left.data());
    }

    setRealTimeFactor (state);
}
BENCHMARK (AmpCoreStereoInLambda<fullCore>)->Name ("AmpCoreStereoInLambda")->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (AmpCoreStereoInLambda<channelCore>)->Name ("AmpCoreChannelInLambda")->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
} // namespace
