// Real-time factors (counter "rtf") of the hosting unit with each of the amps Flalsor to Gusren, as a slot
// plays it: 48 kHz, 64-sample stereo blocks, oversampling choices 0 and 2 (1x and 4x).

#include "bench/gear/KorvaneUnitRun.h"

namespace
{
void KorvaneAmp (benchmark::State& state, const char* model)
{
    vandrel::bench::runKorvaneUnit (state, model);
}

BENCHMARK_CAPTURE (KorvaneAmp, Flalsor, "Flalsor")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneAmp, Vrosno, "Vrosno")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneAmp, Navdax, "Navdax")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneAmp, Brelrest, "Brelrest")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneAmp, Krolmar, "Krolmar")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneAmp, Privran, "Privran")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneAmp, Gravlor, "Gravlor")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneAmp, Lensan, "Lensan")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneAmp, Tritkor, "Tritkor")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (KorvaneAmp, Gusren, "Gusren")->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
