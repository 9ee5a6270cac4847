#pragma once

// One real-time-factor run of the hosting unit with a model, as a slot plays it: 48 kHz, 64-sample stereo
// blocks of a sine, the benchmark's argument as the oversampling choice.

#include "bench/support/SineBlocks.h"
#include "bench/support/SlotPlayer.h"
#include "gear/impulse_pair/KorvaneProcessor.h"

namespace vandrel::bench
{
inline void runKorvaneUnit (benchmark::State& state, const char* model)
{
    const int choice = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce; // the unit's parameter state
    juce::ScopedNoDenormals noDenormals;  // as the processor's audio callback
    KorvaneProcessor unit (model);
    unit.prepare ({ 48000.0, 64, 2 });

    SineBlocks blocks (48000.0, 64);
    const auto play = slotPlayer (unit, choice);

    blocks.settle (play);
    for (auto _ : state)
        blocks.next (play);
    blocks.report (state, choice);
}
} // namespace vandrel::bench
