#pragma once

// One real-time-factor run of the hosting unit with a model, as a slot plays it.

#include "bench/support/SlotPlayer.h"
#include "gear/impulse_pair/KorvaneProcessor.h"

namespace vandrel::bench
{
inline void runKorvaneUnit (benchmark::State& state, const char* model)
{
    runUnit (state, [model] { return std::make_unique<KorvaneProcessor> (model); },
             [] (KorvaneProcessor&, int) { return true; });
}
} // namespace vandrel::bench
