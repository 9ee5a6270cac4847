// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the hosting unit with each of the
// five models it carries itself, as a slot plays it: 48 kHz, 64-sample stereo blocks, oversampling choices 0
// and 2 (1x and 4x).

#include "bench/gear/KorvaneUnitRun.h"

namespace
{
void KorvaneUnit (benchmark::State& state, const char* model)
{
    vandrel::bench::runKorvaneUnit (state, model);
}

BENCHMARK_CAPTURE (KorvaneUnit, Skanfen, "Skanfen")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneUnit, Flokgan, "Flokgan")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneUnit, Kranzor, "Kranzor")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneUnit, Norlex, "Norlex")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneUnit, Slesla, "Slesla")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
