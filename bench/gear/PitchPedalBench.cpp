// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the pitch pedals as a slot plays
// them, at 48 kHz in 64-sample host blocks: the Skiswen harmoniser following the detected note ("shift" 3:
// the audio thread's share, gathering and handing over the detector's windows; the analysis runs on the
// unit's worker thread) and at a fixed fifth ("shift" 7), and the Vumun pitch drop a semitone down and an
// octave down blended half and half.

#include "bench/support/SlotPlayer.h"
#include "gear/GearCatalogue.h"

namespace
{
void PitchPedal (benchmark::State& state, const char* catalogueName, const char* id, float value)
{
    vandrel::bench::runUnit (
        state,
        [=]
        {
            auto unit = RadeRedavuvo2::builtInGearFactory().create (catalogueName);
            unit->parameterChanged (id, value);
            return unit;
        },
        [] (GearProcessor&, int) { return true; });
}

BENCHMARK_CAPTURE (PitchPedal, SkiswenHarmony, "Skiswen", "shift", 3.0f)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (PitchPedal, SkiswenFifth, "Skiswen", "shift", 7.0f)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (PitchPedal, VumunSemitone, "Vumun", "pitch", 0.0f)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (PitchPedal, VumunOctave, "Vumun", "pitch", 7.0f)->Arg (0)->Unit (benchmark::kMicrosecond);
} // namespace
