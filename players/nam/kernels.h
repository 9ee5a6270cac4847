#pragma once

// Internal: block products on planar buffers, the inner loops of the WaveNet.
//
// A planar buffer keeps each channel's frames contiguous (row r, frame t at data[r * stride + t]), so
// that every step runs along frames, SIMD-wide whatever the channel count. Blocks are processed in
// whole tiles of kFrameTile frames: buffers are padded so that a block's tail tile reads and writes
// memory it owns, and the frames past the block are never used.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include <Eigen/Core>

#if defined(__x86_64__)
    #include <immintrin.h>
#endif

namespace nam::kernels
{
using Packet = Eigen::internal::packet_traits<float>::type;
inline constexpr int kLanes = Eigen::internal::packet_traits<float>::size;
// Frames per tile, rows per tile.
inline constexpr int kFrameTile = 16;
inline constexpr int kRowTile = 4;
static_assert (kFrameTile % (2 * kLanes) == 0);

// Frames rounded up to whole tiles.
constexpr int padded_frames (int frames) noexcept { return (frames + kFrameTile - 1) / kFrameTile * kFrameTile; }

// A history buffer keeps each row's past (history frames) before the current block and this many
// frames beyond, so that its history moves to the front at most once per this many frames.
inline long buffer_slack (long history, int maxFrames) noexcept { return std::max (history, 2L * maxFrames); }

// Moves the history frames before start of each of rows rows (row r at buffer + r * length) to the
// front of the row; the block then starts at frame history.
inline void rewind_rows (float* buffer, int rows, long length, long start, long history) noexcept
{
    for (int r = 0; r < rows; ++r)
    {
        float* row = buffer + r * length;
        std::memmove (row, row + start - history, sizeof (float) * static_cast<std::size_t> (history));
    }
}

// The taps of a (rows x cols) matrix product, each weight stored as a whole packet (the weight in
// every lane), in the order the tiles read them: row tile, tap, column, row.
class PackedTaps
{
public:
    PackedTaps() = default;
    // taps[k](r, j) for k in [0, taps.size())
    explicit PackedTaps (const std::vector<Eigen::MatrixXf>& taps);

    int rows() const noexcept { return nRows; }
    int cols() const noexcept { return nCols; }
    int taps() const noexcept { return nTaps; }
    const float* data() const noexcept { return packed.data(); }

private:
    int nRows = 0, nCols = 0, nTaps = 0;
    std::vector<float, Eigen::aligned_allocator<float>> packed;
};

// What each output starts from before the products are added: bias[r] + mix[r] * cond[t] + add(r, t).
// Null pointers leave their term out.
struct Start
{
    const float* bias = nullptr;
    const float* mix = nullptr;
    const float* cond = nullptr;
    const float* add = nullptr;
    long addStride = 0;
};

// Instruction sets the products can run on, chosen once when a model is built.
enum class Isa
{
    Portable, // Eigen's packets (SSE2 on x86-64)
    Avx2Fma, // 8 lanes and fused multiply-add, on x86-64 processors that have them
};

// The fastest instruction set this processor runs.
Isa best_isa() noexcept;
bool supported (Isa isa) noexcept;

// out(r, t) = start(r, t) + sum_k sum_j w_k(r, j) x_k(j, t) for t in [0, frames), frames a multiple
// of kFrameTile; x_k's rows are x[k] + j * xStride.
inline void multiply (Isa isa, const PackedTaps& w, const float* const* x, long xStride, const Start& start, float* out,
               long outStride, int frames) noexcept;

namespace detail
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
    };

    // kRowTile (or fewer, R) output rows by kFrameTile frames from frame t, in registers: two
    // halves of 2 packets each, so that 8 accumulators fit SSE's 16 registers.
    template <int R>
    [[gnu::always_inline]] inline void tile (const float* w, const TileArgs& a, int r0, int t) noexcept
    {
        using namespace Eigen::internal;
        constexpr int F = 2;
        const Start& s = *a.s;
        const int n = a.cols;
        for (int half = 0; half < kFrameTile; half += F * kLanes)
        {
            const int t0 = t + half;
            Packet acc[R][F];
            for (int r = 0; r < R; ++r)
            {
                const Packet b = pset1<Packet> (s.bias != nullptr ? s.bias[r0 + r] : 0.0f);
                for (int f = 0; f < F; ++f)
                {
                    acc[r][f] = b;
                    if (s.mix != nullptr)
                        acc[r][f] = padd (acc[r][f], pmul (pset1<Packet> (s.mix[r0 + r]), ploadu<Packet> (s.cond + t0 + f * kLanes)));
                    if (s.add != nullptr)
                        acc[r][f] = padd (acc[r][f], ploadu<Packet> (s.add + (r0 + r) * s.addStride + t0 + f * kLanes));
                }
            }
            const float* wp = w;
            for (int k = 0; k < a.taps; ++k)
            {
                const float* xk = a.x[k] + t0;
                for (int j = 0; j < n; ++j)
                {
                    Packet xv[F];
                    for (int f = 0; f < F; ++f)
                        xv[f] = ploadu<Packet> (xk + j * a.xStride + f * kLanes);
                    for (int r = 0; r < R; ++r, wp += kLanes)
                    {
                        const Packet wv = pload<Packet> (wp);
                        for (int f = 0; f < F; ++f)
                            acc[r][f] = padd (acc[r][f], pmul (wv, xv[f]));
                    }
                }
            }
            for (int r = 0; r < R; ++r)
                for (int f = 0; f < F; ++f)
                    pstoreu (a.out + (r0 + r) * a.outStride + t0 + f * kLanes, acc[r][f]);
        }
    }

    inline void multiply_portable (const PackedTaps& w, const TileArgs& a, int frames) noexcept
    {
        const long rowFloats = static_cast<long> (a.taps) * a.cols * kLanes; // per row of a row tile
        for (int t = 0; t < frames; t += kFrameTile)
        {
            const float* wp = w.data();
            int r0 = 0;
            for (; r0 + kRowTile <= w.rows(); r0 += kRowTile, wp += kRowTile * rowFloats)
                tile<kRowTile> (wp, a, r0, t);
            switch (w.rows() - r0)
            {
                case 3: tile<3> (wp, a, r0, t); break;
                case 2: tile<2> (wp, a, r0, t); break;
                case 1: tile<1> (wp, a, r0, t); break;
                default: break;
            }
        }
    }

#if defined(__x86_64__)
    #define VANDREL_NAM_AVX2 [[gnu::target ("avx2,fma")]]

    // As tile(), 8 lanes wide with fused multiply-add, F registers (8 F frames) per row; the
    // weights are read from the first lane of their packets.
    template <int R, int F>
    VANDREL_NAM_AVX2 [[gnu::always_inline]] inline void tile_avx2 (const float* w, const TileArgs& a, int r0, int t) noexcept
    {
        const Start& s = *a.s;
        const int n = a.cols;
        __m256 acc[R][F];
        for (int r = 0; r < R; ++r)
        {
            const __m256 b = _mm256_set1_ps (s.bias != nullptr ? s.bias[r0 + r] : 0.0f);
            for (int f = 0; f < F; ++f)
            {
                acc[r][f] = b;
                if (s.mix != nullptr)
                    acc[r][f] = _mm256_fmadd_ps (_mm256_set1_ps (s.mix[r0 + r]), _mm256_loadu_ps (s.cond + t + f * 8), acc[r][f]);
                if (s.add != nullptr)
                    acc[r][f] = _mm256_add_ps (acc[r][f], _mm256_loadu_ps (s.add + (r0 + r) * s.addStride + t + f * 8));
            }
        }
        for (int k = 0; k < a.taps; ++k)
        {
            const float* xk = a.x[k] + t;
            for (int j = 0; j < n; ++j, w += R * kLanes)
            {
                __m256 wv[R];
                for (int r = 0; r < R; ++r)
                    wv[r] = _mm256_broadcast_ss (w + r * kLanes);
                for (int f = 0; f < F; ++f)
                {
                    const __m256 xv = _mm256_loadu_ps (xk + j * a.xStride + f * 8);
                    for (int r = 0; r < R; ++r)
                        acc[r][f] = _mm256_fmadd_ps (wv[r], xv, acc[r][f]);
                }
            }
        }
        for (int r = 0; r < R; ++r)
            for (int f = 0; f < F; ++f)
                _mm256_storeu_ps (a.out + (r0 + r) * a.outStride + t + f * 8, acc[r][f]);
    }

    // R rows from r0 over every frame. Fewer rows take wider tiles, so that each step along the
    // columns has 8 to 12 independent accumulators (one or two would wait on the add's latency).
    template <int R>
    VANDREL_NAM_AVX2 [[gnu::always_inline]] inline void rows_avx2 (const float* w, const TileArgs& a, int r0, int frames) noexcept
    {
        constexpr int F = R == 1 ? 8 : R == 4 ? 2 : 4;
        int t = 0;
        for (; t + 8 * F <= frames; t += 8 * F)
            tile_avx2<R, F> (w, a, r0, t);
        for (; t < frames; t += kFrameTile)
            tile_avx2<R, kFrameTile / 8> (w, a, r0, t);
    }

    VANDREL_NAM_AVX2 inline void multiply_avx2 (const PackedTaps& w, const TileArgs& a, int frames) noexcept
    {
        const long rowFloats = static_cast<long> (a.taps) * a.cols * kLanes;
        const float* wp = w.data();
        int r0 = 0;
        for (; r0 + kRowTile <= w.rows(); r0 += kRowTile, wp += kRowTile * rowFloats)
            rows_avx2<kRowTile> (wp, a, r0, frames);
        switch (w.rows() - r0)
        {
            case 3: rows_avx2<3> (wp, a, r0, frames); break;
            case 2: rows_avx2<2> (wp, a, r0, frames); break;
            case 1: rows_avx2<1> (wp, a, r0, frames); break;
            default: break;
        }
    }
    #undef VANDREL_NAM_AVX2
#endif
} // namespace detail

inline void multiply (Isa isa, const PackedTaps& w, const float* const* x, long xStride, const Start& s, float* out, long outStride,
               int frames) noexcept
{
    const detail::TileArgs a { w.cols(), w.taps(), x, xStride, &s, out, outStride };
#if defined(__x86_64__)
    if (isa == Isa::Avx2Fma)
    {
        detail::multiply_avx2 (w, a, frames);
        return;
    }
#endif
    (void) isa;
    detail::multiply_portable (w, a, frames);
}

inline bool supported (Isa isa) noexcept
{
#if defined(__x86_64__)
    if (isa == Isa::Avx2Fma)
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#endif
    return isa == Isa::Portable;
}

inline Isa best_isa() noexcept { return supported (Isa::Avx2Fma) ? Isa::Avx2Fma : Isa::Portable; }

inline PackedTaps::PackedTaps (const std::vector<Eigen::MatrixXf>& taps)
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
