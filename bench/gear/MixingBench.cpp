// Real-time factors (seconds of audio per second of CPU, counter "rtf") at 48 kHz in 64-sample host blocks,
// at stage counts 0 to 3 (1x to 8x): each mixing unit as a slot plays it (drive at half the knob), and beside
// them the bare linear-phase oversampler with an identity processing function (the cost of the stage chains
// alone). The compressors Trekmar, Spura and Savper run at stage counts 0 and 2, "mix" at 70; the rack
// compressors BLK Comp and RED Comp at every stage count, compressing with "threshold" at -20 dB.

#include "bench/support/SineBlocks.h"
#include "bench/support/SlotPlayer.h"
#include "dsp/LinearPhaseOversampler.h"
#include "gear/effects/RackCompressors.h"
#include "gear/mixing/Grorven.h"
#include "gear/mixing/Kliklis.h"
#include "gear/mixing/Nuvnel.h"
#include "gear/mixing/Rotlan.h"
#include "gear/mixing/Deesser.h"
#include "gear/mixing/Savper.h"
#include "gear/mixing/Spura.h"
#include "gear/mixing/Trekmar.h"
#include "gear/mixing/Trusdar.h"
#include "gear/mixing/Vraksel.h"

namespace
{
// `knob` (null: none) is set to `value` before the unit plays.
template <typename Unit>
void unitRealTimeFactor (benchmark::State& state, const char* knob = "gain", float value = 16.0f)
{
    const int stages = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce; // the unit's parameter state
    juce::ScopedNoDenormals noDenormals;  // as the processor's audio callback
    Unit unit;
    auto* choice = unit.getDirtManager()->parameterState.getParameter ("dvoversampling");
    if (choice != nullptr) // the De-esser has none
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) stages));
    if (knob != nullptr)
    {
        auto* parameter = unit.getDirtManager()->parameterState.getParameter (knob);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    unit.deliverPendingParameterChanges();
    unit.prepare ({ 48000.0, 64, 2 });

    vandrel::bench::SineBlocks blocks (48000.0, 64);
    const auto play = vandrel::bench::slotPlayer (unit, 0); // mixing units follow "dvoversampling" instead

    blocks.settle (play);
    if (const auto* oversampler = unit.getOversampler(); oversampler != nullptr && oversampler->getCurrentStageCount() != stages)
        state.SkipWithError ("stage count not in use");
    for (auto _ : state)
        blocks.next (play);
    blocks.report (state, stages);
}

void IdentityOversampler (benchmark::State& state)
{
    const int stages = (int) state.range (0);
    juce::ScopedNoDenormals noDenormals;
    ModellingDSP::BrastokDSP::LinearPhaseOversampler oversampler;
    oversampler.processCallback = [] (const juce::dsp::ProcessContextReplacing<float>&) {};
    oversampler.setRequestedStageCount (stages);
    oversampler.prepare ({ 48000.0, 64, 2 });

    vandrel::bench::SineBlocks blocks (48000.0, 64);
    const auto play = [&] (juce::dsp::AudioBlock<float>& block)
    { oversampler.process (juce::dsp::ProcessContextReplacing<float> (block)); };

    blocks.settle (play);
    for (auto _ : state)
        blocks.next (play);
    blocks.report (state, stages);
}

void Vraksel (benchmark::State& state) { unitRealTimeFactor<VrakselProcessor> (state); }
void Nuvnel (benchmark::State& state) { unitRealTimeFactor<NuvnelProcessor> (state); }
void Rotlan (benchmark::State& state) { unitRealTimeFactor<RotlanProcessor> (state); }
void Kliklis (benchmark::State& state) { unitRealTimeFactor<KliklisProcessor> (state); }
void GrorvenTape (benchmark::State& state) { unitRealTimeFactor<GrorvenProcessor> (state); }
// The compressors at their defaults, with the dry blend at work.
void Trekmar (benchmark::State& state) { unitRealTimeFactor<TrekmarProcessor> (state, "mix", 70.0f); }
void Spura (benchmark::State& state) { unitRealTimeFactor<SpuraProcessor> (state, "mix", 70.0f); }
void Savper (benchmark::State& state) { unitRealTimeFactor<SavperProcessor> (state, "mix", 70.0f); }
void Trusdar (benchmark::State& state) { unitRealTimeFactor<TrusdarProcessor> (state, "mix", 70.0f); }
void BlackComp (benchmark::State& state) { unitRealTimeFactor<Effects::RackCompressorProcessor> (state, "threshold", -20.0f); }
void RedComp (benchmark::State& state) { unitRealTimeFactor<Effects::RedRackCompressorProcessor> (state, "threshold", -20.0f); }
void Deessor (benchmark::State& state) { unitRealTimeFactor<DeessProcessor> (state, "threshold", -30.0f); } // no oversampler

BENCHMARK (Vraksel)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Nuvnel)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Rotlan)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Kliklis)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (GrorvenTape)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Trekmar)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Spura)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Savper)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Trusdar)->DenseRange (0, 5)->Unit (benchmark::kMicrosecond);
BENCHMARK (BlackComp)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (RedComp)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Deessor)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (IdentityOversampler)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
} // namespace
