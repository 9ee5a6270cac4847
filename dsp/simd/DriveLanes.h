#pragma once

// The drive stage's passes four samples at a time in SSE2 lanes, each lane the scalar arithmetic in its
// order (the same floats); each returns how many samples it did (none on the plain path), the caller runs
// the rest one by one.

#include "dsp/simd/SaturationLanes.h"
#include "dsp/simd/SimdPath.h"

namespace ModellingDSP::BrastokDSP::lanes
{
// u[i] = x[i] > 0 ? x[i] gridCompressionFactorInline (x[i] - knee) : x[i]; at or below the knee (x > knee
// exactly where x - knee > 0 in double) the factor is a constant.
inline int compressedGroups (const float* x, float* u, int n, float knee) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    if (! vandrel::simd::onSse2OrAbove())
        return 0;
    const __m128d kneeD = _mm_set1_pd ((double) knee);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 xs = _mm_loadu_ps (x + i);
        const __m128 positive = _mm_cmpgt_ps (xs, _mm_setzero_ps());
        if (_mm_movemask_ps (positive) == 0)
        {
            _mm_storeu_ps (u + i, xs);
            continue;
        }
        const bool anyAboveKnee = _mm_movemask_ps (_mm_cmpgt_ps (xs, _mm_set1_ps (knee))) != 0;
        const auto compress = [kneeD, anyAboveKnee] (__m128d xd)
        {
            return _mm_mul_pd (xd, anyAboveKnee ? gridCompressionFactor2 (_mm_sub_pd (xd, kneeD)) : _mm_set1_pd (0.5451584 + 0.4473253));
        };
        const __m128 compressed = _mm_movelh_ps (_mm_cvtpd_ps (compress (_mm_cvtps_pd (xs))),
                                                 _mm_cvtpd_ps (compress (_mm_cvtps_pd (_mm_movehl_ps (xs, xs)))));
        _mm_storeu_ps (u + i, _mm_or_ps (_mm_and_ps (positive, compressed), _mm_andnot_ps (positive, xs)));
    }
#else
    (void) x, (void) u, (void) n, (void) knee;
#endif
    return i;
}

// w[i] = c - 0.3333333 c c c - offsetShape, c = std::clamp (w[i], -1, 1) taken as max (-1, x) then min (1, .):
// the same choices, NaN included.
inline int cubicGroups (float* w, int n, float offsetShape) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    if (! vandrel::simd::onSse2OrAbove())
        return 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 c = _mm_min_ps (_mm_set1_ps (1.0f), _mm_max_ps (_mm_set1_ps (-1.0f), _mm_loadu_ps (w + i)));
        const __m128 cube = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.3333333f), c), c), c);
        _mm_storeu_ps (w + i, _mm_sub_ps (_mm_sub_ps (c, cube), _mm_set1_ps (offsetShape)));
    }
#else
    (void) w, (void) n, (void) offsetShape;
#endif
    return i;
}
} // namespace ModellingDSP::BrastokDSP::lanes
