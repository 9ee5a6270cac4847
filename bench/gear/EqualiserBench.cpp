// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the mixing equalisers as a slot
// plays them, at 48 kHz in 64-sample host blocks, "dvoversampling" 0. Barlum at its worst case, every band
// mid-crossfade in gain and bandwidth (two chain sets of two chains each running per band), and at rest
// (every "db" 0: the flat chain and gain step 1 of one set per band); Kadun with all its bands moved; Livrix with
// both sections moved; Krastis with every section moved.

#include "bench/support/SlotPlayer.h"
#include "dsp/LinearRampStep.h"
#include "dsp/SimpleBlockSteps.h"
#include "gear/mixing/Barlum.h"
#include "gear/mixing/Kadun.h"
#include "gear/mixing/Krastis.h"
#include "gear/mixing/Livrix.h"

namespace
{
void BarlumEQ (benchmark::State& state, bool crossfading)
{
    vandrel::bench::runUnit (
        state,
        [crossfading]
        {
            auto unit = std::make_unique<BarlumProcessor>();
            if (crossfading)
                for (int band = 1; band <= 4; ++band)
                {
                    const auto n = juce::String (band);
                    unit->parameterChanged ("db" + n, 0.6f);        // between gain steps 2 and 3
                    unit->parameterChanged ("bandwidth" + n, 25.0f); // between bandwidth steps 1 and 2
                }
            return unit;
        },
        [] (BarlumProcessor&, int) { return true; });
}

// Kadun with every band away from 0 dB, boosts and cuts in both groups.
void Kadun (benchmark::State& state)
{
    vandrel::bench::runUnit (
        state,
        []
        {
            auto unit = std::make_unique<KadunProcessor>();
            for (const char* id : { "band50", "band800", "band12500" })
                unit->parameterChanged (id, 6.0f);
            for (const char* id : { "band130", "band320", "band2000", "band5000" })
                unit->parameterChanged (id, -4.0f);
            return unit;
        },
        [] (KadunProcessor&, int) { return true; });
}

// Livrix with both sections moved and the shapers driven.
void ChannelLivrix (benchmark::State& state)
{
    vandrel::bench::runUnit (
        state,
        []
        {
            auto unit = std::make_unique<LivrixProcessor>();
            unit->parameterChanged ("low", 6.0f);
            unit->parameterChanged ("high", -4.0f);
            unit->parameterChanged ("gain", 5.0f);
            return unit;
        },
        [] (LivrixProcessor&, int) { return true; });
}

// Krastis with every section moved.
void Krastis (benchmark::State& state)
{
    vandrel::bench::runUnit (
        state,
        []
        {
            auto unit = std::make_unique<KrastisProcessor>();
            for (const char* id : { "lowboost", "lowcut", "bandwidth", "highboost", "highcut" })
                unit->parameterChanged (id, 5.0f);
            return unit;
        },
        [] (KrastisProcessor&, int) { return true; });
}

BENCHMARK_CAPTURE (BarlumEQ, crossfading, true)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BarlumEQ, flat, false)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (Kadun)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (ChannelLivrix)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (Krastis)->Arg (0)->Unit (benchmark::kMicrosecond);
} // namespace
