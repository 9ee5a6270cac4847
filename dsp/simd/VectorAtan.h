#pragma once

// atan over a block, four samples at a time on SSE2 and one at a time on the plain path, the same arithmetic
// and so the same bits on both: within two float steps of std::atan. The argument is reduced to
// |x| <= tan (pi / 8) by the identities around tan (pi / 8) and tan (3 pi / 8), then an odd polynomial of
// degree 9; +-pi / 2 at +-infinity, NaN stays NaN.

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"
#include "dsp/simd/VectorMap.h"

#include <bit>
#include <cmath>
#include <cstdint>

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

#if defined(__x86_64__)
namespace detail
{
    inline vandrel::simd::sse2::Vec atan4 (vandrel::simd::sse2::Vec x) noexcept
    {
        using namespace vandrel::simd::sse2;
        const Vec signMask = splat (-0.0f);
        const Vec sign = bitAnd (x, signMask);
        const Vec ax = abs (x);
        const Vec one = splat (1.0f);

        const Mask above = greater (ax, splat (2.414213562373095f));
        const Mask middle = andNot (above, greater (ax, splat (0.4142135623730950f)));

        // above: pi/2 + atan (-1 / x); middle: pi/4 + atan ((x - 1) / (x + 1)).
        const Vec numerator = select (above, splat (-1.0f), select (middle, sub (ax, one), ax));
        const Vec denominator = select (above, ax, select (middle, add (ax, one), one));
        const Vec r = div (numerator, denominator);
        const Vec base = select (above, splat (1.5707963267948966f), bitAnd (middle, splat (0.7853981633974483f)));

        // Each product and sum rounded apart, as atan1.
        const Vec z = mul (r, r);
        Vec p = splat (8.05374449538e-2f);
        p = sub (mul (p, z), splat (1.38776856032e-1f));
        p = add (mul (p, z), splat (1.99777106478e-1f));
        p = sub (mul (p, z), splat (3.33329491539e-1f));
        const Vec result = add (base, add (mul (mul (p, z), r), r));
        return bitOr (result, sign);
    }
} // namespace detail
#endif

// out[i] = atan (in[i]) for n samples; out may be in.
inline void atanBlock (const float* in, float* out, int n, vandrel::simd::SimdPath path = vandrel::simd::activePath()) noexcept
{
#if defined(__x86_64__)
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
