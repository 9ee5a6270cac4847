// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the hosting unit with every model
// of its roster, one table: as a slot plays it, 48 kHz, 64-sample stereo blocks, oversampling choices 0, 2 and 4
// (1x, 4x and 16x, the heaviest).

#include "bench/gear/KorvaneUnitRun.h"
#include "gear/impulse_pair/KorvaneRoster.h"

#include <string>

namespace
{
// The roster is constant data, ready before this runs.
[[maybe_unused]] const bool registered = []
{
    for (const auto& row : Korvane::roster())
        if (row.create != nullptr)
            benchmark::RegisterBenchmark ((std::string ("KorvaneUnit/") + row.displayName).c_str(),
                                          [name = row.displayName] (benchmark::State& state)
                                          { vandrel::bench::runKorvaneUnit (state, name); })
                ->Arg (0)
                ->Arg (2)
                ->Arg (4)
                ->Unit (benchmark::kMicrosecond);
    return true;
}();
} // namespace
