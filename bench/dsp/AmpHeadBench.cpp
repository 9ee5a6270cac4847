// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the stereo head template over the
// mono head with its defaults, at 48 kHz in 64-sample host blocks, at oversampling choices 0 to 3 (1x to 8x).

#include "bench/support/SineBlocks.h"
#include "dsp/PairRuns.h"
#include "dsp/heads/AmpModellerAmp.h"

using namespace ModellingDSP::BrastokDSP;

namespace
{
void StereoHeadTemplate (benchmark::State& state)
{
    const int choice = (int) state.range (0);
    juce::ScopedNoDenormals noDenormals; // as the processor's audio callback
    AmpModellerAmp<AmpHeadMono> amp;
    amp.prepare ({ 48000.0, 64, 2 });
    amp.setIntMode (choice);

    vandrel::bench::SineBlocks blocks (48000.0, 64);
    const auto play = [&] (juce::dsp::AudioBlock<float>& block) { amp.process (juce::dsp::ProcessContextReplacing<float> (block)); };

    blocks.settle (play);
    if (amp.getLambdaProcessor().getCurrentFactorIndex() != choice)
        state.SkipWithError ("factor switch did not complete");

    for (auto _ : state)
        blocks.next (play);
    blocks.report (state, choice);
}
BENCHMARK (StereoHeadTemplate)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
} // namespace
