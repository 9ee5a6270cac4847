// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the drive pedals and bass drive units as a slot plays
// them, at 48 kHz in 64-sample host blocks, at oversampling choices 0 to 4 (1x to 16x of the clipping stage).

#include "bench/support/SlotPlayer.h"
#include "gear/GearCatalogue.h"
#include "gear/effects/DrivePedal.h"

#include <algorithm>

namespace
{
void DrivePedal (benchmark::State& state, const char* catalogueName)
{
    vandrel::bench::runUnit (
        state, [catalogueName] { return RadeRedavuvo2::builtInGearFactory().create (catalogueName); },
        [] (GearProcessor& unit, int choice)
        {
            // The choice is in use, except in a pedal whose chain leaves the clipping stage out (the Spelzor
            // Boost), where it never plays.
            const auto* pedal = dynamic_cast<Effects::DrivePedal*> (&unit);
            if (pedal == nullptr)
                return false;
            const auto chain = pedal->getPedalModel().chain;
            const bool clips = std::any_of (chain.begin(), chain.end(), [] (const auto& step) { return step.kind == Effects::StepKind::clipper; });
            return ! clips || pedal->getClipper().getIndexInUse() == choice;
        });
}

BENCHMARK_CAPTURE (DrivePedal, SPELZORBoost, "SPELZORBoost")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, SPELZOROverdrive, "SPELZOROverdrive")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, SPELZORDistortion, "SPELZORDistortion")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, Klilri, "Klilri")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, Femvo, "Femvo")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, Vrivrik, "Vrivrik")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, FlogarDistortion, "FlogarDistortion")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, Sletvan, "Sletvan")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, SletvanX, "SletvanX")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, Screamer, "Screamer")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, Zefen, "Zefen")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, Kutvard, "Kutvard")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, Numlen, "Numlen")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
// The bass drive units run the same chain.
BENCHMARK_CAPTURE (DrivePedal, Remnel, "REMNEL")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (DrivePedal, Slekus, "SLEKUS")->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
} // namespace
