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

    // The kernels once per instruction set (kernels.inc).
    namespace plain
    {
        using namespace vandrel::simd::plain;
#define VANDREL_NAM_TARGET
#include "nam/kernels.inc"
#undef VANDREL_NAM_TARGET
    } // namespace plain

#if defined(__x86_64__)
    namespace sse2
    {
        using namespace vandrel::simd::sse2;
    #define VANDREL_NAM_TARGET
    #include "nam/kernels.inc"
    #undef VANDREL_NAM_TARGET
    } // namespace sse2

    namespace avx2
    {
        using namespace vandrel::simd::avx2;
    #define VANDREL_NAM_TARGET VANDREL_SIMD_AVX2
    #include "nam/kernels.inc"
    #undef VANDREL_NAM_TARGET
    } // namespace avx2

    namespace avx512
    {
        using namespace vandrel::simd::avx512;
    #define VANDREL_NAM_TARGET VANDREL_SIMD_AVX512
    #include "nam/kernels.inc"
    #undef VANDREL_NAM_TARGET
    } // namespace avx512
#endif
} // namespace

bool supported (Isa isa) noexcept
{
    using namespace vandrel::simd;
    switch (isa)
    {
        case Isa::Avx512: return machineHasAvx512();
        case Isa::Avx2Fma: return machinePath() >= SimdPath::avx2;
        case Isa::Sse2: return machinePath() >= SimdPath::sse2;
        case Isa::Plain: return true;
    }
    return false;
}

Isa best_isa() noexcept
{
    using namespace vandrel::simd;
    if (onAvx512())
        return Isa::Avx512;
    switch (activePath())
    {
        case SimdPath::avx2: return Isa::Avx2Fma;
        case SimdPath::sse2: return Isa::Sse2;
        case SimdPath::plain: break;
    }
    return Isa::Plain;
}

void multiply (Isa isa, const PackedTaps& w, const float* const* x, long xStride, const Start& s, float* out, long outStride,
               int frames) noexcept
{
    const TileArgs a { w.cols(), w.taps(), x, xStride, &s, out, outStride };
    switch (isa)
    {
#if defined(__x86_64__)
        case Isa::Avx512: return avx512::multiply<false> (w, a, frames);
        case Isa::Avx2Fma: return avx2::multiply<false> (w, a, frames);
        case Isa::Sse2: return sse2::multiply<false> (w, a, frames);
#endif
        default: return plain::multiply<false> (w, a, frames);
    }
}

void multiply_tanh (Isa isa, const PackedTaps& w, const float* const* x, long xStride, const Start& s, float* out, long outStride,
                    int frames, float* sum, bool assign, const Residual* residual) noexcept
{
    const TileArgs a { w.cols(), w.taps(), x, xStride, &s, out, outStride, sum, assign, residual };
    switch (isa)
    {
#if defined(__x86_64__)
        case Isa::Avx512: return avx512::multiply<true> (w, a, frames);
        case Isa::Avx2Fma: return avx2::multiply<true> (w, a, frames);
#endif
        default: return;
    }
}

void tanh_into (Isa isa, float* z, float* sum, bool assign, long count) noexcept
{
    switch (isa)
    {
#if defined(__x86_64__)
        case Isa::Avx512: return avx512::tanh_into (z, sum, assign, count);
        case Isa::Avx2Fma: return avx2::tanh_into (z, sum, assign, count);
        case Isa::Sse2: return sse2::tanh_into (z, sum, assign, count);
#endif
        default: return plain::tanh_into (z, sum, assign, count);
    }
}

void fir_tile (Isa isa, const float* rows, const float* x, long t0, long p0, long s0, long s1, float* slot) noexcept
{
    switch (isa)
    {
#if defined(__x86_64__)
        case Isa::Avx512: return avx512::fir_tile (rows, x, t0, p0, s0, s1, slot);
        case Isa::Avx2Fma: return avx2::fir_tile (rows, x, t0, p0, s0, s1, slot);
        case Isa::Sse2: return sse2::fir_tile (rows, x, t0, p0, s0, s1, slot);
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
