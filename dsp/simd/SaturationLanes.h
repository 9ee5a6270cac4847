#pragma once

// The saturation curves' lane forms (Saturation.h's scalar arithmetic in the same order, lane by lane), for
// the vector kernels of the tanh and the triode stages.

#include "dsp/Saturation.h"

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace ModellingDSP::BrastokDSP
{
#if defined(__SSE2__)
// 2^n for the two int32 in the low half of n.
inline __m128d powerOfTwo (__m128i n) noexcept
{
    const __m128i biased = _mm_add_epi32 (n, _mm_set1_epi32 (1023));
    return _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpacklo_epi32 (biased, _mm_setzero_si128()), 52));
}

// The lane helpers' 32-byte vectors (and those of the lane code built on them) pass only between always-inlined
// functions (no call is left), so GCC's note on the AVX argument ABI does not apply; GCC gives it at the
// definition or at the end of the including file, so it stays off from here on.
#pragma GCC diagnostic ignored "-Wpsabi"

// Lane helpers on two doubles (__m128d) or, inlined into an AVX2 function, four (a GCC vector of 32 bytes):
// the scalar arithmetic in the same order, so each lane is the scalar result to the bit. Always inlined, so
// no vector crosses a call.
template <typename D>
using LaneMask = decltype (D {} < D {});

// a where the mask is set, else b.
template <typename D>
[[gnu::always_inline]] inline D selectLanes (const LaneMask<D>& mask, const D& a, const D& b) noexcept
{
    return (D) ((mask & (LaneMask<D>) a) | (~mask & (LaneMask<D>) b));
}

// (double) (int) t and 2^(int) t lane by lane (t within the int range).
template <typename D>
[[gnu::always_inline]] inline void truncatedPowerOfTwo (const D& t, D& n, D& powerOfTwoN) noexcept
{
    if constexpr (sizeof (D) == 16)
    {
        const __m128i i = _mm_cvttpd_epi32 (t);
        n = _mm_cvtepi32_pd (i);
        powerOfTwoN = powerOfTwo (i);
    }
    else
    {
        static_assert (sizeof (D) == 32);
        using Int4 = int __attribute__ ((vector_size (16)));
        const Int4 i = __builtin_convertvector (t, Int4);
        n = __builtin_convertvector (i, D);
        // n + 1023 into the low bits of 2^52 + n + 1023 (exact), moved up into the exponent field: no widening
        // of the ints (GCC splits that here).
        powerOfTwoN = (D) ((LaneMask<D>) (n + (0x1p52 + 1023.0)) << 52);
    }
}

// scaledExpSeries's series, in its order.
template <typename D>
[[gnu::always_inline]] inline D expSeries (const D& r) noexcept
{
    const D r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const D a = (1.0 + r) + r2 * (1.0 / 2.0 + r * (1.0 / 6.0));
    const D b = (1.0 / 24.0 + r * (1.0 / 120.0)) + r2 * (1.0 / 720.0 + r * (1.0 / 5040.0));
    const D d = (1.0 / 40320.0 + r * (1.0 / 362880.0)) + r2 * (1.0 / 3628800.0 + r * (1.0 / 39916800.0));
    return (a + r4 * b) + r8 * d;
}

// gridCompressionFactorInline lane by lane.
template <typename D>
[[gnu::always_inline]] inline D gridCompressionLanes (const D& excess) noexcept
{
    const LaneMask<D> atOrBelowKnee = excess <= 0.0;
    const LaneMask<D> inRange = ~atOrBelowKnee & (excess < 120.0);

    // Lanes outside the series' range compute on 1 and are replaced below.
    const D y = -0.3241584 * selectLanes (inRange, excess, D {} + 1.0);
    D n, scale;
    truncatedPowerOfTwo (y * 1.4426950408889634 - 0.5, n, scale);
    const D r = (y - n * ln2High) - n * ln2Low;
    const D curve = 0.5451584 * (scale * expSeries (r)) + 0.4473253;

    const D tail = selectLanes (excess != excess, excess, D {} + 0.4473253);
    return selectLanes (atOrBelowKnee, D {} + (0.5451584 + 0.4473253), selectLanes (inRange, curve, tail));
}

inline __m128d gridCompressionFactor2 (__m128d excess) noexcept { return gridCompressionLanes (excess); }
#endif
} // namespace ModellingDSP::BrastokDSP
