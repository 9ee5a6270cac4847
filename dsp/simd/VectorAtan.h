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
        namespace f4 = vandrel::simd::sse2;
        const f4::Vec signMask = f4::splat (-0.0f);
        const f4::Vec sign = f4::bitAnd (x, signMask);
        const f4::Vec ax = f4::abs (x);
        const f4::Vec one = f4::splat (1.0f);

        const f4::Mask above = f4::greater (ax, f4::splat (2.414213562373095f));
        const f4::Mask middle = f4::andNot (above, f4::greater (ax, f4::splat (0.4142135623730950f)));

        // above: pi/2 + atan (-1 / x); middle: pi/4 + atan ((x - 1) / (x + 1)).
        const f4::Vec numerator = f4::select (above, f4::splat (-1.0f), f4::select (middle, f4::sub (ax, one), ax));
        const f4::Vec denominator = f4::select (above, ax, f4::select (middle, f4::add (ax, one), one));
        const f4::Vec r = f4::div (numerator, denominator);
        const f4::Vec base = f4::select (above, f4::splat (1.5707963267948966f), f4::bitAnd (middle, f4::splat (0.7853981633974483f)));

        // Each product and sum rounded apart, as atan1.
        const f4::Vec z = f4::mul (r, r);
        f4::Vec p = f4::splat (8.05374449538e-2f);
        p = f4::sub (f4::mul (p, z), f4::splat (1.38776856032e-1f));
        p = f4::add (f4::mul (p, z), f4::splat (1.99777106478e-1f));
        p = f4::sub (f4::mul (p, z), f4::splat (3.33329491539e-1f));
        const f4::Vec result = f4::add (base, f4::add (f4::mul (f4::mul (p, z), r), r));
        return f4::bitOr (result, sign);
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
