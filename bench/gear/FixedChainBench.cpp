// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the fixed-chain amp units as a
// slot plays them, at 48 kHz in 64-sample host blocks, at oversampling choices 0 to 4 (1x to 16x).

#include "bench/support/SineBlocks.h"
#include "bench/support/SlotPlayer.h"
#include "gear/amps/fixed_chain/Hovdar.h"
#include "gear/amps/fixed_chain/Kosdor.h"

namespace
{
template <typename Unit>
void FixedChainUnit (benchmark::State& state)
{
    const int choice = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce; // the units' parameter state
    juce::ScopedNoDenormals noDenormals;  // as the processor's audio callback
    Unit unit;
    unit.prepare ({ 48000.0, 64, 2 });

    vandrel::bench::SineBlocks blocks (48000.0, 64);
    const auto play = vandrel::bench::slotPlayer (unit, choice);

    blocks.settle (play);
    for (auto _ : state)
        blocks.next (play);
    blocks.report (state, choice);
}

void Hovdar (benchmark::State& state) { FixedChainUnit<FixedChain::HovdarProcessor> (state); }
void Kosdor1959 (benchmark::State& state) { FixedChainUnit<FixedChain::KosdorProcessor> (state); }
BENCHMARK (Hovdar)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (Kosdor1959)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
} // namespace
