#pragma once

// Direct-form FIR along a history buffer, SIMD-wide along frames (header only, no JUCE: the neural-model
// runtime shares it):
//     out[t] = bias + sum_k taps[k] x[t + k],   t in [0, frames), frames a multiple of firTile,
// with the taps oldest first, so that x[t + numTaps - 1] is the newest sample of output t. Each output adds
// its products in tap order, as a serial sum does; eight accumulators per tile keep the taps at load
// throughput. x is read up to frames + numTaps - 1.

#include <algorithm>

#if defined(__x86_64__)
    #include <immintrin.h>
#endif

namespace vandrel::fir
{
inline constexpr int firTile = 64;

// Frames rounded up to whole tiles.
constexpr int paddedFrames (int frames) noexcept { return (frames + firTile - 1) / firTile * firTile; }

namespace detail
{
#if defined(__x86_64__)
    // SSE2 (every x86-64): multiply, then add.
    inline void runPortable (const float* taps, int numTaps, float bias, const float* x, float* out, int frames) noexcept
    {
        for (int t0 = 0; t0 < frames; t0 += 32)
        {
            __m128 acc[8];
            for (auto& a : acc)
                a = _mm_set1_ps (bias);
            const float* xt = x + t0;
            for (int k = 0; k < numTaps; ++k)
            {
                const __m128 w = _mm_set1_ps (taps[k]);
                for (int a = 0; a < 8; ++a)
                    acc[a] = _mm_add_ps (acc[a], _mm_mul_ps (w, _mm_loadu_ps (xt + k + 4 * a)));
            }
            for (int a = 0; a < 8; ++a)
                _mm_storeu_ps (out + t0 + 4 * a, acc[a]);
        }
    }

    [[gnu::target ("avx2,fma")]] inline void runAvx2 (const float* taps, int numTaps, float bias, const float* x, float* out, int frames) noexcept
    {
        for (int t0 = 0; t0 < frames; t0 += 64)
        {
            __m256 acc[8];
            for (auto& a : acc)
                a = _mm256_set1_ps (bias);
            const float* xt = x + t0;
            for (int k = 0; k < numTaps; ++k)
            {
                const __m256 w = _mm256_broadcast_ss (taps + k);
                for (int a = 0; a < 8; ++a)
                    acc[a] = _mm256_fmadd_ps (w, _mm256_loadu_ps (xt + k + 8 * a), acc[a]);
            }
            for (int a = 0; a < 8; ++a)
                _mm256_storeu_ps (out + t0 + 8 * a, acc[a]);
        }
    }
#else
    inline void runPortable (const float* taps, int numTaps, float bias, const float* x, float* out, int frames) noexcept
    {
        for (int t0 = 0; t0 < frames; t0 += 32)
        {
            float acc[32];
            std::fill (acc, acc + 32, bias);
            for (int k = 0; k < numTaps; ++k)
                for (int a = 0; a < 32; ++a)
                    acc[a] += taps[k] * x[t0 + k + a];
            std::copy (acc, acc + 32, out + t0);
        }
    }
#endif
} // namespace detail

// [audio thread] No allocation. useAvx2 only where the processor has AVX2 and FMA (simd::machinePath(); the
// fused path rounds once per tap).
inline void run (bool useAvx2, const float* taps, int numTaps, float bias, const float* x, float* out, int frames) noexcept
{
#if defined(__x86_64__)
    if (useAvx2)
    {
        detail::runAvx2 (taps, numTaps, bias, x, out, frames);
        return;
    }
#endif
    (void) useAvx2;
    detail::runPortable (taps, numTaps, bias, x, out, frames);
}
} // namespace vandrel::fir
