// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the pitch pedals as a slot plays
// them, at 48 kHz in 64-sample host blocks: the Skiswen harmoniser following the detected note ("shift" 3:
// the audio thread's share, gathering and handing over the detector's windows; the analysis runs on the
// unit's worker thread) and at a fixed fifth ("shift" 7), and the Vumun pitch drop a semitone down and an
// octave down blended half and half. SkiswenAnalysis is the worker's share: one pitch analysis of a
// 1024-sample window, against the 24 ms of audio (18 blocks of 64 at 48 kHz) between two windows.

#include "bench/support/SlotPlayer.h"
#include "dsp/PitchAnalysis.h"
#include "gear/GearCatalogue.h"

#include <cmath>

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

void SkiswenAnalysis (benchmark::State& state)
{
    namespace PitchAnalysis = ModellingDSP::BrastokDSP::PitchAnalysis;
    PitchAnalysis::Record record (1024);
    std::vector<float> window (1024);
    for (size_t i = 0; i < window.size(); ++i)
        window[i] = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 196.0 * (double) i / 44100.0);
    const std::atomic<bool> keepGoing { true };
    for (auto _ : state)
        benchmark::DoNotOptimize (PitchAnalysis::estimatePitch (window.data(), record, keepGoing));
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * 18.0 * 64.0 / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK (SkiswenAnalysis)->Unit (benchmark::kMicrosecond);

BENCHMARK_CAPTURE (PitchPedal, SkiswenHarmony, "Skiswen", "shift", 3.0f)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (PitchPedal, SkiswenFifth, "Skiswen", "shift", 7.0f)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (PitchPedal, VumunSemitone, "Vumun", "pitch", 0.0f)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (PitchPedal, VumunOctave, "Vumun", "pitch", 7.0f)->Arg (0)->Unit (benchmark::kMicrosecond);
} // namespace
