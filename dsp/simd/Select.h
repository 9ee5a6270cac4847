#pragma once

// Branch-free choices of one float, for loops whose condition flips at random (a noisy level crossing an
// envelope): a compare mask on the SSE2 path, the plain conditional on the plain path; the same value. The
// caller reads the path once, outside its loop.

#include "dsp/simd/SimdPath.h"

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace vandrel::simd
{
// a > b ? whenAbove : otherwise
inline float selectAbove (float a, float b, float whenAbove, float otherwise, SimdPath path) noexcept
{
#if defined(__SSE2__)
    if (path >= SimdPath::sse2)
    {
        const __m128 above = _mm_cmpgt_ss (_mm_set_ss (a), _mm_set_ss (b));
        return _mm_cvtss_f32 (_mm_or_ps (_mm_and_ps (above, _mm_set_ss (whenAbove)), _mm_andnot_ps (above, _mm_set_ss (otherwise))));
    }
#endif
    (void) path;
    return a > b ? whenAbove : otherwise;
}
} // namespace vandrel::simd
