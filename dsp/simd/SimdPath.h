#pragma once

// The vector layer's one enum of instruction sets and its one choice among them, decided once per process;
// nothing else tests the processor. The layer's own kernels (dsp/simd) and each block's vector half (a
// source beside the block: dsp/TubeLanes.cpp and the like) are compiled once per set they run on
// (ForEachSet.h) and run on the set chosen here.
//
// The environment variable VANDREL_SIMD (plain, sse2 or avx2), read once at the first call, lowers the path
// for a run, so that tests run every block's plain and SSE2 code on an AVX2 machine. A path the processor
// lacks is lowered to the fastest it has. Kernels that take a path argument (RealFft, tanhFloatBlock, the
// neural runtime's) default to activePath() and run any supported path a caller names.

#include <algorithm>
#include <atomic>

namespace vandrel::simd
{
enum class SimdPath
{
    plain, // portable C++
    sse2,  // every x86-64
    avx2,  // AVX2 with FMA
    avx512 // AVX-512 (F and VL) beside AVX2 with FMA: only the neural runtime's products (productPath())
};

namespace detail
{
    // The decided path, or -1 before the first call. Constant-initialised, so reading it needs no guard: a
    // function-local static's guard made every AVX2 entry that asks save registers it then never used.
    inline constinit std::atomic<int> decidedPath { -1 };

    // Decides the path (machinePath(), lowered where VANDREL_SIMD asks) and keeps it.
    [[gnu::cold, gnu::noinline]] SimdPath decideAndKeepActivePath() noexcept;
} // namespace detail

// AVX2 with FMA where the processor has both, else SSE2 on x86-64, else plain.
SimdPath machinePath() noexcept;

// The path the blocks run: machinePath(), or lower where VANDREL_SIMD asks. Never avx512.
inline SimdPath activePath() noexcept
{
    const int path = detail::decidedPath.load (std::memory_order_relaxed);
    if (path >= 0) [[likely]]
        return static_cast<SimdPath> (path);
    return detail::decideAndKeepActivePath();
}

// A wanted path lowered to one the blocks run on this processor (avx512 to avx2 at most).
inline SimdPath supportedPath (SimdPath wanted) noexcept { return std::min (wanted, machinePath()); }

inline bool onAvx2() noexcept { return activePath() == SimdPath::avx2; }
inline bool onSse2OrAbove() noexcept { return activePath() >= SimdPath::sse2; }

// AVX-512 (F and VL) beside AVX2 with FMA: only the neural runtime's products have avx512 kernels.
bool machineHasAvx512() noexcept;
// Whether those run: the machine has AVX-512 and the path is AVX2 (VANDREL_SIMD=avx2 lowers them to AVX2).
bool onAvx512() noexcept;
// The path the neural runtime's products run: avx512 where onAvx512(), else activePath().
SimdPath productPath() noexcept;
// Whether this processor runs the path (avx512: machineHasAvx512()).
bool machineRuns (SimdPath path) noexcept;
} // namespace vandrel::simd
