// Cost of the oversampling engines alone (up, nothing, down) on 64-sample stereo blocks at 48 kHz, as
// real-time factors ("rtf"): the linear-phase stages at every stage count beside juce::dsp::Oversampling
// built from the same half-band designs (the plain filters, the baseline of the same run), and the
// half-band IIR engine at every factor.
#include "bench/support/SineBlocks.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/LinearPhaseOversampler.h"

using namespace ModellingDSP::BrastokDSP;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;

void LinearPhase (benchmark::State& state)
{
    const int count = (int) state.range (0);
    LinearPhaseOversampler os (count);
    // The empty callback leaves no work at the raised rate, so the time is that of the engine's
    // own filtering.
    os.processCallback = [] (const juce::dsp::ProcessContextReplacing<float>&) {};
    os.setRequestedStageCount (count);
    os.prepare ({ rate, block, 2 });
    vandrel::bench::SineBlocks blocks (rate, block);
    for (auto _ : state)
        blocks.next ([&] (juce::dsp::AudioBlock<float>& b) { os.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    blocks.report (state, count);
}

void PlainJuceStages (benchmark::State& state)
{
    const int count = (int) state.range (0);
    using Oversampling = juce::dsp::Oversampling<float>;
    // Two channels and a factor exponent of 0: the constructor then adds only a pass-through
    // stage, which the next call removes so that the loop can add its own designs.
    Oversampling os (2, 0, Oversampling::filterHalfBandFIREquiripple, true, false);
    os.clearOversamplingStages();
    for (int i = 0; i < count; ++i)
    {
        // The first stage gets half the transition width, 0.05 up and 0.06 down against 0.1 and
        // 0.12 later, because the audio band reaches closest to its cutoff. The stopband eases by
        // 11 dB a stage: -99, -88, -77 dB going up.
        const double w = i == 0 ? 0.5 : 1.0;
        os.addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, (float) ((double) 0.1f * w), -99.0f + 11.0f * (float) i,
                                 (float) ((double) 0.12f * w), -85.0f + 11.0f * (float) i);
    }
    // Allocates the stage buffers for the largest block, so it has to follow the last added stage
    // and precede processing.
    os.initProcessing (block);
    vandrel::bench::SineBlocks blocks (rate, block);
    for (auto _ : state)
        blocks.next ([&] (juce::dsp::AudioBlock<float>& b)
        {
            // The returned oversampled block is ignored; the down pass reads the same internal
            // buffers and writes over b.
            os.processSamplesUp (b);
            os.processSamplesDown (b);
        });
    blocks.report (state, count);
}

void HalfBandIIR (benchmark::State& state)
{
    const int factor = (int) state.range (0);
    HalfBandOversampler os;
    os.prepare (factor, 2, block);
    vandrel::bench::SineBlocks blocks (rate, block);
    for (auto _ : state)
        blocks.next ([&] (juce::dsp::AudioBlock<float>& b)
        {
            // Called for every block inside the timed loop, so its cost counts towards the result.
            os.ensureCapacity (block);
            os.upsample (b);
            float* destinations[] = { b.getChannelPointer (0), b.getChannelPointer (1) };
            os.downsample (destinations, 2);
        });
    // The argument here is a factor, while report gets a stage count in the other cases. This
    // finds the base-2 logarithm: for 8 it passes 1, 2 and 4 and stops at 3.
    int stages = 0;
    while ((1 << stages) < factor)
        ++stages;
    blocks.report (state, stages);
}
} // namespace

BENCHMARK (LinearPhase)->DenseRange (1, LinearPhaseOversampler::maxStageCount)->Unit (benchmark::kMicrosecond);
BENCHMARK (PlainJuceStages)->DenseRange (1, LinearPhaseOversampler::maxStageCount)->Unit (benchmark::kMicrosecond);
BENCHMARK (HalfBandIIR)->Arg (2)->Arg (4)->Arg (8)->Arg (16)->Unit (benchmark::kMicrosecond);
