#pragma once

// tanh over a block, four samples at a time (SSE2, every x86-64). tanhBlock: within a few float steps of
// std::tanh (std::tanh elsewhere): an odd polynomial below |x| = 0.625, 1 - 2 / (e^2|x| + 1) above it with a
// range-reduced e^x, exactly +-1 from |x| = 10 on; NaN stays NaN; eight lanes a step where AVX2 runs (checked
// once at load time), the same floats. tanhFloatBlock: tanhFloat to the bit (four lanes of doubles a step on
// AVX2, two on SSE2).

#include "dsp/Saturation.h"
#include "dsp/VectorMap.h"

#include <cmath>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif
#if defined(__x86_64__)
    #include <immintrin.h>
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

    // The lanes' early cases of tanhFloat over t, the four lanes' results from the arithmetic.
    inline __m128 tanhFloatEarlyCases (__m128 x, __m128 t) noexcept
    {
        const __m128 signMask = _mm_set1_ps (-0.0f);
        const __m128 sign = _mm_and_ps (signMask, x);
        const __m128 result = _mm_or_ps (_mm_andnot_ps (signMask, t), sign);
        const __m128 ax = _mm_andnot_ps (signMask, x);
        const __m128 keep = _mm_or_ps (_mm_cmplt_ps (ax, _mm_set1_ps (0x1p-13f)), _mm_cmpunord_ps (x, x));
        const __m128 flat = _mm_andnot_ps (keep, _mm_cmpnlt_ps (ax, _mm_set1_ps (9.5f)));
        const __m128 one = _mm_or_ps (_mm_set1_ps (1.0f), sign);
        const __m128 early = _mm_or_ps (_mm_and_ps (keep, x), _mm_and_ps (flat, one));
        return _mm_or_ps (_mm_andnot_ps (_mm_or_ps (keep, flat), result), early);
    }

    // tanhFloat of the two floats in x's low lanes, into the low lanes of the result: tanhFloat's operations
    // in its order on each lane (in double, two lanes a register), so each lane equals tanhFloat to the bit.
    inline __m128 tanhFloat2 (__m128 x) noexcept
    {
        const __m128d xd = _mm_cvtps_pd (x);
        const __m128d a = _mm_andnot_pd (_mm_set1_pd (-0.0), xd);

        const __m128d y = _mm_add_pd (a, a);
        const __m128i n = _mm_cvttpd_epi32 (_mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (1.4426950408889634)), _mm_set1_pd (0.5)));
        const __m128d nd = _mm_cvtepi32_pd (n);
        const __m128d r = _mm_sub_pd (_mm_sub_pd (y, _mm_mul_pd (nd, _mm_set1_pd (6.93147180369123816490e-01))),
                                      _mm_mul_pd (nd, _mm_set1_pd (1.90821492927058770002e-10)));
        const __m128d r2 = _mm_mul_pd (r, r), r4 = _mm_mul_pd (r2, r2), r8 = _mm_mul_pd (r4, r4);

        auto mul = [] (__m128d p, __m128d q) { return _mm_mul_pd (p, q); };
        auto add = [] (__m128d p, __m128d q) { return _mm_add_pd (p, q); };
        auto c = [] (double v) { return _mm_set1_pd (v); };
        // pair (u, v) = u + r v
        auto pair = [&] (double u, double v) { return add (c (u), mul (r, c (v))); };

        const __m128d p1 = add (add (c (1.0), r), mul (r2, pair (1.0 / 2.0, 1.0 / 6.0)));
        const __m128d p2 = mul (r4, add (pair (1.0 / 24.0, 1.0 / 120.0), mul (r2, pair (1.0 / 720.0, 1.0 / 5040.0))));
        const __m128d p3 = mul (r8, add (pair (1.0 / 40320.0, 1.0 / 362880.0), mul (r2, pair (1.0 / 3628800.0, 1.0 / 39916800.0))));
        const __m128d p = add (add (p1, p2), p3);

        // 2^n from the exponent field: (n + 1023) << 52 in each 64-bit lane.
        const __m128i biased = _mm_unpacklo_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (1023)), _mm_setzero_si128());
        const __m128d scale = _mm_castsi128_pd (_mm_slli_epi64 (biased, 52));
        const __m128d e = _mm_sub_pd (_mm_mul_pd (scale, p), c (1.0));
        // The cases tanhFloat returns early (each lane of them ignores the arithmetic): |x| below 2^-13
        // gives x, |x| from 9.5 on gives +-1, NaN gives x.
        return tanhFloatEarlyCases (x, _mm_cvtpd_ps (_mm_div_pd (e, _mm_add_pd (e, c (2.0)))));
    }


} // namespace detail
#endif

#if defined(__x86_64__)
namespace detail
{
    // tanh4's operations on eight lanes (AVX2): each lane equals tanh4's to the bit.
    [[gnu::target ("avx2")]] inline __m256 tanh8Avx2 (__m256 x) noexcept
    {
        const __m256 signMask = _mm256_set1_ps (-0.0f);
        const __m256 sign = _mm256_and_ps (x, signMask);
        const __m256 ax = _mm256_min_ps (_mm256_andnot_ps (signMask, x), _mm256_set1_ps (10.0f));

        const __m256 z = _mm256_mul_ps (x, x);
        __m256 p = _mm256_set1_ps (-5.70498872745e-3f);
        p = _mm256_add_ps (_mm256_mul_ps (p, z), _mm256_set1_ps (2.06390887954e-2f));
        p = _mm256_add_ps (_mm256_mul_ps (p, z), _mm256_set1_ps (-5.37397155531e-2f));
        p = _mm256_add_ps (_mm256_mul_ps (p, z), _mm256_set1_ps (1.33314422036e-1f));
        p = _mm256_add_ps (_mm256_mul_ps (p, z), _mm256_set1_ps (-3.33332819422e-1f));
        const __m256 small = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (p, z), x), x);

        const __m256 e2 = _mm256_add_ps (ax, ax);
        const __m256i n = _mm256_cvtps_epi32 (_mm256_mul_ps (e2, _mm256_set1_ps (1.44269504089f)));
        const __m256 nf = _mm256_cvtepi32_ps (n);
        __m256 r = _mm256_sub_ps (e2, _mm256_mul_ps (nf, _mm256_set1_ps (0.693359375f)));
        r = _mm256_sub_ps (r, _mm256_mul_ps (nf, _mm256_set1_ps (-2.12194440e-4f)));
        __m256 q = _mm256_set1_ps (1.9875691500e-4f);
        q = _mm256_add_ps (_mm256_mul_ps (q, r), _mm256_set1_ps (1.3981999507e-3f));
        q = _mm256_add_ps (_mm256_mul_ps (q, r), _mm256_set1_ps (8.3334519073e-3f));
        q = _mm256_add_ps (_mm256_mul_ps (q, r), _mm256_set1_ps (4.1665795894e-2f));
        q = _mm256_add_ps (_mm256_mul_ps (q, r), _mm256_set1_ps (1.6666665459e-1f));
        q = _mm256_add_ps (_mm256_mul_ps (q, r), _mm256_set1_ps (5.0000001201e-1f));
        q = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (q, r), r), r), _mm256_set1_ps (1.0f));
        const __m256 scale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (n, _mm256_set1_epi32 (127)), 23));
        const __m256 e = _mm256_mul_ps (q, scale);
        const __m256 one = _mm256_set1_ps (1.0f);
        const __m256 large = _mm256_or_ps (_mm256_sub_ps (one, _mm256_div_ps (_mm256_set1_ps (2.0f), _mm256_add_ps (e, one))), sign);

        const __m256 useSmall = _mm256_cmp_ps (ax, _mm256_set1_ps (0.625f), _CMP_LT_OQ);
        const __m256 result = _mm256_or_ps (_mm256_and_ps (useSmall, small), _mm256_andnot_ps (useSmall, large));
        const __m256 isNaN = _mm256_cmp_ps (x, x, _CMP_UNORD_Q);
        return _mm256_or_ps (_mm256_and_ps (isNaN, x), _mm256_andnot_ps (isNaN, result));
    }

    // tanhBlock's groups of eight on AVX2; returns how many samples it did.
    [[gnu::target ("avx2")]] inline int tanhEightsAvx2 (const float* in, float* out, int n) noexcept
    {
        int i = 0;
        for (; i + 8 <= n; i += 8)
            _mm256_storeu_ps (out + i, tanh8Avx2 (_mm256_loadu_ps (in + i)));
        return i;
    }

    // u + r v (a multiply, then an add).
    [[gnu::target ("avx2")]] inline __m256d seriesPairAvx2 (__m256d r, double u, double v) noexcept
    {
        return _mm256_add_pd (_mm256_set1_pd (u), _mm256_mul_pd (r, _mm256_set1_pd (v)));
    }

    // tanhFloat2's operations on four lanes of doubles (AVX2, multiplies and adds kept apart): each lane
    // equals tanhFloat to the bit.
    [[gnu::target ("avx2")]] inline __m128 tanhFloat4Avx2 (__m128 x) noexcept
    {
        const __m256d xd = _mm256_cvtps_pd (x);
        const __m256d a = _mm256_andnot_pd (_mm256_set1_pd (-0.0), xd);

        const __m256d y = _mm256_add_pd (a, a);
        const __m128i n = _mm256_cvttpd_epi32 (_mm256_add_pd (_mm256_mul_pd (y, _mm256_set1_pd (1.4426950408889634)), _mm256_set1_pd (0.5)));
        const __m256d nd = _mm256_cvtepi32_pd (n);
        const __m256d r = _mm256_sub_pd (_mm256_sub_pd (y, _mm256_mul_pd (nd, _mm256_set1_pd (6.93147180369123816490e-01))),
                                         _mm256_mul_pd (nd, _mm256_set1_pd (1.90821492927058770002e-10)));
        const __m256d r2 = _mm256_mul_pd (r, r), r4 = _mm256_mul_pd (r2, r2), r8 = _mm256_mul_pd (r4, r4);

        const __m256d p1 = _mm256_add_pd (_mm256_add_pd (_mm256_set1_pd (1.0), r), _mm256_mul_pd (r2, seriesPairAvx2 (r, 1.0 / 2.0, 1.0 / 6.0)));
        const __m256d p2 = _mm256_mul_pd (r4, _mm256_add_pd (seriesPairAvx2 (r, 1.0 / 24.0, 1.0 / 120.0),
                                                             _mm256_mul_pd (r2, seriesPairAvx2 (r, 1.0 / 720.0, 1.0 / 5040.0))));
        const __m256d p3 = _mm256_mul_pd (r8, _mm256_add_pd (seriesPairAvx2 (r, 1.0 / 40320.0, 1.0 / 362880.0),
                                                             _mm256_mul_pd (r2, seriesPairAvx2 (r, 1.0 / 3628800.0, 1.0 / 39916800.0))));
        const __m256d p = _mm256_add_pd (_mm256_add_pd (p1, p2), p3);

        const __m256i biased = _mm256_cvtepi32_epi64 (_mm_add_epi32 (n, _mm_set1_epi32 (1023)));
        const __m256d scale = _mm256_castsi256_pd (_mm256_slli_epi64 (biased, 52));
        const __m256d e = _mm256_sub_pd (_mm256_mul_pd (scale, p), _mm256_set1_pd (1.0));
        return tanhFloatEarlyCases (x, _mm256_cvtpd_ps (_mm256_div_pd (e, _mm256_add_pd (e, _mm256_set1_pd (2.0)))));
    }

    // tanhFloatBlock's groups of four on AVX2; returns how many samples it did.
    [[gnu::target ("avx2")]] inline int tanhFloatFoursAvx2 (const float* in, float* out, int n) noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (out + i, tanhFloat4Avx2 (_mm_loadu_ps (in + i)));
        return i;
    }

    // Read once at load time (the CPU model initialised first: this may run before the runtime's own
    // constructor does).
    inline const bool tanhOnAvx2 = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
} // namespace detail
#endif

// out[i] = tanh (in[i]) for i < n; in and out may be the same array. [audio thread] No allocation.
// useAvx2 false keeps to the SSE2 path (for tests); both give the same floats.
inline void tanhBlock (const float* in, float* out, int n, bool useAvx2 = true) noexcept
{
#if defined(__SSE2__)
    int i = 0;
    #if defined(__x86_64__)
    if (useAvx2 && detail::tanhOnAvx2)
        i = detail::tanhEightsAvx2 (in, out, n);
    #endif
    (void) useAvx2;
    detail::mapFours (in + i, out + i, n - i, detail::tanh4);
#else
    (void) useAvx2;
    for (int i = 0; i < n; ++i)
        out[i] = std::tanh (in[i]);
#endif
}

// out[i] = tanhFloat (in[i]) for i < n, identical to it to the bit (several samples a step where SSE2 is
// there); in and out may be the same array. [audio thread] No allocation.
// useAvx2 false keeps to the SSE2 path (for tests).
inline void tanhFloatBlock (const float* in, float* out, int n, bool useAvx2 = true) noexcept
{
    int i = 0;
#if defined(__x86_64__)
    if (useAvx2 && detail::tanhOnAvx2)
        i = detail::tanhFloatFoursAvx2 (in, out, n);
#else
    (void) useAvx2;
#endif
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps (in + i);
        _mm_storeu_ps (out + i, _mm_movelh_ps (detail::tanhFloat2 (x), detail::tanhFloat2 (_mm_movehl_ps (x, x))));
    }
#endif
    for (; i < n; ++i)
        out[i] = tanhFloat (in[i]);
}
} // namespace ModellingDSP::BrastokDSP
