#pragma once

// The grid compression on SSE2 lanes of two doubles (gridCompressionFactorInline's arithmetic in its order,
// lane by lane, so each lane is the scalar result to the bit), for the drive's and the tube's input passes.

#include "dsp/Saturation.h"
#include "dsp/simd/FloatVectors.h"

namespace ModellingDSP::BrastokDSP
{
#if defined(__x86_64__)
namespace gridLanes
{
    using namespace vandrel::simd::sse2Double;

    // scaledExpSeries's series, in its order.
    inline Vec expSeries (Vec r) noexcept
    {
        const Vec r2 = mul (r, r), r4 = mul (r2, r2), r8 = mul (r4, r4);
        const auto pair = [r] (double low, double high) { return add (splat (low), mul (r, splat (high))); };
        const Vec a = add (add (splat (1.0), r), mul (r2, pair (1.0 / 2.0, 1.0 / 6.0)));
        const Vec b = add (pair (1.0 / 24.0, 1.0 / 120.0), mul (r2, pair (1.0 / 720.0, 1.0 / 5040.0)));
        const Vec c = add (pair (1.0 / 40320.0, 1.0 / 362880.0), mul (r2, pair (1.0 / 3628800.0, 1.0 / 39916800.0)));
        return add (add (a, mul (r4, b)), mul (r8, c));
    }
} // namespace gridLanes

// gridCompressionFactorInline on two lanes.
inline vandrel::simd::sse2Double::Vec gridCompressionFactor2 (vandrel::simd::sse2Double::Vec excess) noexcept
{
    using namespace vandrel::simd::sse2Double;
    const Mask atOrBelowKnee = lessOrEqual (excess, zero());
    const Mask inRange = andNot (atOrBelowKnee, less (excess, splat (120.0)));

    // Lanes outside the series' range compute on 1 and are replaced below.
    const Vec y = mul (splat (-0.3241584), select (inRange, excess, splat (1.0)));
    const Vec n = truncated (sub (mul (y, splat (1.4426950408889634)), splat (0.5)));
    const Vec r = sub (sub (y, mul (n, splat (ln2High))), mul (n, splat (ln2Low)));
    const Vec curve = add (mul (splat (0.5451584), mul (powerOfTwo (n), gridLanes::expSeries (r))), splat (0.4473253));

    // NaN stays NaN beyond the range.
    const Vec tail = select (equal (excess, excess), splat (0.4473253), excess);
    return select (atOrBelowKnee, splat (0.5451584 + 0.4473253), select (inRange, curve, tail));
}
#endif
} // namespace ModellingDSP::BrastokDSP
