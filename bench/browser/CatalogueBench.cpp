// Real-time factors (seconds of audio per second of CPU, counter "rtf") of every unit the gear browser
// offers, built from its catalogue id as a slot builds it, at its default settings and no oversampling
// choice, at 48 kHz in 64-sample stereo blocks: one row per catalogue row, in catalogue order.

#include "bench/support/CatalogueUnits.h"
#include "bench/support/SlotPlayer.h"

namespace
{
void unitRealTimeFactor (benchmark::State& state, const juce::String& id)
{
    vandrel::bench::runUnit (
        state, [&id] { return vandrel::bench::makeCatalogueUnit (id); }, [] (GearProcessor&, int) { return true; });
}

// One benchmark per catalogue row, registered before main runs them.
[[maybe_unused]] const bool registered = []
{
    vandrel::bench::forEachCatalogueUnit ([] (const char* name, const juce::String& id)
    {
        benchmark::RegisterBenchmark ((std::string ("Catalogue/") + name).c_str(),
                                      [id] (benchmark::State& state) { unitRealTimeFactor (state, id); })
            ->Arg (0)
            ->Unit (benchmark::kMicrosecond);
    });
    return true;
}();
} // namespace
