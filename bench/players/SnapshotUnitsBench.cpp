// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the six snapshot units as a slot
// plays them: the Snapshot Player with its default snapshot and the five embedded units, at 48 kHz in
// 64-sample stereo blocks, at oversampling choices 0 to 3 (1x to 8x).

#include "bench/support/SlotPlayer.h"
#include "players/snapshot/SnapshotProcessor.h"
#include "players/snapshot/TessmarkExtraProcessor.h"

#include <cstdlib>

namespace
{
// The Snapshot Player creates its folders in the user's configuration folder: a temporary one here.
struct TemporaryConfigFolder
{
    TemporaryConfigFolder()
    {
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        folder.createDirectory();
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryConfigFolder()
    {
        if (previous.has_value())
            setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::createTempFile ("snapshot-bench");
    std::optional<std::string> previous;
};

void SnapshotPlayer (benchmark::State& state)
{
    TemporaryConfigFolder config;
    vandrel::bench::runUnit (state, [] { return std::make_unique<SnapshotProcessor>(); },
                             [] (SnapshotProcessor& unit, int choice) {
                                 auto& switcher = unit.getPlayer().switcher;
                                 return ! switcher.fadePending.load() && switcher.playing().oversampler.getCurrentFactorIndex() == choice;
                             });
}

void EmbeddedUnit (benchmark::State& state, size_t row)
{
    vandrel::bench::runUnit (
        state,
        [row] {
            const RadeRedavuvo2::GearRequest request { RadeRedavuvo2::snapshotUnits[row].name, {}, &RadeRedavuvo2::snapshotUnits[row] };
            auto unit = TessmarkExtraProcessor::create (request);
            return std::unique_ptr<TessmarkExtraProcessor> (static_cast<TessmarkExtraProcessor*> (unit.release()));
        },
        [] (TessmarkExtraProcessor& unit, int choice) { return unit.getChain().oversampler.getCurrentFactorIndex() == choice; });
}

void Benmel (benchmark::State& state) { EmbeddedUnit (state, 0); }
void Gelex (benchmark::State& state) { EmbeddedUnit (state, 1); }
void Kunsor (benchmark::State& state) { EmbeddedUnit (state, 2); }
void Letmek (benchmark::State& state) { EmbeddedUnit (state, 3); }
void Razel (benchmark::State& state) { EmbeddedUnit (state, 4); }

BENCHMARK (SnapshotPlayer)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Benmel)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Gelex)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Kunsor)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Letmek)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (Razel)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
} // namespace
