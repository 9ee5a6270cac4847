// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the drive pedals as a slot plays
// them, at 48 kHz in 64-sample host blocks, at oversampling choices 0 to 4 (1x to 16x of the clipping stage).

#include "bench/support/SineBlocks.h"
#include "bench/support/SlotPlayer.h"
#include "gear/GearCatalogue.h"

namespace
{
void DrivePedal (benchmark::State& state, const char* catalogueName)
{
    const int choice = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce; // the units' parameter state
    juce::ScopedNoDenormals noDenormals;  // as the processor's audio callback
    auto unit = RadeRedavuvo2::builtInGearFactory().create (catalogueName);
    unit->prepare ({ 48000.0, 64, 2 });

    vandrel::bench::SineBlocks blocks (48000.0, 64);
    const auto play = vandrel::bench::slotPlayer (*unit, choice);

    blocks.settle (play);
    for (auto _ : state)
        blocks.next (play);
    blocks.report (state, choice);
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
} // namespace
