// The pitch analysis's vector half: the normalised square difference's sums of eight lags side by side, two
// to an SSE2 register of doubles (below, through the vector layer's dsp/simd/ForEachSet.h).

#if ! defined(VANDREL_SIMD_SET)
#include "dsp/PitchAnalysisLanes.h"

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

namespace ModellingDSP::BrastokDSP::PitchAnalysis::lanes
{
namespace
{
#define VANDREL_SIMD_KERNELS "dsp/PitchAnalysisLanes.cpp"
#define VANDREL_SIMD_SETS VANDREL_SIMD_SSE2_SET
#include "dsp/simd/ForEachSet.h"
} // namespace

int lagGroupSums (const double* x, int n, int tau, double* r, double* m) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
        return sse2::lagGroupSums (x, n, tau, r, m);
#endif
    (void) x, (void) n, (void) tau, (void) r, (void) m;
    return -1;
}
} // namespace ModellingDSP::BrastokDSP::PitchAnalysis::lanes

#else
// ---------------------------------------------------------------------------------------------------------
// The lanes, for SSE2.

int lagGroupSums (const double* x, int n, int tau, double* rs, double* ms) noexcept
{
    doubles::Vec r[lagGroup / 2], m[lagGroup / 2];
    for (int k = 0; k < lagGroup / 2; ++k)
        r[k] = m[k] = doubles::zero();

    const int common = n - tau - (lagGroup - 1); // every lag of the group still has sample i
    for (int i = 0; i < common; ++i)
    {
        const doubles::Vec a = doubles::splat (x[i]);
        const doubles::Vec aa = doubles::mul (a, a);
        for (int k = 0; k < lagGroup / 2; ++k)
        {
            const doubles::Vec b = doubles::load (x + i + tau + 2 * k);
            r[k] = doubles::add (r[k], doubles::mul (a, b));
            m[k] = doubles::add (m[k], doubles::add (aa, doubles::mul (b, b)));
        }
    }

    for (int k = 0; k < lagGroup / 2; ++k)
    {
        doubles::store (rs + 2 * k, r[k]);
        doubles::store (ms + 2 * k, m[k]);
    }
    return common;
}
#endif
