#pragma once

// The blocks' fast tanh family (its arithmetic and stated accuracy in dsp/Saturation.h, beside tanhFloat):
// tanhFloatLanes on a vector of four or eight floats, tanhFloatBlock over a block, the same floats as tanhFloat
// on every path. The neural-model runtime keeps its own rational tanh (players/nam), which its models were
// trained with.

#include "dsp/simd/SaturationLanes.h"
#include "dsp/simd/SimdPath.h"
#include "dsp/simd/VectorMap.h"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace ModellingDSP::BrastokDSP
{
#if defined(__SSE2__)
namespace detail
{
    // The lane code below runs on four floats (SSE2) or, inlined into an AVX2 function, eight: one arithmetic,
    // always inlined, so each width gives the same floats and no vector crosses a call.
    using TanhFloats4 = float __attribute__ ((vector_size (16)));
    using TanhFloats8 = float __attribute__ ((vector_size (32)));

    // Which of tanhFloat's branches the lanes may take: both (each lane its own), or one that every lane takes.
    enum class TanhBranches
    {
        both,
        nearZero,   // every lane's magnitude below 0.625
        ofMagnitude // no lane's magnitude below 0.625 (NaN lanes included)
    };

    // tanhFloat lane by lane: the branches on every lane's magnitude, then the one it takes, with the lane's
    // sign. A branch that no lane takes may be left out (the same floats).
    template <typename V, TanhBranches branches = TanhBranches::both>
    [[gnu::always_inline]] inline V tanhFloatLanes (const V& x) noexcept
    {
        using M = LaneMask<V>;
        const M signBit = M {} + std::numeric_limits<int>::min();
        const V magnitude = (V) ((M) x & ~signBit);
        // min (|x|, 10); NaN lanes compute on 10 and are replaced.
        const V a = selectLanes (magnitude < 10.0f, magnitude, V {} + 10.0f);
        V result;
        if constexpr (branches == TanhBranches::nearZero)
            result = tanhFamily::nearZero (magnitude);
        else if constexpr (branches == TanhBranches::ofMagnitude)
            result = tanhFamily::ofMagnitude (a);
        else
            result = selectLanes (magnitude < 0.625f, tanhFamily::nearZero (magnitude), tanhFamily::ofMagnitude (a));
        return selectLanes (x != x, x, (V) ((M) result | ((M) x & signBit)));
    }

    // tanhFloatLanes over whole vectors of V; returns how many samples it did. Over memory, so the AVX2 caller
    // passes no vector to it.
    template <typename V>
    [[gnu::always_inline]] inline int tanhVectors (const float* in, float* out, int n) noexcept
    {
        constexpr int width = (int) (sizeof (V) / sizeof (float));
        int i = 0;
        for (; i + width <= n; i += width)
        {
            V x;
            std::memcpy (&x, in + i, sizeof (V));
            const V y = tanhFloatLanes (x);
            std::memcpy (out + i, &y, sizeof (V));
        }
        return i;
    }

    // tanhFloatLanes on four floats (SSE2). Neighbouring samples mostly take one branch; where all four do, the
    // other is not computed.
    [[gnu::always_inline]] inline __m128 tanh4 (__m128 x) noexcept
    {
        const int nearZeroLanes = _mm_movemask_ps (_mm_cmplt_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), x), _mm_set1_ps (0.625f)));
        if (nearZeroLanes == 0xf)
            return (__m128) tanhFloatLanes<TanhFloats4, TanhBranches::nearZero> ((TanhFloats4) x);
        if (nearZeroLanes == 0)
            return (__m128) tanhFloatLanes<TanhFloats4, TanhBranches::ofMagnitude> ((TanhFloats4) x);
        return (__m128) tanhFloatLanes ((TanhFloats4) x);
    }
} // namespace detail
#endif

#if defined(__x86_64__)
namespace detail
{
    // tanhFloatBlock's groups of eight on AVX2; returns how many samples it did.
    [[gnu::target ("avx2")]] inline int tanhEightsAvx2 (const float* in, float* out, int n) noexcept
    {
        return tanhVectors<TanhFloats8> (in, out, n);
    }
} // namespace detail
#endif

// out[i] = tanhFloat (in[i]) for i < n, to the bit on every path (eight samples a step on AVX2, four on SSE2);
// in and out may be the same array. [audio thread] No allocation.
// path: the active one by default; any path gives the same floats.
inline void tanhFloatBlock (const float* in, float* out, int n, vandrel::simd::SimdPath path = vandrel::simd::activePath()) noexcept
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
        out[i] = tanhFloat (in[i]);
}
} // namespace ModellingDSP::BrastokDSP
