#include "dsp/simd/SimdPath.h"

#include <cstdlib>
#include <cstring>

namespace vandrel::simd
{
SimdPath machinePath() noexcept
{
#if defined(__x86_64__)
    // The CPU model initialised first: this may run from a static initialiser before the runtime's own.
    static const SimdPath path = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? SimdPath::avx2 : SimdPath::sse2;
    }();
    return path;
#else
    return SimdPath::plain;
#endif
}

bool machineHasAvx512() noexcept
{
#if defined(__x86_64__)
    static const bool has = machinePath() == SimdPath::avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
    return has;
#else
    return false;
#endif
}

bool onAvx512() noexcept
{
    static const bool on = []
    {
        const char* wanted = std::getenv ("VANDREL_SIMD");
        return machineHasAvx512() && activePath() == SimdPath::avx2 && (wanted == nullptr || std::strcmp (wanted, "avx2") != 0);
    }();
    return on;
}

SimdPath productPath() noexcept { return onAvx512() ? SimdPath::avx512 : activePath(); }

bool machineRuns (SimdPath path) noexcept { return path == SimdPath::avx512 ? machineHasAvx512() : path <= machinePath(); }

// Threads that race here decide the same path.
SimdPath detail::decideAndKeepActivePath() noexcept
{
    const SimdPath machine = machinePath();
    const char* wanted = std::getenv ("VANDREL_SIMD");
    SimdPath path = machine;
    if (wanted != nullptr && std::strcmp (wanted, "plain") == 0)
        path = SimdPath::plain;
    else if (wanted != nullptr && std::strcmp (wanted, "sse2") == 0)
        path = std::min (SimdPath::sse2, machine);
    decidedPath.store (static_cast<int> (path), std::memory_order_relaxed);
    return path;
}

namespace
{
// Decided while the library loads, not at a first call on the audio thread.
[[maybe_unused]] const SimdPath decidedAtLoad = activePath();
} // namespace
} // namespace vandrel::simd
