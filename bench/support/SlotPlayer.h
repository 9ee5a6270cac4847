#pragma once

#include "bench/support/SineBlocks.h"
#include "core/GearProcessor.h"

namespace vandrel::bench
{
// Plays a unit the way its slot does, one block per call: the slot's oversampling choice, the parameter
// changes recorded since the last block, then the block in place. For SineBlocks::next and settle.
inline auto slotPlayer (GearProcessor& unit, int choice)
{
    return [&unit, choice] (juce::dsp::AudioBlock<float>& block)
    {
        unit.setOversampling (choice);
        unit.deliverPendingParameterChanges();
        unit.process (juce::dsp::ProcessContextReplacing<float> (block));
    };
}

// One real-time-factor run of a gear unit as its slot plays it: 48 kHz, 64-sample stereo blocks of a sine,
// the benchmark's argument as the oversampling choice. `makeUnit` builds the unit (after JUCE is up);
// `settled` may check the unit once the factor switch is done and return false to fail the run.
template <typename MakeUnit, typename Settled>
void runUnit (benchmark::State& state, MakeUnit&& makeUnit, Settled&& settled)
{
    const int choice = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce; // the unit's parameter state
    juce::ScopedNoDenormals noDenormals;  // as the processor's audio callback
    auto unit = makeUnit();
    unit->prepare ({ 48000.0, 64, 2 });

    SineBlocks blocks (48000.0, 64);
    const auto play = slotPlayer (*unit, choice);

    blocks.settle (play);
    if (! settled (*unit, choice))
        state.SkipWithError ("factor switch did not complete");

    for (auto _ : state)
        blocks.next (play);
    blocks.report (state, choice);
}

template <typename Unit>
void runUnit (benchmark::State& state)
{
    runUnit (state, [] { return std::make_unique<Unit>(); }, [] (Unit&, int) { return true; });
}
} // namespace vandrel::bench
