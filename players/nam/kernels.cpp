#include "nam/kernels.h"

// The compiler's vectors pass only between inlined functions built for one instruction set, so
// the calling convention of wider vectors never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace nam::kernels
{
namespace detail
{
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

    void multiply_portable (const PackedTaps& w, const TileArgs& a, int frames) noexcept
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

    // Vectors of the compiler's own (its operators, no instruction names) for the fused paths. In a
    // function built for FMA, a + b * c becomes one fused multiply-add (C++ contracts by default; the
    // tests hold the 8- and 16-lane paths to the bit against each other and the serial sums). They
    // pass between functions by memory only, and a scalar operand is broadcast by the operator.
    using V8 [[gnu::vector_size (32)]] = float;
    using V16 [[gnu::vector_size (64)]] = float;

    // The rational tanh of the activations, one expression wherever it is fused, so that it
    // contracts to the same multiply-adds and rounds alike.
    template <typename V>
    [[gnu::always_inline]] inline void tanh_rational (V& x) noexcept
    {
        const V x2 = x * x;
        const V num = x2 * (x2 * (x2 + 378.0f) + 17325.0f) + 135135.0f;
        const V den = x2 * (x2 * (x2 * 28.0f + 3150.0f) + 62370.0f) + 135135.0f;
        x = (x * num) / den;
    }

    // As tile(), V wide with fused multiply-add: R rows by F vectors of frames from frame t, the
    // accumulators in registers; the weights are read from the first lane of their packets. Tanh:
    // the rational tanh applied before the store, and the result added into a.sum.
    template <typename V, int R, int F, bool Tanh>
    [[gnu::always_inline]] inline void tile_fused (const float* w, const TileArgs& a, int r0, int t) noexcept
    {
        constexpr int L = sizeof (V) / sizeof (float);
        const Start& s = *a.s;
        const int n = a.cols;
        V acc[R][F];
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
            for (int f = 0; f < F; ++f)
            {
                float b[L];
                std::fill_n (b, L, s.bias != nullptr ? s.bias[r0 + r] : 0.0f);
                std::memcpy (&acc[r][f], b, sizeof (V));
                V v;
                if (s.mix != nullptr)
                {
                    std::memcpy (&v, s.cond + t + f * L, sizeof (V));
                    acc[r][f] = acc[r][f] + v * s.mix[r0 + r];
                }
                if (s.add != nullptr)
                {
                    std::memcpy (&v, s.add + (r0 + r) * s.addStride + t + f * L, sizeof (V));
                    acc[r][f] = acc[r][f] + v;
                }
            }
        for (int k = 0; k < a.taps; ++k)
        {
            const float* xk = a.x[k] + t;
            for (int j = 0; j < n; ++j, w += R * kLanes)
            {
                float wr[R];
#pragma GCC unroll 8
                for (int r = 0; r < R; ++r)
                    wr[r] = w[r * kLanes];
#pragma GCC unroll 8
                for (int f = 0; f < F; ++f)
                {
                    V xv;
                    std::memcpy (&xv, xk + j * a.xStride + f * L, sizeof (V));
#pragma GCC unroll 8
                    for (int r = 0; r < R; ++r)
                        acc[r][f] = acc[r][f] + xv * wr[r];
                }
            }
        }
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
            for (int f = 0; f < F; ++f)
            {
                const long at = (r0 + r) * a.outStride + t + f * L;
                if constexpr (Tanh)
                    tanh_rational (acc[r][f]);
                std::memcpy (a.out + at, &acc[r][f], sizeof (V));
                if (Tanh && a.sum != nullptr)
                {
                    V total = acc[r][f];
                    if (! a.assign)
                    {
                        std::memcpy (&total, a.sum + at, sizeof (V));
                        total = total + acc[r][f];
                    }
                    std::memcpy (a.sum + at, &total, sizeof (V));
                }
            }
        if (Tanh && a.residual != nullptr)
        {
            // As tile() on the stored outputs: bias, the added rows, then the columns in order.
            const Residual& q = *a.residual;
            const float* rw = q.w->data();
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
                for (int f = 0; f < F; ++f)
                {
                    float b[L];
                    std::fill_n (b, L, q.start.bias[r]);
                    V v, in;
                    std::memcpy (&v, b, sizeof (V));
                    std::memcpy (&in, q.start.add + r * q.start.addStride + t + f * L, sizeof (V));
                    v = v + in;
#pragma GCC unroll 8
                    for (int j = 0; j < R; ++j)
                        v = v + acc[j][f] * rw[(j * R + r) * kLanes];
                    std::memcpy (q.out + r * q.outStride + t + f * L, &v, sizeof (V));
                }
        }
    }

    // R rows from r0 over every frame. Each step along the columns has 8 to 16 independent
    // accumulators (one or two would wait on the add's latency): 8 lanes take wider tiles for fewer
    // rows; 16 lanes take whole blocks of 64 frames.
    template <typename V, int R, bool Tanh>
    [[gnu::always_inline]] inline void rows_fused (const float* w, const TileArgs& a, int r0, int frames) noexcept
    {
        constexpr int L = sizeof (V) / sizeof (float);
        constexpr int F = L == 16 ? 4 : R == 1 ? 8 : R == 4 ? 2 : 4;
        int t = 0;
        for (; t + L * F <= frames; t += L * F)
            tile_fused<V, R, F, Tanh> (w, a, r0, t);
        for (; t < frames; t += kFrameTile)
            tile_fused<V, R, kFrameTile / L, Tanh> (w, a, r0, t);
    }

    template <typename V, bool Tanh = false>
    [[gnu::always_inline]] inline void multiply_fused (const PackedTaps& w, const TileArgs& a, int frames) noexcept
    {
        const long rowFloats = static_cast<long> (a.taps) * a.cols * kLanes;
        const float* wp = w.data();
        int r0 = 0;
        for (; r0 + kRowTile <= w.rows(); r0 += kRowTile, wp += kRowTile * rowFloats)
            rows_fused<V, kRowTile, Tanh> (wp, a, r0, frames);
        switch (w.rows() - r0)
        {
            case 3: rows_fused<V, 3, Tanh> (wp, a, r0, frames); break;
            case 2: rows_fused<V, 2, Tanh> (wp, a, r0, frames); break;
            case 1: rows_fused<V, 1, Tanh> (wp, a, r0, frames); break;
            default: break;
        }
    }

#if defined(__x86_64__)

    VANDREL_NAM_AVX2 void multiply_avx2 (const PackedTaps& w, const TileArgs& a, int frames) noexcept
    {
        multiply_fused<V8> (w, a, frames);
    }
    VANDREL_NAM_AVX512 void multiply_avx512 (const PackedTaps& w, const TileArgs& a, int frames) noexcept
    {
        multiply_fused<V16> (w, a, frames);
    }
    VANDREL_NAM_AVX2 void multiply_tanh_avx2 (const PackedTaps& w, const TileArgs& a, int frames) noexcept
    {
        multiply_fused<V8, true> (w, a, frames);
    }
    VANDREL_NAM_AVX512 void multiply_tanh_avx512 (const PackedTaps& w, const TileArgs& a, int frames) noexcept
    {
        multiply_fused<V16, true> (w, a, frames);
    }


    // The rational tanh of the activations on count floats (a multiple of V's lanes) with fused
    // multiply-add; with sum, the result is also added into sum (or, with assign, written there).
    template <typename V>
    [[gnu::always_inline]] inline void tanh_fused (float* z, float* sum, bool assign, long count) noexcept
    {
        constexpr long L = sizeof (V) / sizeof (float);
        for (long i = 0; i < count; i += L)
        {
            V y;
            std::memcpy (&y, z + i, sizeof (V));
            tanh_rational (y);
            std::memcpy (z + i, &y, sizeof (V));
            if (sum != nullptr && assign)
                std::memcpy (sum + i, &y, sizeof (V));
            else if (sum != nullptr)
            {
                V total;
                std::memcpy (&total, sum + i, sizeof (V));
                total = total + y;
                std::memcpy (sum + i, &total, sizeof (V));
            }
        }
    }
    VANDREL_NAM_AVX2 void tanh_avx2 (float* z, float* sum, bool assign, long count) noexcept
    {
        tanh_fused<V8> (z, sum, assign, count);
    }
    VANDREL_NAM_AVX512 void tanh_avx512 (float* z, float* sum, bool assign, long count) noexcept
    {
        tanh_fused<V16> (z, sum, assign, count);
    }
#endif
} // namespace detail

bool supported (Isa isa) noexcept
{
#if defined(__x86_64__)
    if (isa == Isa::Avx2Fma)
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    if (isa == Isa::Avx512)
        return supported (Isa::Avx2Fma) && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
#endif
    return isa == Isa::Portable;
}

Isa best_isa() noexcept
{
    return supported (Isa::Avx512) ? Isa::Avx512 : supported (Isa::Avx2Fma) ? Isa::Avx2Fma : Isa::Portable;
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

namespace detail
{
    // Input samples [s0, s1) (x[s - t0]) into the tile of outputs from p0; rows points at row 0.
    template <typename V>
    [[gnu::always_inline]] inline void fir_tile (const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept
    {
        constexpr int L = sizeof (V) / sizeof (float), R = kFirVectors;
        V acc[R];
#pragma GCC unroll 16
        for (int a = 0; a < R; ++a)
            std::memcpy (&acc[a], slot + a * L, sizeof (V));
        for (long s = s0; s < s1; ++s)
        {
            const float xs = x[s - t0];
            const float* row = rows + (p0 - s) * L;
#pragma GCC unroll 16
            for (int a = 0; a < R; ++a)
            {
                V w;
                std::memcpy (&w, row + a * L, sizeof (V));
                acc[a] = acc[a] + w * xs;
            }
        }
#pragma GCC unroll 16
        for (int a = 0; a < R; ++a)
            std::memcpy (slot + a * L, &acc[a], sizeof (V));
    }

    using V4 [[gnu::vector_size (16)]] = float;
    void fir_portable (const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept
    {
        fir_tile<V4> (rows, x, t0, p0, s0, s1, slot);
    }
#if defined(__x86_64__)
    VANDREL_NAM_AVX2 void fir_avx2 (const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept
    {
        fir_tile<V8> (rows, x, t0, p0, s0, s1, slot);
    }
    VANDREL_NAM_AVX512 void fir_avx512 (const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept
    {
        fir_tile<V16> (rows, x, t0, p0, s0, s1, slot);
    }
#endif
} // namespace detail
} // namespace nam::kernels

#pragma GCC diagnostic pop
