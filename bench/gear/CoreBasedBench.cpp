// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the core-based amp units as a slot
// plays them, at 48 kHz in 64-sample host blocks, at oversampling choices 0 to 3 (the cores at 1x to 8x) for
// the Mutzel amps and 0 and 2 (1x and 4x) for the others, each on the channel a fresh unit plays; the spring
// units with that channel's reverb at 5; the bass units at choices 0 and 2 of their distortion stage.

#include "bench/support/SlotPlayer.h"
#include "gear/amps/core_based/BassUnits.h"
#include "gear/amps/core_based/Brovel.h"
#include "gear/amps/core_based/Bumfen.h"
#include "gear/amps/core_based/Mutzel.h"
#include "gear/amps/core_based/Nisrel.h"
#include "gear/amps/core_based/Prarsor.h"
#include "gear/amps/core_based/Sitli.h"
#include "gear/amps/core_based/Skumnis.h"
#include "gear/amps/core_based/Spatla.h"
#include "gear/amps/core_based/Stimlex.h"
#include "gear/amps/core_based/Tultis.h"
#include "gear/amps/core_based/Vildar.h"

namespace
{
// The factor switch has completed once the playing channel (the selector's, else the first) runs at the choice's factor.
// `reverbId`: a reverb knob set to 5 before the first block (delivered with it).
template <typename Unit>
void run (benchmark::State& state, const char* reverbId = nullptr)
{
    const auto make = [reverbId]
    {
        auto unit = std::make_unique<Unit>();
        if (reverbId != nullptr)
        {
            auto* reverb = unit->getDirtManager()->parameterState.getParameter (reverbId);
            reverb->setValueNotifyingHost (reverb->convertTo0to1 (5.0f));
        }
        return unit;
    };
    vandrel::bench::runUnit (state, make, [] (Unit& unit, int choice)
    {
        const int playing = unit.hasSelector() ? unit.getSelector().getActiveChannel() : 0;
        const auto& channel = dynamic_cast<const CoreBased::LambdaChannel&> (unit.getChannel (playing));
        return channel.getLambda().getCurrentFactorIndex() == choice;
    });
}

void Strusnar (benchmark::State& state) { run<CoreBased::StrusnarProcessor> (state); }
void Lutwen (benchmark::State& state) { run<CoreBased::LutwenProcessor> (state); }
void Slisper (benchmark::State& state) { run<CoreBased::SlisperProcessor> (state); }
BENCHMARK (Strusnar)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Lutwen)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Slisper)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

void Brovel (benchmark::State& state) { run<CoreBased::BrovelProcessor> (state); }
void Hetlund (benchmark::State& state) { run<CoreBased::HetlundProcessor> (state); }
void NisrelMetal (benchmark::State& state) { run<CoreBased::NisrelMetalProcessor> (state); }
void NisrelFunk (benchmark::State& state) { run<CoreBased::NisrelFunkProcessor> (state); }
void Vildar (benchmark::State& state) { run<CoreBased::VildarProcessor> (state); }
void Prarsor (benchmark::State& state) { run<CoreBased::PrarsorProcessor> (state); }
void StimlexHeavy (benchmark::State& state) { run<CoreBased::StimlexHeavyProcessor> (state); }
BENCHMARK (Brovel)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Hetlund)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (NisrelMetal)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (NisrelFunk)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Vildar)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Prarsor)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (StimlexHeavy)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);

void Skumnis (benchmark::State& state) { run<CoreBased::SkumnisProcessor> (state); }
void Sitli (benchmark::State& state) { run<CoreBased::SitliProcessor> (state); }
void Bumfen (benchmark::State& state) { run<CoreBased::BumfenProcessor> (state); }
void Spatla (benchmark::State& state) { run<CoreBased::SpatlaProcessor> (state); }
BENCHMARK (Skumnis)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Sitli)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Bumfen)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Spatla)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);

void Tultis (benchmark::State& state) { run<CoreBased::TultisProcessor> (state, "leadreverb"); }
BENCHMARK (Tultis)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);

void StimlexClean (benchmark::State& state) { run<CoreBased::StimlexCleanProcessor> (state, "reverb"); }
void StimlexCrunch (benchmark::State& state) { run<CoreBased::StimlexCrunchProcessor> (state, "reverb"); }
BENCHMARK (StimlexClean)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (StimlexCrunch)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);

// The bass units: the factor switch has completed once the distortion stage runs at the choice's factor.
template <typename Unit>
void runBass (benchmark::State& state)
{
    vandrel::bench::runUnit (state, [] { return std::make_unique<Unit>(); },
                             [] (Unit& unit, int choice) { return unit.getClipper().getIndexInUse() == choice; });
}

void Remnel (benchmark::State& state) { runBass<CoreBased::RemnelProcessor> (state); }
void Slekus (benchmark::State& state) { runBass<CoreBased::SlekusProcessor> (state); }
BENCHMARK (Remnel)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (Slekus)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
