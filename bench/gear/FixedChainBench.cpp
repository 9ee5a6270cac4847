// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the fixed-chain amp units as a
// slot plays them, at 48 kHz in 64-sample host blocks: Hovdar and Kosdor 1959 at oversampling choices 0 to 4
// (1x to 16x), the others at choices 0 and 2 (1x and 4x).

#include "bench/support/SlotPlayer.h"
#include "gear/amps/fixed_chain/Ditnel.h"
#include "gear/amps/fixed_chain/Flotrel.h"
#include "gear/amps/fixed_chain/Drokzel.h"
#include "gear/amps/fixed_chain/Hovdar.h"
#include "gear/amps/fixed_chain/Klakni.h"
#include "gear/amps/fixed_chain/Klukra.h"
#include "gear/amps/fixed_chain/Kosdor.h"
#include "gear/amps/fixed_chain/Narlo.h"
#include "gear/amps/fixed_chain/Skokzor.h"
#include "gear/amps/fixed_chain/Statvak.h"
#include "gear/amps/fixed_chain/Tovnis.h"
#include "gear/amps/fixed_chain/Tutkel.h"
#include "gear/amps/fixed_chain/Zevros.h"

namespace
{
void Hovdar (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::HovdarProcessor> (state); }
void Kosdor1959 (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::KosdorProcessor> (state); }
BENCHMARK (Hovdar)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (Kosdor1959)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);

void Tutkel (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::TutkelProcessor> (state); }
void Narlo (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::NarloProcessor> (state); }
void Skokzor (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::SkokzorProcessor> (state); }
void Zevros (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::ZevrosProcessor> (state); }
BENCHMARK (Tutkel)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Narlo)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Skokzor)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Zevros)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
void Tovnis (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::TovnisProcessor> (state); }
void Ditnel (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::DitnelProcessor> (state); }
void Statvak (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::StatvakProcessor> (state); }
BENCHMARK (Tovnis)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Ditnel)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Statvak)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
void Klakni (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::KlakniProcessor> (state); }
BENCHMARK (Klakni)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
void Klukra (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::KlukraProcessor> (state); }
void Flotrel (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::FlotrelProcessor> (state); }
BENCHMARK (Klukra)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Flotrel)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
void Drokzel (benchmark::State& state) { vandrel::bench::runUnit<FixedChain::DrokzelProcessor> (state); }
BENCHMARK (Drokzel)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
} // namespace
