// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the fixed-chain amp units as a
// slot plays them, at 48 kHz in 64-sample host blocks, at oversampling choices 0 to 4 (1x to 16x).

#include "bench/support/SlotPlayer.h"
#include "gear/amps/fixed_chain/Hovdar.h"
#include "gear/amps/fixed_chain/Kosdor.h"

namespace
{
void Hovdar (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::HovdarProcessor> (state); }
void Kosdor1959 (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::KosdorProcessor> (state); }
BENCHMARK (Hovdar)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (Kosdor1959)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
} // namespace
