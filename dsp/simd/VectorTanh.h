#pragma once

// The blocks' fast tanh family, the same floats on every path: tanhFloat (Saturation.h) for one sample,
// tanhFloatLanes for four in a vector kernel, tanhFloatBlock over a block. Its accuracy: the float nearest
// the true tanh or, rarely, its neighbour, so within 3e-8 of it (half a step of the floats near 1) and never
// more than one float step off; odd (tanh (-x) = -tanh x, -0 kept); exactly +-1 from |x| = 9.5 on and for
// +-infinity; NaN passes. The arithmetic is in double (expm1 (2 |x|) from a range reduction and a series,
// then e / (e + 2)), two lanes a register on SSE2 and four on AVX2.
// Three forms stay apart, each for a reason. tanhBlock below, in float: within 1.3 float steps of tanh, exactly
// +-1 from |x| = 10, the same floats on SSE2 and AVX2 (eight lanes a step), the library's tanh on the plain
// path; about 1 ns a sample against the family's 3 on AVX2, so the blocks that take it over whole blocks keep it
// (the family's form cost the dynamics shaper's units 8 to 25%, the tube channel 7.5%, the spring reverb 4.5 to
// 6%). The tube's AVX2 shaper's fused one (TubeLanes.inc), of the family's accuracy but not its bits (the
// family's form cost the tube cascade 9 to 16%). The neural-model runtime's rational tanh (players/nam), which
// its models were trained with.

#include "dsp/simd/SaturationLanes.h"
#include "dsp/simd/SimdPath.h"
#include "dsp/simd/VectorMap.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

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
    // The lane code below runs on four floats (SSE2) or, inlined into an AVX2 function, eight (and on two or
    // four doubles likewise): one arithmetic, always inlined, so each width gives the same floats and no
    // vector crosses a call.
    using TanhFloats4 = float __attribute__ ((vector_size (16)));
    using TanhFloats8 = float __attribute__ ((vector_size (32)));
    using TanhDoubles4 = double __attribute__ ((vector_size (32)));

    // tanhBlock's tanh lane by lane.
    template <typename V>
    [[gnu::always_inline]] inline V tanhLanes (const V& x) noexcept
    {
        using M = LaneMask<V>;
        const M signBit = M {} + std::numeric_limits<int>::min();
        const M sign = (M) x & signBit;
        const V magnitude = (V) ((M) x & ~signBit);
        // min (|x|, 10) as minps (NaN gives 10): the instruction itself on four lanes, a blend on eight.
        V ax;
        if constexpr (sizeof (V) == 16)
            ax = (V) _mm_min_ps ((__m128) magnitude, _mm_set1_ps (10.0f));
        else
            ax = magnitude < 10.0f ? magnitude : V {} + 10.0f;

        // Small arguments.
        const V z = x * x;
        V p = V {} + -5.70498872745e-3f;
        p = p * z + 2.06390887954e-2f;
        p = p * z + -5.37397155531e-2f;
        p = p * z + 1.33314422036e-1f;
        p = p * z + -3.33332819422e-1f;
        const V small = (p * z) * x + x;

        // e^(2|x|): 2|x| = n ln 2 + r, |r| <= ln 2 / 2. Adding 1.5 x 2^23 rounds 2|x| / ln 2 (0 to 29) to the
        // nearest integer, ties to even (as the SSE conversion), into the low bits of the sum's mantissa.
        constexpr float roundingShift = 0x1.8p23f;
        const V e2 = ax + ax;
        const V shifted = e2 * 1.44269504089f + roundingShift;
        const V nf = shifted - roundingShift;
        V r = e2 - nf * 0.693359375f;
        r = r - nf * -2.12194440e-4f;
        V q = V {} + 1.9875691500e-4f;
        q = q * r + 1.3981999507e-3f;
        q = q * r + 8.3334519073e-3f;
        q = q * r + 4.1665795894e-2f;
        q = q * r + 1.6666665459e-1f;
        q = q * r + 5.0000001201e-1f;
        q = ((q * r) * r + r) + 1.0f;
        // 2^n: (n + 127) << 23, n from the sum's bits.
        const V scale = (V) (((M) shifted - (std::bit_cast<int> (roundingShift) - 127)) << 23);
        const V e = q * scale;
        const V large = (V) ((M) (1.0f - 2.0f / (e + 1.0f)) | sign);

        const V result = selectLanes (ax < 0.625f, small, large);
        // NaN compares false above and would take the large branch: pass it through.
        return selectLanes (x != x, x, result);
    }

    // tanhLanes over whole vectors of V; returns how many samples it did. Over memory, so the AVX2 caller passes
    // no vector to it.
    template <typename V>
    [[gnu::always_inline]] inline int tanhVectors (const float* in, float* out, int n) noexcept
    {
        constexpr int width = (int) (sizeof (V) / sizeof (float));
        int i = 0;
        for (; i + width <= n; i += width)
        {
            V x;
            std::memcpy (&x, in + i, sizeof (V));
            const V y = tanhLanes (x);
            std::memcpy (out + i, &y, sizeof (V));
        }
        return i;
    }

    // tanh4: tanhLanes on four floats (SSE2).
    inline __m128 tanh4 (__m128 x) noexcept { return (__m128) tanhLanes ((TanhFloats4) x); }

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
    // tanhBlock's groups of eight on AVX2; returns how many samples it did.
    [[gnu::target ("avx2")]] inline int tanhEightsAvx2 (const float* in, float* out, int n) noexcept
    {
        return tanhVectors<TanhFloats8> (in, out, n);
    }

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

// out[i] = tanh (in[i]) for i < n (the float form, see above); in and out may be the same array.
// [audio thread] No allocation.
// path: the active one by default; SSE2 and AVX2 give the same floats, plain runs std::tanh.
inline void tanhBlock (const float* in, float* out, int n, vandrel::simd::SimdPath path = vandrel::simd::activePath()) noexcept
{
    using vandrel::simd::SimdPath;
    path = vandrel::simd::supportedPath (path);
#if defined(__SSE2__)
    if (path != SimdPath::plain)
    {
        int i = 0;
    #if defined(__x86_64__)
        if (path == SimdPath::avx2)
            i = detail::tanhEightsAvx2 (in, out, n);
    #endif
        detail::mapFours (in + i, out + i, n - i, detail::tanh4);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        out[i] = std::tanh (in[i]);
}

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
