// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the core-based amp units as a slot
// plays them, at 48 kHz in 64-sample host blocks, at oversampling choices 0 to 3 (the cores at 1x to 8x).

#include "bench/support/SlotPlayer.h"
#include "gear/amps/core_based/Mutzel.h"

namespace
{
// The factor switch has completed once the playing channel runs at the choice's factor.
template <typename Unit>
void run (benchmark::State& state)
{
    vandrel::bench::runUnit (state, [] { return std::make_unique<Unit>(); }, [] (Unit& unit, int choice)
    {
        const auto& channel = dynamic_cast<const CoreBased::LambdaChannel&> (unit.getChannel (0));
        return channel.getLambda().getCurrentFactorIndex() == choice;
    });
}

void Strusnar (benchmark::State& state) { run<CoreBased::StrusnarProcessor> (state); }
void Lutwen (benchmark::State& state) { run<CoreBased::LutwenProcessor> (state); }
void Slisper (benchmark::State& state) { run<CoreBased::SlisperProcessor> (state); }
BENCHMARK (Strusnar)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Lutwen)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Slisper)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
} // namespace
