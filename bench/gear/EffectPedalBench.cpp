// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the modulation, dynamics, filter,
// shimmer, "KENZEL PACK", "STIMLEX" and "MUTZEL AMP" pedals as a slot plays them, at 48 kHz in 64-sample host
// blocks. None of them oversamples: the slot's choice is 0.

#include "bench/support/SlotPlayer.h"
#include "gear/GearCatalogue.h"

namespace
{
// Times pedals that are built by catalogue name and played as the factory delivers them, with no
// parameter moved first. Each registration below hands one name to this function, which passes the
// shared runner a maker for the unit and a test of whether the oversampling choice has taken
// effect. The runner does the playing and timing, so a new pedal needs just one more registration
// line.
void EffectPedal (benchmark::State& state, const char* catalogueName)
{
    // The maker copies the name pointer, which stays valid because the registrations pass string
    // literals. The second callback answers true at once whatever the choice: there is no factor
    // switch to wait for here, unlike the drive pedals, whose callback compares the clipper's
    // index with the choice.
    vandrel::bench::runUnit (
        state, [catalogueName] { return RadeRedavuvo2::builtInGearFactory().create (catalogueName); },
        [] (GearProcessor&, int) { return true; });
}

// The second macro argument becomes part of the reported name, here EffectPedal/Grisfis/0, while
// the quoted string is what the factory looks up. A typo in the string still compiles and shows up
// when the benchmark runs.
BENCHMARK_CAPTURE (EffectPedal, Grisfis, "Grisfis")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Mikdax, "Mikdax")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Slivash, "Slivash")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, TremoloSpemvak, "TremoloSpemvak")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, ChorusTrolnor, "ChorusTrolnor")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Wah, "Wah")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Pruksor, "Pruksor")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Drenmar, "Drenmar")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Briszel, "Briszel")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Brosta, "Brosta")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Sisva, "Sisva")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Livwen, "Livwen")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Metsel, "Metsel")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, StimlexComp, "StimlexComp")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, StimlexDelay, "StimlexDelay")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, StimlexSpectrum, "StimlexSpectrum")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Namdar, "Namdar")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Vremtor, "Vremtor")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Stulnest, "Stulnest")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Fekfel, "Fekfel")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EffectPedal, Vrurni, "Vrurni")->Arg (0)->Unit (benchmark::kMicrosecond);
} // namespace
