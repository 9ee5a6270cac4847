// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the Tulvo and Sitvik units as a
// slot plays them, at 48 kHz in 64-sample host blocks, at oversampling choices 0 to 3 (1x to 8x).

#include "bench/support/SlotPlayer.h"
#include "gear/amps/heads/Sitvik.h"
#include "gear/amps/heads/Tulvo.h"

namespace
{
int factorInUse (TulvoProcessor& unit) { return unit.getChannel().getLambdaProcessor().getCurrentFactorIndex(); }
int factorInUse (SitvikProcessor& unit) { return unit.getDirtyChannel().getLambdaProcessor().getCurrentFactorIndex(); }

template <typename Unit>
void HeadUnit (benchmark::State& state)
{
    vandrel::bench::runUnit (state, [] { return std::make_unique<Unit>(); },
                             [] (Unit& unit, int choice) { return factorInUse (unit) == choice; });
}

void Tulvo (benchmark::State& state) { HeadUnit<TulvoProcessor> (state); }
void Sitvik (benchmark::State& state) { HeadUnit<SitvikProcessor> (state); }
BENCHMARK (Tulvo)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Sitvik)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
} // namespace
