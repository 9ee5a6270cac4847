// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the hosting unit with each of the
// five models it carries itself, as a slot plays it: 48 kHz, 64-sample stereo blocks, oversampling choices 0
// and 2 (1x and 4x).

#include "bench/support/SineBlocks.h"
#include "bench/support/SlotPlayer.h"
#include "gear/impulse_pair/KorvaneProcessor.h"

namespace
{
void KorvaneUnit (benchmark::State& state, const char* model)
{
    const int choice = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce; // the unit's parameter state
    juce::ScopedNoDenormals noDenormals;  // as the processor's audio callback
    KorvaneProcessor unit (model);
    unit.prepare ({ 48000.0, 64, 2 });

    vandrel::bench::SineBlocks blocks (48000.0, 64);
    const auto play = vandrel::bench::slotPlayer (unit, choice);

    blocks.settle (play);
    for (auto _ : state)
        blocks.next (play);
    blocks.report (state, choice);
}

BENCHMARK_CAPTURE (KorvaneUnit, Skanfen, "Skanfen")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneUnit, Flokgan, "Flokgan")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneUnit, Kranzor, "Kranzor")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneUnit, Norlex, "Norlex")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneUnit, Slesla, "Slesla")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
