// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the fixed-chain amp units as a
// slot plays them, at 48 kHz in 64-sample host blocks, at oversampling choices 0 to 4 (1x to 16x).

#include "bench/support/SlotPlayer.h"
#include "gear/amps/fixed_chain/Ditnel.h"
#include "gear/amps/fixed_chain/Flotrel.h"
#include "gear/amps/fixed_chain/Drokzel.h"
#include "gear/amps/fixed_chain/Hovdar.h"
#include "gear/amps/fixed_chain/Klakni.h"
#include "gear/amps/fixed_chain/Klukra.h"
#include "gear/amps/fixed_chain/Klanma.h"
#include "gear/amps/fixed_chain/Kosdor.h"
#include "gear/amps/fixed_chain/Narlo.h"
#include "gear/amps/fixed_chain/Skokzor.h"
#include "gear/amps/fixed_chain/Statvak.h"
#include "gear/amps/fixed_chain/Tovnis.h"
#include "gear/amps/fixed_chain/Tutkel.h"
#include "gear/amps/fixed_chain/Zevros.h"

namespace
{
// Times amp units that are named by type instead of by catalogue name, at five oversampling
// choices each. Every function is a thin wrapper that picks the processor class as template
// argument and leaves building the unit and waiting for the factor to the runner's one-argument
// form. The BENCHMARK line that follows registers the wrapper, and each run's choice travels
// inside the state. A unit therefore needs both lines: a wrapper without its registration compiles
// but is never timed.
void Hovdar (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::HovdarProcessor> (state); }
// Results are listed under the function's name, so this unit appears as Kosdor1959/0 to
// Kosdor1959/4 although its class is KosdorProcessor. Renaming the function breaks comparison with
// saved results and any filter that uses the name.
void Kosdor1959 (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::KosdorProcessor> (state); }
// DenseRange includes both ends, so this makes five runs, choices 0, 1, 2, 3 and 4. Each choice
// doubles the factor: choice 3 is 8x and choice 4 is 16x, where a 64-sample block becomes 1024
// samples.
BENCHMARK (Hovdar)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (Kosdor1959)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);

void Tutkel (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::TutkelProcessor> (state); }
void Narlo (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::NarloProcessor> (state); }
void Skokzor (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::SkokzorProcessor> (state); }
void Zevros (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::ZevrosProcessor> (state); }
// The unit set here affects the printed time columns but not the rtf counter. A 64-sample block at
// 48 kHz lasts about 1333 microseconds, so an rtf of 10 means about 133 microseconds of CPU per
// block.
BENCHMARK (Tutkel)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (Narlo)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (Skokzor)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (Zevros)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
void Tovnis (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::TovnisProcessor> (state); }
void Ditnel (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::DitnelProcessor> (state); }
void Statvak (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::StatvakProcessor> (state); }
BENCHMARK (Tovnis)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (Ditnel)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (Statvak)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
void Klakni (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::KlakniProcessor> (state); }
BENCHMARK (Klakni)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
void Klukra (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::KlukraProcessor> (state); }
void Flotrel (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::FlotrelProcessor> (state); }
BENCHMARK (Klukra)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (Flotrel)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
void Drokzel (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::DrokzelProcessor> (state); }
BENCHMARK (Drokzel)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
void Klanma (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::KlanmaProcessor> (state); }
BENCHMARK (Klanma)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
} // namespace
