// Real-time factors (seconds of audio per second of CPU, counter "rtf") of every unit the gear browser
// offers, built from its catalogue id as a slot builds it, at its default settings and no oversampling
// choice, at 48 kHz in 64-sample stereo blocks: one row per catalogue row, in catalogue order.

#include "bench/support/SlotPlayer.h"
#include "browser/MenuCatalogue.h"
#include "gear/GearCatalogue.h"

namespace
{
void unitRealTimeFactor (benchmark::State& state, const juce::String& id)
{
    vandrel::bench::runUnit (
        state, [&id] { return RadeRedavuvo2::builtInGearFactory().create (id); }, [] (GearProcessor&, int) { return true; });
}

// One benchmark per catalogue row, registered before main runs them.
[[maybe_unused]] const bool registered = []
{
    for (auto rows : { MenuCatalogue::ampRows(), MenuCatalogue::pedalRows(), MenuCatalogue::fxRows() })
        for (const auto& row : rows)
            if (juce::String (row.id) != MenuCatalogue::headerId)
            {
                const juce::String id (row.id);
                benchmark::RegisterBenchmark ((std::string ("Catalogue/") + row.name).c_str(),
                                              [id] (benchmark::State& state) { unitRealTimeFactor (state, id); })
                    ->Arg (0)
                    ->Unit (benchmark::kMicrosecond);
            }
    return true;
}();
} // namespace
