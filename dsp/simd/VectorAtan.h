#pragma once

// atan over a block, four samples at a time on SSE2 and one at a time on the plain path, the same arithmetic
// and so the same bits on both: within two float steps of std::atan. The argument is reduced to
// |x| <= tan (pi / 8) by the identities around tan (pi / 8) and tan (3 pi / 8), then an odd polynomial of
// degree 9; +-pi / 2 at +-infinity, NaN stays NaN.

#include "dsp/simd/SimdPath.h"
#include "dsp/simd/VectorMap.h"

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace ModellingDSP::BrastokDSP
{
namespace detail
{
    // One lane of atan4, step for step.
    inline float atan1 (float x) noexcept
    {
        const float ax = std::bit_cast<float> (std::bit_cast<std::uint32_t> (x) & 0x7fffffffu);
        const bool above = ax > 2.414213562373095f;
        const bool middle = ! above && ax > 0.4142135623730950f;

        const float numerator = above ? -1.0f : (middle ? ax - 1.0f : ax);
        const float denominator = above ? ax : (middle ? ax + 1.0f : 1.0f);
        const float r = numerator / denominator;
        const float base = above ? 1.5707963267948966f : (middle ? 0.7853981633974483f : 0.0f);

        const float z = r * r;
        float p = 8.05374449538e-2f;
        p = p * z - 1.38776856032e-1f;
        p = p * z + 1.99777106478e-1f;
        p = p * z - 3.33329491539e-1f;
        const float result = base + (p * z * r + r);
        return std::bit_cast<float> (std::bit_cast<std::uint32_t> (result) | (std::bit_cast<std::uint32_t> (x) & 0x80000000u));
    }
} // namespace detail

#if defined(__SSE2__)
namespace detail
{
    inline __m128 atan4 (__m128 x) noexcept
    {
        const __m128 signMask = _mm_set1_ps (-0.0f);
        const __m128 sign = _mm_and_ps (x, signMask);
        const __m128 ax = _mm_andnot_ps (signMask, x);
        const __m128 one = _mm_set1_ps (1.0f);

        const __m128 above = _mm_cmpgt_ps (ax, _mm_set1_ps (2.414213562373095f));
        const __m128 middle = _mm_andnot_ps (above, _mm_cmpgt_ps (ax, _mm_set1_ps (0.4142135623730950f)));
        const auto select = [] (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };

        // above: pi/2 + atan (-1 / x); middle: pi/4 + atan ((x - 1) / (x + 1)).
        const __m128 numerator = select (above, _mm_set1_ps (-1.0f), select (middle, _mm_sub_ps (ax, one), ax));
        const __m128 denominator = select (above, ax, select (middle, _mm_add_ps (ax, one), one));
        const __m128 r = _mm_div_ps (numerator, denominator);
        const __m128 base = select (above, _mm_set1_ps (1.5707963267948966f), _mm_and_ps (middle, _mm_set1_ps (0.7853981633974483f)));

        const __m128 z = _mm_mul_ps (r, r);
        __m128 p = _mm_set1_ps (8.05374449538e-2f);
        p = _mm_sub_ps (_mm_mul_ps (p, z), _mm_set1_ps (1.38776856032e-1f));
        p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (1.99777106478e-1f));
        p = _mm_sub_ps (_mm_mul_ps (p, z), _mm_set1_ps (3.33329491539e-1f));
        const __m128 result = _mm_add_ps (base, _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, z), r), r));
        return _mm_or_ps (result, sign);
    }
} // namespace detail
#endif

// out[i] = atan (in[i]) for n samples; out may be in.
inline void atanBlock (const float* in, float* out, int n, vandrel::simd::SimdPath path = vandrel::simd::activePath()) noexcept
{
#if defined(__SSE2__)
    if (path >= vandrel::simd::SimdPath::sse2)
    {
        detail::mapFours (in, out, n, detail::atan4);
        return;
    }
#endif
    (void) path;
    for (int i = 0; i < n; ++i)
        out[i] = detail::atan1 (in[i]);
}
} // namespace ModellingDSP::BrastokDSP
