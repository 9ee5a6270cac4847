#pragma once

// One polyphase branch of a linear-phase half-band FIR, SIMD-wide along frames (header only):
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
    // The branch once per instruction set (FirKernel.h's sets: plain and SSE2 round each product and sum,
    // AVX2 fuses).
#define VANDREL_SIMD_KERNELS "dsp/simd/HalfBandFirKernels.inc"
#define VANDREL_SIMD_SETS (VANDREL_SIMD_PLAIN_SET | VANDREL_SIMD_SSE2_SET | VANDREL_SIMD_AVX2_SET)
#include "dsp/simd/ForEachSet.h"
} // namespace detail

// [audio thread] No allocation. path: a path this processor runs (simd::activePath() or supportedPath()); y may
// be null (no centre term).
inline void runHalfBand (simd::SimdPath path, const float* taps, int m, float centre, const float* y, const float* x, float* out,
                         int frames) noexcept
{
    frames = paddedHalfBandFrames (frames);
#if defined(__x86_64__)
    if (path == simd::SimdPath::avx2)
        return detail::avx2::runHalfBand (taps, m, centre, y, x, out, frames);
    if (path == simd::SimdPath::sse2)
        return detail::sse2::runHalfBand (taps, m, centre, y, x, out, frames);
#endif
    (void) path;
    detail::plain::runHalfBand (taps, m, centre, y, x, out, frames);
}
} // namespace vandrel::fir
