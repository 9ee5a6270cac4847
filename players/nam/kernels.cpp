// The neural runtime's kernels: the products, the rational tanh and the transposed FIR, written once over a
// vector of `width` floats (the end of this file, compiled once per instruction set through the vector
// layer's dsp/simd/ForEachSet.h), and the choice of set. mulAdd is fused on the wide sets and two roundings
// on plain and SSE2: each output is the same sum in the same order on every set of one kind.

#if ! defined(VANDREL_SIMD_SET)
#include "nam/kernels.h"

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

// The vector types pass only between inlined functions built for one instruction set, so the calling
// convention of wider vectors never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace nam::kernels
{
namespace
{
    // The arguments every tile shares.
    struct TileArgs
    {
        int cols, taps;
        const float* const* x;
        long xStride;
        const Start* s;
        float* out;
        long outStride;
        // With the tanh applied in the tile: sum (outStride apart) takes the result added (or, with
        // assign, copied); null for none.
        float* sum = nullptr;
        bool assign = false;
        // Run on the tile's activated outputs while they are in registers (every row in one tile).
        const Residual* residual = nullptr;
    };

    // The kernels (the end of this file) once per instruction set.
#define VANDREL_SIMD_KERNELS "nam/kernels.cpp"
#define VANDREL_SIMD_SETS (VANDREL_SIMD_PLAIN_SET | VANDREL_SIMD_SSE2_SET | VANDREL_SIMD_AVX2_SET | VANDREL_SIMD_AVX512_SET)
#include "dsp/simd/ForEachSet.h"
} // namespace

SimdPath best_path() noexcept { return vandrel::simd::productPath(); }

bool fused (SimdPath path) noexcept { return path >= SimdPath::avx2; }

int fir_lanes (SimdPath path) noexcept
{
    switch (path)
    {
        case SimdPath::avx512: return 16;
        case SimdPath::avx2: return 8;
        case SimdPath::sse2: return 4;
        case SimdPath::plain: break;
    }
    return 1;
}

void multiply (SimdPath path, const PackedTaps& w, const float* const* x, long xStride, const Start& s, float* out, long outStride,
               int frames) noexcept
{
    const TileArgs a { w.cols(), w.taps(), x, xStride, &s, out, outStride };
    switch (path)
    {
#if defined(__x86_64__)
        case SimdPath::avx512: return avx512::multiply<false> (w, a, frames);
        case SimdPath::avx2: return avx2::multiply<false> (w, a, frames);
        case SimdPath::sse2: return sse2::multiply<false> (w, a, frames);
#endif
        default: return plain::multiply<false> (w, a, frames);
    }
}

void multiply_tanh (SimdPath path, const PackedTaps& w, const float* const* x, long xStride, const Start& s, float* out, long outStride,
                    int frames, float* sum, bool assign, const Residual* residual) noexcept
{
    const TileArgs a { w.cols(), w.taps(), x, xStride, &s, out, outStride, sum, assign, residual };
    switch (path)
    {
#if defined(__x86_64__)
        case SimdPath::avx512: return avx512::multiply<true> (w, a, frames);
        case SimdPath::avx2: return avx2::multiply<true> (w, a, frames);
#endif
        default: return;
    }
}

void tanh_into (SimdPath path, float* z, float* sum, bool assign, long count) noexcept
{
    switch (path)
    {
#if defined(__x86_64__)
        case SimdPath::avx512: return avx512::tanh_into (z, sum, assign, count);
        case SimdPath::avx2: return avx2::tanh_into (z, sum, assign, count);
        case SimdPath::sse2: return sse2::tanh_into (z, sum, assign, count);
#endif
        default: return plain::tanh_into (z, sum, assign, count);
    }
}

void fir_tile (SimdPath path, const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept
{
    switch (path)
    {
#if defined(__x86_64__)
        case SimdPath::avx512: return avx512::fir_tile (rows, x, t0, p0, s0, s1, slot);
        case SimdPath::avx2: return avx2::fir_tile (rows, x, t0, p0, s0, s1, slot);
        case SimdPath::sse2: return sse2::fir_tile (rows, x, t0, p0, s0, s1, slot);
#endif
        default: return plain::fir_tile (rows, x, t0, p0, s0, s1, slot);
    }
}

PackedTaps::PackedTaps (const std::vector<Eigen::MatrixXf>& taps)
    : nRows (taps.empty() ? 0 : static_cast<int> (taps.front().rows())),
      nCols (taps.empty() ? 0 : static_cast<int> (taps.front().cols())), nTaps (static_cast<int> (taps.size()))
{
    packed.reserve (static_cast<std::size_t> (nRows) * nCols * nTaps * kLanes);
    for (int r0 = 0; r0 < nRows; r0 += kRowTile)
    {
        const int tileRows = std::min (kRowTile, nRows - r0);
        for (int k = 0; k < nTaps; ++k)
            for (int j = 0; j < nCols; ++j)
                for (int r = 0; r < tileRows; ++r)
                    packed.insert (packed.end(), kLanes, taps[static_cast<std::size_t> (k)] (r0 + r, j));
    }
}
} // namespace nam::kernels

#pragma GCC diagnostic pop

#else
// ---------------------------------------------------------------------------------------------------------
// The kernels, once per instruction set.

// A packed weight (kLanes copies) in every lane.
VANDREL_SIMD_TARGET [[gnu::always_inline]] inline Vec packed_weight (const float* w) noexcept
{
    if constexpr (width <= kLanes)
        return load (w);
    else
        return splat (*w);
}

// The rational tanh of the activations, one expression on every set, so that it rounds alike.
VANDREL_SIMD_TARGET [[gnu::always_inline]] inline Vec tanh_rational (Vec x) noexcept
{
    const Vec x2 = mul (x, x);
    const Vec num = mulAdd (x2, mulAdd (x2, add (x2, splat (378.0f)), splat (17325.0f)), splat (135135.0f));
    const Vec den = mulAdd (x2, mulAdd (x2, mulAdd (x2, splat (28.0f), splat (3150.0f)), splat (62370.0f)), splat (135135.0f));
    return div (mul (x, num), den);
}

// R rows by F vectors of frames from frame t, the accumulators in registers: bias, mix and the added
// rows, then the taps and columns in order. Tanh: the rational tanh applied before the store, the result
// added into a.sum and, with a.residual, that product of the activated outputs.
template <int R, int F, bool Tanh>
VANDREL_SIMD_TARGET [[gnu::always_inline]] inline void tile (const float* w, const TileArgs& a, int r0, int t) noexcept
{
    const Start& s = *a.s;
    const int n = a.cols;
    Vec acc[R][F];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
    {
        const Vec b = splat (s.bias != nullptr ? s.bias[r0 + r] : 0.0f);
#pragma GCC unroll 8
        for (int f = 0; f < F; ++f)
        {
            acc[r][f] = b;
            if (s.mix != nullptr)
                acc[r][f] = mulAdd (load (s.cond + t + f * width), splat (s.mix[r0 + r]), acc[r][f]);
            if (s.add != nullptr)
                acc[r][f] = add (acc[r][f], load (s.add + (r0 + r) * s.addStride + t + f * width));
        }
    }
    for (int k = 0; k < a.taps; ++k)
    {
        const float* xk = a.x[k] + t;
        for (int j = 0; j < n; ++j, w += R * kLanes)
        {
            // One vector of inputs at a time against the row weights: R + 1 registers beside the
            // accumulators.
#pragma GCC unroll 8
            for (int f = 0; f < F; ++f)
            {
                const Vec xv = load (xk + j * a.xStride + f * width);
#pragma GCC unroll 8
                for (int r = 0; r < R; ++r)
                    acc[r][f] = mulAdd (xv, packed_weight (w + r * kLanes), acc[r][f]);
            }
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
        for (int f = 0; f < F; ++f)
        {
            const long at = (r0 + r) * a.outStride + t + f * width;
            if constexpr (Tanh)
            {
                acc[r][f] = tanh_rational (acc[r][f]);
                if (a.sum != nullptr)
                    store (a.sum + at, a.assign ? acc[r][f] : add (load (a.sum + at), acc[r][f]));
            }
            store (a.out + at, acc[r][f]);
        }
    if (Tanh && a.residual != nullptr)
    {
        // As a tile of one tap on the activated outputs: bias, the added rows, then the columns in order.
        const Residual& q = *a.residual;
        const float* rw = q.w->data();
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
            for (int f = 0; f < F; ++f)
            {
                Vec v = add (splat (q.start.bias[r]), load (q.start.add + r * q.start.addStride + t + f * width));
#pragma GCC unroll 8
                for (int j = 0; j < R; ++j)
                    v = mulAdd (acc[j][f], splat (rw[(j * R + r) * kLanes]), v);
                store (q.out + r * q.outStride + t + f * width, v);
            }
    }
}

// R rows from r0 over every frame. Each step along the columns has 8 to 16 independent accumulators (one
// or two would wait on the add's latency): 8 lanes take wider tiles for fewer rows; 16 lanes take whole
// blocks of 64 frames; 4 lanes and one take a frame tile at a time.
template <int R, bool Tanh>
VANDREL_SIMD_TARGET [[gnu::always_inline]] inline void rows (const float* w, const TileArgs& a, int r0, int frames) noexcept
{
    constexpr int F = width == 16 ? 4 : width == 8 ? (R == 1 ? 8 : R == 4 ? 2 : 4) : width == 4 ? 2 : 4;
    int t = 0;
    for (; t + width * F <= frames; t += width * F)
        tile<R, F, Tanh> (w, a, r0, t);
    if constexpr (kFrameTile % (width * F) != 0)
        for (; t < frames; t += kFrameTile)
            tile<R, kFrameTile / width, Tanh> (w, a, r0, t);
}

template <bool Tanh>
VANDREL_SIMD_TARGET void multiply (const PackedTaps& w, const TileArgs& a, int frames) noexcept
{
    const long rowFloats = static_cast<long> (a.taps) * a.cols * kLanes;
    const float* wp = w.data();
    int r0 = 0;
    for (; r0 + kRowTile <= w.rows(); r0 += kRowTile, wp += kRowTile * rowFloats)
        rows<kRowTile, Tanh> (wp, a, r0, frames);
    switch (w.rows() - r0)
    {
        case 3: rows<3, Tanh> (wp, a, r0, frames); break;
        case 2: rows<2, Tanh> (wp, a, r0, frames); break;
        case 1: rows<1, Tanh> (wp, a, r0, frames); break;
        default: break;
    }
}

// The rational tanh on count floats (a multiple of the width); with sum, the result is also added into
// sum (or, with assign, written there).
VANDREL_SIMD_TARGET void tanh_into (float* z, float* sum, bool assign, long count) noexcept
{
    for (long i = 0; i < count; i += width)
    {
        const Vec y = tanh_rational (load (z + i));
        store (z + i, y);
        if (sum != nullptr)
            store (sum + i, assign ? y : add (load (sum + i), y));
    }
}

// Input samples [s0, s1) (x[s - t0]) into the tile of outputs from p0; rows points at row 0.
VANDREL_SIMD_TARGET void fir_tile (const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept
{
    constexpr int R = kFirVectors;
    Vec acc[R];
#pragma GCC unroll 16
    for (int a = 0; a < R; ++a)
        acc[a] = load (slot + a * width);
    for (long s = s0; s < s1; ++s)
    {
        const Vec xs = splat (x[s - t0]);
        const float* row = rows + (p0 - s) * width;
#pragma GCC unroll 16
        for (int a = 0; a < R; ++a)
            acc[a] = mulAdd (load (row + a * width), xs, acc[a]);
    }
#pragma GCC unroll 16
    for (int a = 0; a < R; ++a)
        store (slot + a * width, acc[a]);
}
#endif
