#include "dsp/simd/HalfBandFirKernel.h"
#include "dsp/simd/SimdPath.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Both paths of the half-band branch against its plain double-precision sum: branch lengths from one pair
// up, frame counts inside a tile, on its edge and past it, with and without the centre term.
TEST (HalfBandFirKernel, BothPathsMatchThePlainSum)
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

                for (const bool avx2 : { false, true })
                {
                    if (avx2 && vandrel::simd::machinePath() != vandrel::simd::SimdPath::avx2)
                        continue;
                    std::vector<float> out ((size_t) padded, 1e9f);
                    vandrel::fir::runHalfBand (avx2, taps.data(), m, 0.7f, centre ? y.data() : nullptr, x.data(), out.data(), frames);

                    for (int t = 0; t < frames; ++t)
                    {
                        double sum = 0.0;
                        for (int q = 0; q < m; ++q)
                            sum += (double) taps[(size_t) q] * ((double) x[(size_t) (t + q)] + (double) x[(size_t) (t + 2 * m - 1 - q)]);
                        if (centre)
                            sum += 0.7 * (double) y[(size_t) t];
                        ASSERT_NEAR (out[(size_t) t], sum, 1e-5) << "avx2 " << avx2 << " frame " << t;
                    }
                }
            }
}
