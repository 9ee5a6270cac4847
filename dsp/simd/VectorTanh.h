#pragma once

// The blocks' fast tanh family: one float arithmetic for one sample (tanhFloat), for the lanes
// of a vector of any instruction set (tanhLanes) and over a block (tanhFloatBlock), so every path gives the same
// floats. Accuracy: within 1.5 float steps of the true tanh (1.19 at worst), odd (-0 kept), exactly +-1 from
// |x| = 9.1 on and for +-infinity; NaN passes. Below |x| = 0.625 an odd polynomial; above, 1 - 2 / (e + 1) with
// e = e^(2 |x|) from a range reduction by powers of two. The neural-model runtime keeps its own rational tanh
// (players/nam), which its models were trained with.

#include "dsp/simd/FloatVectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vandrel::simd
{
// SimdPath.h, which only the sources that choose a path include.
enum class SimdPath;
} // namespace vandrel::simd

namespace vandrel::simd::tanhFamily
{
// Which of the family's branches the lanes may take: both (each lane its own), or one that every lane takes.
enum class TanhBranches
{
    both,
    nearZero,   // every lane's magnitude below 0.625
    ofMagnitude // no lane's magnitude below 0.625 (NaN lanes included)
};

// The kernels once per instruction set (TanhLanes.inc): plain on floats, sse2 on four, avx2 on eight.
#define VANDREL_SIMD_KERNELS "dsp/simd/TanhLanes.inc"
#define VANDREL_SIMD_SETS (VANDREL_SIMD_PLAIN_SET | VANDREL_SIMD_SSE2_SET | VANDREL_SIMD_AVX2_SET)
#include "dsp/simd/ForEachSet.h"

#if defined(__x86_64__)
namespace avx2
{
    // tanhFloatBlock's groups of eight; returns how many samples it did.
    VANDREL_SIMD_AVX2 inline int tanhEights (const float* in, float* out, int n) noexcept { return tanhVectors (in, out, n); }
} // namespace avx2
#endif
} // namespace vandrel::simd::tanhFamily

namespace ModellingDSP::BrastokDSP
{
// The family's one-sample form. Inline, so sample loops overlap it.
inline float tanhFloat (float x) noexcept
{
    namespace family = vandrel::simd::tanhFamily::plain;
    const float a = std::abs (x);
    if (std::isnan (x))
        return x;
    return std::copysign (a < 0.625f ? family::nearZero (a) : family::ofMagnitude (std::min (a, 10.0f)), x);
}

// out[i] = tanhFloat (in[i]) for i < n on the active path, to the bit on every path (eight samples a step on
// AVX2, four on SSE2); in and out may be the same array. [audio thread] No allocation.
void tanhFloatBlock (const float* in, float* out, int n) noexcept;
// The same on the path given (lowered to one the processor runs): any path gives the same floats.
void tanhFloatBlock (const float* in, float* out, int n, vandrel::simd::SimdPath path) noexcept;
} // namespace ModellingDSP::BrastokDSP
