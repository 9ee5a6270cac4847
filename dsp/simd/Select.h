#pragma once

// Branch-free choices of one float, for loops whose condition flips at random (a noisy level crossing an
// envelope): a compare mask on the SSE2 path, the plain conditional on the plain path; the same value. The
// caller reads the path once, outside its loop.

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

namespace vandrel::simd
{
// a > b ? whenAbove : otherwise
inline float selectAbove (float a, float b, float whenAbove, float otherwise, SimdPath path) noexcept
{
#if defined(__x86_64__)
    if (path >= SimdPath::sse2)
    {
        const sse2::Mask above = sse2::greater (sse2::loadScalar (&a), sse2::loadScalar (&b));
        return sse2::firstLane (sse2::select (above, sse2::loadScalar (&whenAbove), sse2::loadScalar (&otherwise)));
    }
#endif
    (void) path;
    return a > b ? whenAbove : otherwise;
}
} // namespace vandrel::simd
