#pragma once

// A four-lane function applied over a block (SSE2): groups of four, the last group padded with zeros.

#include "dsp/simd/FloatVectors.h"

#if defined(__x86_64__)
namespace ModellingDSP::BrastokDSP::detail
{
// out[i] = f (in[i...]) lane by lane for n samples; out may be in. [audio thread] No allocation.
template <typename F>
inline void mapFours (const float* in, float* out, int n, F&& f) noexcept
{
    using vandrel::simd::sse2::load, vandrel::simd::sse2::store;
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store (out + i, f (load (in + i)));
    if (i < n)
    {
        float tail[4] = {};
        for (int k = 0; i + k < n; ++k)
            tail[k] = in[i + k];
        store (tail, f (load (tail)));
        for (int k = 0; i + k < n; ++k)
            out[i + k] = tail[k];
    }
}
} // namespace ModellingDSP::BrastokDSP::detail
#endif
