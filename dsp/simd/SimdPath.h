#pragma once

// The vector layer's one choice of instruction set. Every block's vector kernels live under dsp/simd and run
// on the path chosen here, decided once per process; nothing else tests the processor.
//
// The environment variable VANDREL_SIMD (plain, sse2 or avx2), read once at the first call, lowers the path
// for a run, so that tests run every block's plain and SSE2 code on an AVX2 machine. A path the processor
// lacks is lowered to the fastest it has. Kernels that take a path argument (RealFft, tanhFloatBlock) default to
// activePath() and run any supported path a caller names.

#include <algorithm>
#include <atomic>

namespace vandrel::simd
{
enum class SimdPath
{
    plain, // portable C++
    sse2,  // every x86-64
    avx2   // AVX2 with FMA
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

// The path the blocks run: machinePath(), or lower where VANDREL_SIMD asks.
inline SimdPath activePath() noexcept
{
    const int path = detail::decidedPath.load (std::memory_order_relaxed);
    if (path >= 0) [[likely]]
        return static_cast<SimdPath> (path);
    return detail::decideAndKeepActivePath();
}

// A wanted path lowered to one this processor runs.
inline SimdPath supportedPath (SimdPath wanted) noexcept { return std::min (wanted, machinePath()); }

inline bool onAvx2() noexcept { return activePath() == SimdPath::avx2; }
inline bool onSse2OrAbove() noexcept { return activePath() >= SimdPath::sse2; }

// AVX-512 (F and VL) beside AVX2 with FMA. Apart from SimdPath: only the neural runtime's products have
// AVX-512 kernels.
bool machineHasAvx512() noexcept;
// Whether those run: the machine has AVX-512 and the path is AVX2 (VANDREL_SIMD=avx2 lowers them to AVX2).
bool onAvx512() noexcept;
} // namespace vandrel::simd
