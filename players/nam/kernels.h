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

namespace vandrel::simd
{
// dsp/simd/SimdPath.h (the vector layer's instruction sets: plain, sse2, avx2, avx512), which only the
// sources that choose a set include.
enum class SimdPath;
} // namespace vandrel::simd

namespace nam::kernels
{
using vandrel::simd::SimdPath;

// Copies of each packed weight (PackedTaps): one load of four lanes.
inline constexpr int kLanes = 4;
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

// The taps of a (rows x cols) matrix product, each weight stored kLanes times, in the order the tiles
// read them: row tile, tap, column, row.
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

// The kernels run on one of the vector layer's paths, chosen once when a model is built (by default
// vandrel::simd::productPath()): plain one float at a time, sse2 four lanes, avx2 eight lanes with fused
// multiply-adds, avx512 sixteen lanes where the products run along frames and the avx2 code elsewhere (the
// same arithmetic).

// The path a model runs unless told otherwise: vandrel::simd::productPath().
SimdPath best_path() noexcept;
// Whether the path multiplies and adds in one rounding (avx2, avx512).
bool fused (SimdPath path) noexcept;

// out(r, t) = start(r, t) + sum_k sum_j w_k(r, j) x_k(j, t) for t in [0, frames), frames a multiple
// of kFrameTile; x_k's rows are x[k] + j * xStride.
void multiply (SimdPath path, const PackedTaps& w, const float* const* x, long xStride, const Start& start, float* out, long outStride,
               int frames) noexcept;

// As multiply on a fused instruction set, with the rational tanh applied to each output before it
// is stored; with sum (outStride apart), the result is also added into sum (or, with assign, copied
// there), and with residual (w.rows() at most kRowTile; residual->start with bias and added rows
// only), that product of the outputs: the same floats as multiply, the activation pass and the
// second multiply.
void multiply_tanh (SimdPath path, const PackedTaps& w, const float* const* x, long xStride, const Start& start, float* out, long outStride,
                    int frames, float* sum, bool assign, const Residual* residual = nullptr) noexcept;

// The rational tanh of the activations on count floats (a multiple of kFrameTile) in one pass; with sum,
// the result is also added into sum (or, with assign, written there).
void tanh_into (SimdPath path, float* z, float* sum, bool assign, long count) noexcept;

// The transposed FIR (the Linear model): each input sample adds its products to the pending sums of
// the outputs it reaches, so that each sum still takes bias, then its taps oldest first, as a serial
// sum does, while a tile of pending sums keeps many independent chains in flight (a direct form of
// a short block has one per frame). A tile holds lanes * kFirVectors consecutive outputs p0 + o,
// o = a + l * kFirVectors at slot[a * lanes + l], so that the taps a vector takes are one aligned row
// of a table: row m holds in lane l the tap of offset m + l * kFirVectors (newest first, zero outside
// the taps), for m in [1 - tile, taps + kFirVectors - 2].
inline constexpr int kFirVectors = 8;
int fir_lanes (SimdPath path) noexcept;

// [audio thread] Adds the input samples at times [s0, s1) (x[s - t0]) to the tile of outputs from p0
// (rows: the table's row 0, fir_lanes (path) floats a row, aligned to them).
void fir_tile (SimdPath path, const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept;

} // namespace nam::kernels
