#pragma once

// tanh over a block, four samples at a time (SSE2, every x86-64; std::tanh elsewhere). Within a few float
// steps of std::tanh: an odd polynomial below |x| = 0.625, 1 - 2 / (e^2|x| + 1) above it with a
// range-reduced e^x, exactly +-1 from |x| = 10 on. NaN stays NaN.

#include <cmath>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace ModellingDSP::BrastokDSP
{
#if defined(__SSE2__)
namespace detail
{
    inline __m128 tanh4 (__m128 x) noexcept
    {
        const __m128 signMask = _mm_set1_ps (-0.0f);
        const __m128 sign = _mm_and_ps (x, signMask);
        const __m128 ax = _mm_min_ps (_mm_andnot_ps (signMask, x), _mm_set1_ps (10.0f));

        // Small arguments.
        const __m128 z = _mm_mul_ps (x, x);
        __m128 p = _mm_set1_ps (-5.70498872745e-3f);
        p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (2.06390887954e-2f));
        p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (-5.37397155531e-2f));
        p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (1.33314422036e-1f));
        p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (-3.33332819422e-1f));
        const __m128 small = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, z), x), x);

        // e^(2|x|): 2|x| = n ln 2 + r, |r| <= ln 2 / 2.
        const __m128 e2 = _mm_add_ps (ax, ax);
        const __m128i n = _mm_cvtps_epi32 (_mm_mul_ps (e2, _mm_set1_ps (1.44269504089f))); // round to nearest
        const __m128 nf = _mm_cvtepi32_ps (n);
        __m128 r = _mm_sub_ps (e2, _mm_mul_ps (nf, _mm_set1_ps (0.693359375f)));
        r = _mm_sub_ps (r, _mm_mul_ps (nf, _mm_set1_ps (-2.12194440e-4f)));
        __m128 q = _mm_set1_ps (1.9875691500e-4f);
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (1.3981999507e-3f));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (8.3334519073e-3f));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (4.1665795894e-2f));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (1.6666665459e-1f));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (5.0000001201e-1f));
        q = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (q, r), r), r), _mm_set1_ps (1.0f));
        const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
        const __m128 e = _mm_mul_ps (q, scale);
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 large = _mm_or_ps (_mm_sub_ps (one, _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (e, one))), sign);

        const __m128 useSmall = _mm_cmplt_ps (ax, _mm_set1_ps (0.625f));
        const __m128 result = _mm_or_ps (_mm_and_ps (useSmall, small), _mm_andnot_ps (useSmall, large));
        // NaN compares false above and would take the large branch: pass it through.
        const __m128 isNaN = _mm_cmpunord_ps (x, x);
        return _mm_or_ps (_mm_and_ps (isNaN, x), _mm_andnot_ps (isNaN, result));
    }
} // namespace detail
#endif

// out[i] = tanh (in[i]) for i < n; in and out may be the same array. [audio thread] No allocation.
inline void tanhBlock (const float* in, float* out, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, detail::tanh4 (_mm_loadu_ps (in + i)));
    if (i < n)
    {
        float tail[4] = {};
        for (int j = 0; i + j < n; ++j)
            tail[j] = in[i + j];
        _mm_storeu_ps (tail, detail::tanh4 (_mm_loadu_ps (tail)));
        for (int j = 0; i + j < n; ++j)
            out[i + j] = tail[j];
        return;
    }
#endif
    for (; i < n; ++i)
        out[i] = std::tanh (in[i]);
}
} // namespace ModellingDSP::BrastokDSP
