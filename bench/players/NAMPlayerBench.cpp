// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the neural-model player unit with
// the standard WaveNet model, 64-sample blocks: mono and stereo at 48 kHz (the model's rate), and stereo at
// 44.1 kHz through the resampler; beside them the model runtime alone on the same mono blocks, the baseline.
// Stereo rows play one sine on both channels (a mono source on a stereo bus, which runs one model) or, as a
// "pair", the right channel at half the level (two models).

#include "bench/support/SineBlocks.h"
#include "players/namplayer/NAMPlayerProcessor.h"

namespace
{
const std::string modelPath = VANDREL_SHARED_DATA_DIR "/nam/wavenet_a1_standard.nam";
constexpr int blockSize = 64;

void report (benchmark::State& state, double rate)
{
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}

void Runtime (benchmark::State& state)
{
    nam::dspData data;
    auto model = nam::get_dsp (modelPath, data, blockSize);
    std::vector<double> in ((size_t) blockSize), out ((size_t) blockSize);
    for (int i = 0; i < blockSize; ++i)
        in[(size_t) i] = 0.2 * std::sin (0.0144 * i);
    for (auto _ : state)
    {
        model->process (in.data(), out.data(), blockSize);
        model->finalize_ (blockSize);
        benchmark::DoNotOptimize (out.data());
    }
    report (state, 48000.0);
}

void Unit (benchmark::State& state, double rate, int channels, bool pair = false)
{
    juce::ScopedJuceInitialiser_GUI juce; // the unit's parameter state
    juce::ScopedNoDenormals noDenormals;
    NAMPlayerProcessor unit (false);
    unit.prepare ({ rate, (juce::uint32) blockSize, 2 });
    if (! unit.getInternal().loadModelFile (modelPath))
        state.SkipWithError ("model not loaded");

    vandrel::bench::SineBlocks blocks (rate, blockSize);
    const auto play = [&unit, channels, pair] (juce::dsp::AudioBlock<float>& block)
    {
        auto part = block.getSubsetChannelBlock (0, (size_t) channels);
        if (pair)
            part.getSingleChannelBlock (1).multiplyBy (0.5f);
        unit.deliverPendingParameterChanges();
        unit.process (juce::dsp::ProcessContextReplacing<float> (part));
    };
    blocks.next (play);  // takes the model
    for (auto _ : state)
        blocks.next (play);
    report (state, rate);
}

void UnitMono48k (benchmark::State& state) { Unit (state, 48000.0, 1); }
void UnitStereo48k (benchmark::State& state) { Unit (state, 48000.0, 2); }
void UnitStereoPair48k (benchmark::State& state) { Unit (state, 48000.0, 2, true); }
void UnitStereo44k1Resampled (benchmark::State& state) { Unit (state, 44100.0, 2); }

BENCHMARK (Runtime)->Unit (benchmark::kMicrosecond);
BENCHMARK (UnitMono48k)->Unit (benchmark::kMicrosecond);
BENCHMARK (UnitStereo48k)->Unit (benchmark::kMicrosecond);
BENCHMARK (UnitStereoPair48k)->Unit (benchmark::kMicrosecond);
BENCHMARK (UnitStereo44k1Resampled)->Unit (benchmark::kMicrosecond);
} // namespace
