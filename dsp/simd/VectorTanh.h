#pragma once

// The one fast tanh of the blocks, on every path the same floats: tanhFloat (Saturation.h) for one sample,
// tanhFloatLanes for four in a vector kernel, tanhFloatBlock over a block. Its accuracy: the float nearest
// the true tanh or, rarely, its neighbour, so within 3e-8 of it (half a step of the floats near 1) and never
// more than one float step off; odd (tanh (-x) = -tanh x, -0 kept); exactly +-1 from |x| = 9.5 on and for
// +-infinity; NaN passes. The arithmetic is in double (expm1 (2 |x|) from a range reduction and a series,
// then e / (e + 2)), two lanes a register on SSE2 and four on AVX2.
// The neural-model runtime keeps its own rational tanh (players/nam): its models were trained with it.

#include "dsp/simd/SaturationLanes.h"
#include "dsp/simd/SimdPath.h"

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
    using TanhFloats4 = float __attribute__ ((vector_size (16)));
    using TanhDoubles4 = double __attribute__ ((vector_size (32)));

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

    // tanhFloat's arithmetic on |x| in double, lane by lane in its order: e = expm1 (2 |x|), e / (e + 2).
    template <typename D>
    [[gnu::always_inline]] inline D tanhFloatMagnitudeLanes (const D& a) noexcept
    {
        const D y = a + a;
        D n, scale;
        truncatedPowerOfTwo (y * 1.4426950408889634 + 0.5, n, scale);
        const D r = (y - n * ln2High) - n * ln2Low;
        const D e = scale * expSeries (r) - 1.0;
        return e / (e + 2.0);
    }

    // tanhFloat of four floats, each lane to the bit: in double two lanes a register (D = __m128d) or, inside
    // an AVX2 function, four (D = TanhDoubles4); the cases tanhFloat returns early (|x| below 2^-13 gives x,
    // from 9.5 on +-1, NaN x) from tanhFloatEarlyCases.
    template <typename D>
    [[gnu::always_inline]] inline __m128 tanhFloatLanes (__m128 x) noexcept
    {
        // Lanes from 9.5 on (NaN among them) compute on 9.5 and are replaced.
        const __m128 a = _mm_min_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), x), _mm_set1_ps (9.5f));
        __m128 t;
        if constexpr (sizeof (D) == 16)
        {
            const __m128 low = _mm_cvtpd_ps (tanhFloatMagnitudeLanes<D> (_mm_cvtps_pd (a)));
            const __m128 high = _mm_cvtpd_ps (tanhFloatMagnitudeLanes<D> (_mm_cvtps_pd (_mm_movehl_ps (a, a))));
            t = _mm_movelh_ps (low, high);
        }
        else
        {
            static_assert (sizeof (D) == 32);
            t = (__m128) __builtin_convertvector (tanhFloatMagnitudeLanes<D> (__builtin_convertvector ((TanhFloats4) a, D)), TanhFloats4);
        }
        return tanhFloatEarlyCases (x, t);
    }
} // namespace detail
#endif

#if defined(__x86_64__)
namespace detail
{
    // tanhFloatBlock's groups of four on AVX2; returns how many samples it did.
    [[gnu::target ("avx2")]] inline int tanhFloatFoursAvx2 (const float* in, float* out, int n) noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (out + i, tanhFloatLanes<TanhDoubles4> (_mm_loadu_ps (in + i)));
        return i;
    }
} // namespace detail
#endif

// out[i] = tanhFloat (in[i]) for i < n, identical to it to the bit on every path (several samples a step on
// SSE2 and AVX2); in and out may be the same array. [audio thread] No allocation.
inline void tanhFloatBlock (const float* in, float* out, int n, vandrel::simd::SimdPath path = vandrel::simd::activePath()) noexcept
{
    using vandrel::simd::SimdPath;
    path = vandrel::simd::supportedPath (path);
    int i = 0;
#if defined(__x86_64__)
    if (path == SimdPath::avx2)
        i = detail::tanhFloatFoursAvx2 (in, out, n);
#endif
#if defined(__SSE2__)
    if (path != SimdPath::plain)
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (out + i, detail::tanhFloatLanes<__m128d> (_mm_loadu_ps (in + i)));
#endif
    for (; i < n; ++i)
        out[i] = tanhFloat (in[i]);
}
} // namespace ModellingDSP::BrastokDSP
