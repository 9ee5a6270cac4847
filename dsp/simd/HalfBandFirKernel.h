#pragma once

// One polyphase branch of a linear-phase half-band FIR, SIMD-wide along frames (header only; the runtime
// check is the one of dsp/FirKernel.h):
//     out[t] = sum_{q < M} taps[q] (x[t + q] + x[t + 2M - 1 - q])  (+ centre y[t] when y is given),
// t in [0, frames). Every other tap of a half-band filter is zero and the rest are symmetric, so the branch
// with the odd taps reads M pairs of one sample history; the centre tap alone forms the other branch.
// Each output adds its products in tap order, then the centre product, as a serial sum does.
//
// Frames are processed in tiles of halfBandTile: x is read up to paddedHalfBandFrames (frames) + 2M - 2,
// y up to paddedHalfBandFrames (frames) - 1, and out is written up to paddedHalfBandFrames (frames) - 1.

#include "dsp/simd/FirKernel.h"

namespace vandrel::fir
{
inline constexpr int halfBandTile = 8;

constexpr int paddedHalfBandFrames (int frames) noexcept { return (frames + halfBandTile - 1) / halfBandTile * halfBandTile; }

namespace detail
{
#if defined(__x86_64__)
    inline void runHalfBandPortable (const float* taps, int m, float centre, const float* y, const float* x, float* out, int frames) noexcept
    {
        const int span = 2 * m - 1;
        const __m128 c = _mm_set1_ps (centre);
        int t0 = 0;

        for (; t0 + 16 <= frames; t0 += 16)
        {
            __m128 acc[4];
            for (auto& a : acc)
                a = _mm_setzero_ps();
            const float* xa = x + t0;
            const float* xb = x + t0 + span;
            for (int q = 0; q < m; ++q)
            {
                const __m128 w = _mm_set1_ps (taps[q]);
                for (int a = 0; a < 4; ++a)
                    acc[a] = _mm_add_ps (acc[a], _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (xa + q + 4 * a), _mm_loadu_ps (xb - q + 4 * a)), w));
            }
            for (int a = 0; a < 4; ++a)
            {
                if (y != nullptr)
                    acc[a] = _mm_add_ps (acc[a], _mm_mul_ps (_mm_loadu_ps (y + t0 + 4 * a), c));
                _mm_storeu_ps (out + t0 + 4 * a, acc[a]);
            }
        }

        for (; t0 < frames; t0 += 4)
        {
            __m128 acc = _mm_setzero_ps();
            for (int q = 0; q < m; ++q)
                acc = _mm_add_ps (acc, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (x + t0 + q), _mm_loadu_ps (x + t0 + span - q)), _mm_set1_ps (taps[q])));
            if (y != nullptr)
                acc = _mm_add_ps (acc, _mm_mul_ps (_mm_loadu_ps (y + t0), c));
            _mm_storeu_ps (out + t0, acc);
        }
    }

    [[gnu::target ("avx2,fma")]] inline void runHalfBandAvx2 (const float* taps, int m, float centre, const float* y, const float* x, float* out, int frames) noexcept
    {
        const int span = 2 * m - 1;
        const __m256 c = _mm256_set1_ps (centre);
        int t0 = 0;

        for (; t0 + 32 <= frames; t0 += 32)
        {
            __m256 acc[4];
            for (auto& a : acc)
                a = _mm256_setzero_ps();
            const float* xa = x + t0;
            const float* xb = x + t0 + span;
            for (int q = 0; q < m; ++q)
            {
                const __m256 w = _mm256_broadcast_ss (taps + q);
                for (int a = 0; a < 4; ++a)
                    acc[a] = _mm256_fmadd_ps (w, _mm256_add_ps (_mm256_loadu_ps (xa + q + 8 * a), _mm256_loadu_ps (xb - q + 8 * a)), acc[a]);
            }
            for (int a = 0; a < 4; ++a)
            {
                if (y != nullptr)
                    acc[a] = _mm256_fmadd_ps (c, _mm256_loadu_ps (y + t0 + 8 * a), acc[a]);
                _mm256_storeu_ps (out + t0 + 8 * a, acc[a]);
            }
        }

        for (; t0 < frames; t0 += 8)
        {
            __m256 acc = _mm256_setzero_ps();
            for (int q = 0; q < m; ++q)
                acc = _mm256_fmadd_ps (_mm256_broadcast_ss (taps + q),
                                       _mm256_add_ps (_mm256_loadu_ps (x + t0 + q), _mm256_loadu_ps (x + t0 + span - q)), acc);
            if (y != nullptr)
                acc = _mm256_fmadd_ps (c, _mm256_loadu_ps (y + t0), acc);
            _mm256_storeu_ps (out + t0, acc);
        }
    }
#else
    inline void runHalfBandPortable (const float* taps, int m, float centre, const float* y, const float* x, float* out, int frames) noexcept
    {
        const int span = 2 * m - 1;
        for (int t = 0; t < paddedHalfBandFrames (frames); ++t)
        {
            float acc = 0.0f;
            for (int q = 0; q < m; ++q)
                acc += (x[t + q] + x[t + span - q]) * taps[q];
            if (y != nullptr)
                acc += y[t] * centre;
            out[t] = acc;
        }
    }
#endif
} // namespace detail

// [audio thread] No allocation. useAvx2 only where the processor has AVX2 and FMA; y may be null (no centre term).
inline void runHalfBand (bool useAvx2, const float* taps, int m, float centre, const float* y, const float* x, float* out, int frames) noexcept
{
    frames = paddedHalfBandFrames (frames);
#if defined(__x86_64__)
    if (useAvx2)
    {
        detail::runHalfBandAvx2 (taps, m, centre, y, x, out, frames);
        return;
    }
#endif
    (void) useAvx2;
    detail::runHalfBandPortable (taps, m, centre, y, x, out, frames);
}
} // namespace vandrel::fir
