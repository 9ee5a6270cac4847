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
    namespace d = vandrel::simd::sse2Double;

    // scaledExpSeries's series, in its order.
    inline d::Vec expSeries (d::Vec r) noexcept
    {
        const d::Vec r2 = d::mul (r, r), r4 = d::mul (r2, r2), r8 = d::mul (r4, r4);
        const auto pair = [r] (double low, double high) { return d::add (d::splat (low), d::mul (r, d::splat (high))); };
        const d::Vec a = d::add (d::add (d::splat (1.0), r), d::mul (r2, pair (1.0 / 2.0, 1.0 / 6.0)));
        const d::Vec b = d::add (pair (1.0 / 24.0, 1.0 / 120.0), d::mul (r2, pair (1.0 / 720.0, 1.0 / 5040.0)));
        const d::Vec c = d::add (pair (1.0 / 40320.0, 1.0 / 362880.0), d::mul (r2, pair (1.0 / 3628800.0, 1.0 / 39916800.0)));
        return d::add (d::add (a, d::mul (r4, b)), d::mul (r8, c));
    }
} // namespace gridLanes

// gridCompressionFactorInline on two lanes.
inline vandrel::simd::sse2Double::Vec gridCompressionFactor2 (vandrel::simd::sse2Double::Vec excess) noexcept
{
    namespace d = vandrel::simd::sse2Double;
    const d::Mask atOrBelowKnee = d::lessOrEqual (excess, d::zero());
    const d::Mask inRange = d::andNot (atOrBelowKnee, d::less (excess, d::splat (120.0)));

    // Lanes outside the series' range compute on 1 and are replaced below.
    const d::Vec y = d::mul (d::splat (-0.3241584), d::select (inRange, excess, d::splat (1.0)));
    const d::Vec n = d::truncated (d::sub (d::mul (y, d::splat (1.4426950408889634)), d::splat (0.5)));
    const d::Vec r = d::sub (d::sub (y, d::mul (n, d::splat (ln2High))), d::mul (n, d::splat (ln2Low)));
    const d::Vec curve = d::add (d::mul (d::splat (0.5451584), d::mul (d::powerOfTwo (n), gridLanes::expSeries (r))), d::splat (0.4473253));

    // NaN stays NaN beyond the range.
    const d::Vec tail = d::select (d::equal (excess, excess), d::splat (0.4473253), excess);
    return d::select (atOrBelowKnee, d::splat (0.5451584 + 0.4473253), d::select (inRange, curve, tail));
}
#endif
} // namespace ModellingDSP::BrastokDSP
