// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the modelled heads as a slot plays
// them, at 48 kHz in 64-sample host blocks: Tulvo and Sitvik at oversampling choices 0 to 3 (1x to 8x), each
// Brenvi channel at choices 0 to 4 (1x to 16x).

#include "bench/support/SlotPlayer.h"
#include "dsp/PairRuns.h"
#include "gear/amps/heads/Brenvi.h"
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

void brenviChannel (benchmark::State& state, bool red)
{
    vandrel::bench::runUnit (
        state,
        [red]
        {
            auto unit = std::make_unique<BrenviProcessor>();
            unit->parameterChanged ("ch", red ? 1.0f : 0.0f);
            return unit;
        },
        [] (BrenviProcessor& unit, int choice)
        {
            auto& host = unit.playsRedChannel() ? unit.getRedChannel().oversampling : unit.getGreenChannel().oversampling;
            return host.getIndexInUse() == choice;
        });
}

void BrenviRed (benchmark::State& state) { brenviChannel (state, true); }
void BrenviGreen (benchmark::State& state) { brenviChannel (state, false); }
BENCHMARK (BrenviRed)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (BrenviGreen)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
} // namespace
