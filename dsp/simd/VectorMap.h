#pragma once

// A four-lane function applied over a block (SSE2): groups of four, the last group padded with zeros.

#if defined(__SSE2__)
    #include <emmintrin.h>

namespace ModellingDSP::BrastokDSP::detail
{
// out[i] = f (in[i...]) lane by lane for n samples; out may be in. [audio thread] No allocation.
template <typename F>
inline void mapFours (const float* in, float* out, int n, F&& f) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, f (_mm_loadu_ps (in + i)));
    if (i < n)
    {
        float tail[4] = {};
        for (int k = 0; i + k < n; ++k)
            tail[k] = in[i + k];
        _mm_storeu_ps (tail, f (_mm_loadu_ps (tail)));
        for (int k = 0; i + k < n; ++k)
            out[i + k] = tail[k];
    }
}
} // namespace ModellingDSP::BrastokDSP::detail
#endif
