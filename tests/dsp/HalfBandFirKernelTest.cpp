#include "dsp/simd/HalfBandFirKernel.h"
#include "dsp/simd/SimdPath.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The FIR kernels on every path this machine runs against a serial float sum in the documented order, to the
// bit: products rounded and added on the plain and SSE2 paths, fused on AVX2.
namespace
{
using vandrel::simd::SimdPath;

constexpr SimdPath everyPath[] { SimdPath::plain, SimdPath::sse2, SimdPath::avx2 };

// acc + a b, rounded as the path rounds.
float addProduct (SimdPath path, float acc, float a, float b)
{
    return path == SimdPath::avx2 ? std::fma (a, b, acc) : acc + a * b;
}
} // namespace

// Branch lengths from one pair up, frame counts inside a tile, on its edge and past it, with and without the
// centre term.
TEST (HalfBandFirKernel, EveryPathAddsInTapOrder)
{
    for (const int m : { 1, 3, 12, 41 })
        for (const int frames : { 1, 7, 8, 33, 100 })
            for (const bool centre : { false, true })
            {
                SCOPED_TRACE (::testing::Message() << "m " << m << " frames " << frames << " centre " << centre);
                const int padded = vandrel::fir::paddedHalfBandFrames (frames);
                const auto taps = vandrel::test::uniformNoise (m, 1u, 0.3f);
                const auto x = vandrel::test::uniformNoise (padded + 2 * m - 1, 2u);
                const auto y = vandrel::test::uniformNoise (padded, 3u);

                for (const auto path : everyPath)
                {
                    if (vandrel::simd::supportedPath (path) != path)
                        continue;
                    std::vector<float> out ((size_t) padded, 1e9f);
                    vandrel::fir::runHalfBand (path, taps.data(), m, 0.7f, centre ? y.data() : nullptr, x.data(), out.data(), frames);

                    for (int t = 0; t < frames; ++t)
                    {
                        float sum = 0.0f;
                        for (int q = 0; q < m; ++q)
                            sum = addProduct (path, sum, taps[(size_t) q], x[(size_t) (t + q)] + x[(size_t) (t + 2 * m - 1 - q)]);
                        if (centre)
                            sum = addProduct (path, sum, 0.7f, y[(size_t) t]);
                        ASSERT_EQ (out[(size_t) t], sum) << "path " << (int) path << " frame " << t;
                    }
                }
            }
}

// One tile and several, from one tap to more than a tile's frames, with a bias.
TEST (FirKernel, EveryPathAddsInTapOrder)
{
    for (const int numTaps : { 1, 5, 70 })
        for (const int frames : { 64, 192 })
        {
            SCOPED_TRACE (::testing::Message() << "taps " << numTaps << " frames " << frames);
            const auto taps = vandrel::test::uniformNoise (numTaps, 4u, 0.3f);
            const auto x = vandrel::test::uniformNoise (frames + numTaps - 1, 5u);
            for (const auto path : everyPath)
            {
                if (vandrel::simd::supportedPath (path) != path)
                    continue;
                std::vector<float> out ((size_t) frames, 1e9f);
                vandrel::fir::run (path, taps.data(), numTaps, 0.25f, x.data(), out.data(), frames);

                for (int t = 0; t < frames; ++t)
                {
                    float sum = 0.25f;
                    for (int k = 0; k < numTaps; ++k)
                        sum = addProduct (path, sum, taps[(size_t) k], x[(size_t) (t + k)]);
                    ASSERT_EQ (out[(size_t) t], sum) << "path " << (int) path << " frame " << t;
                }
            }
        }
}
