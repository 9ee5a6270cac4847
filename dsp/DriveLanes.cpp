// The drive stage's vector half: its passes four samples at a time in SSE2 lanes (below, through the vector
// layer's dsp/simd/ForEachSet.h), each lane the sample step's arithmetic in its order (the same floats).

#if ! defined(VANDREL_SIMD_SET)
#include "dsp/DriveLanes.h"

#include "dsp/SaturationLanes.h"
#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

namespace ModellingDSP::BrastokDSP::driveLanes
{
namespace
{
#define VANDREL_SIMD_KERNELS "dsp/DriveLanes.cpp"
#define VANDREL_SIMD_SETS VANDREL_SIMD_SSE2_SET
#include "dsp/simd/ForEachSet.h"
} // namespace

int compressedGroups (const float* x, float* u, int n, float knee) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
        return sse2::compressedGroups (x, u, n, knee);
#endif
    (void) x, (void) u, (void) n, (void) knee;
    return 0;
}

int cubicGroups (float* w, int n, float offsetShape) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
        return sse2::cubicGroups (w, n, offsetShape);
#endif
    (void) w, (void) n, (void) offsetShape;
    return 0;
}
} // namespace ModellingDSP::BrastokDSP::driveLanes

#else
// ---------------------------------------------------------------------------------------------------------
// The lanes, for SSE2.

// At or below the knee (x > knee exactly where x - knee > 0 in double) the factor is a constant.
int compressedGroups (const float* x, float* u, int n, float knee) noexcept
{
    int i = 0;
    const doubles::Vec kneeD = doubles::splat ((double) knee);
    for (; i + 4 <= n; i += 4)
    {
        const Vec xs = load (x + i);
        const Mask positive = greater (xs, zero());
        if (! anyLane (positive))
        {
            store (u + i, xs);
            continue;
        }
        const bool anyAboveKnee = anyLane (greater (xs, splat (knee)));
        const auto compress = [kneeD, anyAboveKnee] (doubles::Vec xd)
        {
            return doubles::mul (xd, anyAboveKnee ? gridCompressionFactor2 (doubles::sub (xd, kneeD)) : doubles::splat (0.5451584 + 0.4473253));
        };
        const Vec compressed = lowHalves (doubles::toFloat (compress (toDoubleLow (xs))), doubles::toFloat (compress (toDoubleHigh (xs))));
        store (u + i, select (positive, compressed, xs));
    }
    return i;
}

// std::clamp taken as max (-1, x) then min (1, .): the same choices, NaN included.
int cubicGroups (float* w, int n, float offsetShape) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const Vec c = min (splat (1.0f), max (splat (-1.0f), load (w + i)));
        const Vec cube = mul (mul (mul (splat (0.3333333f), c), c), c);
        store (w + i, sub (sub (c, cube), splat (offsetShape)));
    }
    return i;
}
#endif
