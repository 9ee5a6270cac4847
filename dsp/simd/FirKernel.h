#pragma once

// Direct-form FIR along a history buffer, SIMD-wide along frames (header only, no JUCE: the neural-model
// runtime shares it):
//     out[t] = bias + sum_k taps[k] x[t + k],   t in [0, frames), frames a multiple of firTile,
// with the taps oldest first, so that x[t + numTaps - 1] is the newest sample of output t. Each output adds
// its products in tap order, as a serial sum does; eight accumulators per tile keep the taps at load
// throughput. x is read up to frames + numTaps - 1.

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

namespace vandrel::fir
{
inline constexpr int firTile = 64;

// Frames rounded up to whole tiles.
constexpr int paddedFrames (int frames) noexcept { return (frames + firTile - 1) / firTile * firTile; }

namespace detail
{
    // The kernels once per instruction set, over that set's primitives: plain and SSE2 multiply, then add;
    // AVX2 fuses (one rounding per tap).
#define VANDREL_SIMD_KERNELS "dsp/simd/FirKernels.inc"
#define VANDREL_SIMD_SETS (VANDREL_SIMD_PLAIN_SET | VANDREL_SIMD_SSE2_SET | VANDREL_SIMD_AVX2_SET)
#include "dsp/simd/ForEachSet.h"
} // namespace detail

// [audio thread] No allocation. path: a path this processor runs (simd::activePath() or supportedPath()).
inline void run (simd::SimdPath path, const float* taps, int numTaps, float bias, const float* x, float* out, int frames) noexcept
{
#if defined(__x86_64__)
    if (path == simd::SimdPath::avx2)
        return detail::avx2::run (taps, numTaps, bias, x, out, frames);
    if (path == simd::SimdPath::sse2)
        return detail::sse2::run (taps, numTaps, bias, x, out, frames);
#endif
    (void) path;
    detail::plain::run (taps, numTaps, bias, x, out, frames);
}
} // namespace vandrel::fir
