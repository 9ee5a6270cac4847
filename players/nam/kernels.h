#pragma once

// Internal: block products on planar buffers, the inner loops of the WaveNet and ConvNet, and the
// Linear model's transposed FIR.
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

// The compiler's vectors pass only between inlined functions built for one instruction set, so
// the calling convention of wider vectors never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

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

// A second product of a layer's (activated) output, out(r, t) = start(r, t) + sum_j w(r, j) in(j, t)
// for one tap, w square: a WaveNet layer's residual step.
struct Residual
{
    const PackedTaps* w = nullptr;
    Start start;
    float* out = nullptr;
    long outStride = 0;
};

// Instruction sets the products can run on, chosen once when a model is built.
enum class Isa
{
    Portable, // Eigen's packets (SSE2 on x86-64)
    Avx2Fma, // 8 lanes and fused multiply-add, on x86-64 processors that have them
    Avx512, // 16 lanes where the products run along frames, the Avx2Fma code elsewhere: the same arithmetic
};

// Whether the instruction set multiplies and adds in one rounding (every one but the portable).
constexpr bool fused (Isa isa) noexcept { return isa != Isa::Portable; }

// The fastest instruction set this processor runs.
Isa best_isa() noexcept;
bool supported (Isa isa) noexcept;

// out(r, t) = start(r, t) + sum_k sum_j w_k(r, j) x_k(j, t) for t in [0, frames), frames a multiple
// of kFrameTile; x_k's rows are x[k] + j * xStride.
inline void multiply (Isa isa, const PackedTaps& w, const float* const* x, long xStride, const Start& start, float* out,
               long outStride, int frames) noexcept;

// As multiply on a fused instruction set, with the rational tanh applied to each output before it
// is stored; with sum (outStride apart), the result is also added into sum (or, with assign, copied
// there), and with residual (w.rows() at most kRowTile; residual->start with bias and added rows
// only), that product of the outputs: the same floats as multiply, the activation pass and the
// second multiply.
inline void multiply_tanh (Isa isa, const PackedTaps& w, const float* const* x, long xStride, const Start& start, float* out,
                           long outStride, int frames, float* sum, bool assign, const Residual* residual = nullptr) noexcept;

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
        // With the tanh applied in the tile: sum (outStride apart) takes the result added (or, with
        // assign, copied); null for none.
        float* sum = nullptr;
        bool assign = false;
        // Run on the tile's activated outputs while they are in registers (every row in one tile).
        const Residual* residual = nullptr;
    };

    // The products on each instruction set, in kernels.cpp.
    void multiply_portable (const PackedTaps& w, const TileArgs& a, int frames) noexcept;
#if defined(__x86_64__)
    #define VANDREL_NAM_AVX2 [[gnu::target ("avx2,fma")]]
    #define VANDREL_NAM_AVX512 [[gnu::target ("avx512f,avx512vl,avx2,fma")]]
    VANDREL_NAM_AVX2 void multiply_avx2 (const PackedTaps& w, const TileArgs& a, int frames) noexcept;
    VANDREL_NAM_AVX512 void multiply_avx512 (const PackedTaps& w, const TileArgs& a, int frames) noexcept;
    VANDREL_NAM_AVX2 void multiply_tanh_avx2 (const PackedTaps& w, const TileArgs& a, int frames) noexcept;
    VANDREL_NAM_AVX512 void multiply_tanh_avx512 (const PackedTaps& w, const TileArgs& a, int frames) noexcept;

    // The rational tanh of the activations on count floats (a multiple of the lanes) with fused
    // multiply-add; with sum, the result is also added into sum (or, with assign, written there).
    VANDREL_NAM_AVX2 void tanh_avx2 (float* z, float* sum, bool assign, long count) noexcept;
    VANDREL_NAM_AVX512 void tanh_avx512 (float* z, float* sum, bool assign, long count) noexcept;
#endif
} // namespace detail

// The transposed FIR (the Linear model): each input sample adds its products to the pending sums of
// the outputs it reaches, so that each sum still takes bias, then its taps oldest first, as a serial
// sum does, while a tile of pending sums keeps many independent chains in flight (a direct form of
// a short block has one per frame). A tile holds lanes * kFirVectors consecutive outputs p0 + o,
// o = a + l * kFirVectors at slot[a * lanes + l], so that the taps a vector takes are one aligned row
// of a table: row m holds in lane l the tap of offset m + l * kFirVectors (newest first, zero outside
// the taps), for m in [1 - tile, taps + kFirVectors - 2].
inline constexpr int kFirVectors = 8;
constexpr int fir_lanes (Isa isa) noexcept { return isa == Isa::Avx512 ? 16 : isa == Isa::Avx2Fma ? 8 : 4; }

namespace detail
{
    // Input samples [s0, s1) (x[s - t0]) into the tile of outputs from p0; rows points at row 0.
    void fir_portable (const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept;
#if defined(__x86_64__)
    VANDREL_NAM_AVX2 void fir_avx2 (const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept;
    VANDREL_NAM_AVX512 void fir_avx512 (const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept;
#endif
} // namespace detail

// [audio thread] Adds the input samples at times [s0, s1) (x[s - t0]) to the tile of outputs from p0
// (rows: the table's row 0, fir_lanes (isa) floats a row, aligned to them).
inline void fir_tile (Isa isa, const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept
{
#if defined(__x86_64__)
    if (isa == Isa::Avx512)
        return detail::fir_avx512 (rows, x, t0, p0, s0, s1, slot);
    if (isa == Isa::Avx2Fma)
        return detail::fir_avx2 (rows, x, t0, p0, s0, s1, slot);
#endif
    (void) isa;
    detail::fir_portable (rows, x, t0, p0, s0, s1, slot);
}

inline void multiply (Isa isa, const PackedTaps& w, const float* const* x, long xStride, const Start& s, float* out, long outStride,
               int frames) noexcept
{
    const detail::TileArgs a { w.cols(), w.taps(), x, xStride, &s, out, outStride };
#if defined(__x86_64__)
    if (isa == Isa::Avx512)
    {
        detail::multiply_avx512 (w, a, frames);
        return;
    }
    if (isa == Isa::Avx2Fma)
    {
        detail::multiply_avx2 (w, a, frames);
        return;
    }
#endif
    (void) isa;
    detail::multiply_portable (w, a, frames);
}

inline void multiply_tanh (Isa isa, const PackedTaps& w, const float* const* x, long xStride, const Start& s, float* out,
                           long outStride, int frames, float* sum, bool assign, const Residual* residual) noexcept
{
    const detail::TileArgs a { w.cols(), w.taps(), x, xStride, &s, out, outStride, sum, assign, residual };
#if defined(__x86_64__)
    if (isa == Isa::Avx512)
        detail::multiply_tanh_avx512 (w, a, frames);
    else if (isa == Isa::Avx2Fma)
        detail::multiply_tanh_avx2 (w, a, frames);
#endif
    (void) a;
    (void) isa;
}

} // namespace nam::kernels

#pragma GCC diagnostic pop
