// The level meter's vector half: the running maximum in four lanes and the two envelope detectors in the two
// lanes of a register of doubles, on SSE2 (below, through the vector layer's dsp/simd/ForEachSet.h); the
// same values as the sample steps.

#if ! defined(VANDREL_SIMD_SET)
#include "dsp/LevelMeterLanes.h"

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

namespace ModellingDSP::BrastokDSP::levelMeterLanes
{
namespace
{
#define VANDREL_SIMD_KERNELS "dsp/LevelMeterLanes.cpp"
#define VANDREL_SIMD_SETS VANDREL_SIMD_SSE2_SET
#include "dsp/simd/ForEachSet.h"
} // namespace

int maximumGroups (const float* a, int n, float& m) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
        return sse2::maximumGroups (a, n, m);
#endif
    (void) a, (void) n, (void) m;
    return 0;
}

bool runDetectors (LevelMeter::Detector& first, const float* a, LevelMeter::Detector& second, const float* b, int n) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
    {
        sse2::runDetectors (first, a, second, b, n);
        return true;
    }
#endif
    (void) first, (void) a, (void) second, (void) b, (void) n;
    return false;
}
} // namespace ModellingDSP::BrastokDSP::levelMeterLanes

#else
// ---------------------------------------------------------------------------------------------------------
// The lanes, for SSE2.

int maximumGroups (const float* a, int n, float& m) noexcept
{
    int i = 0;
    Vec lanes = splat (m);
    for (; i + 4 <= n; i += 4)
        lanes = max (load (a + i), lanes); // per lane: a > m ? a : m
    alignas (16) float lane[4];
    storeAligned (lane, lanes);
    for (float v : lane)
        m = v > m ? v : m;
    return i;
}

void runDetectors (LevelMeter::Detector& first, const float* a, LevelMeter::Detector& second, const float* b, int n) noexcept
{
    const doubles::Vec attack = doubles::lanes (first.attackCoefficient, second.attackCoefficient);
    const doubles::Vec release = doubles::lanes (first.releaseCoefficient, second.releaseCoefficient);
    doubles::Vec v = doubles::lanes (first.value, second.value);
    for (int i = 0; i < n; ++i)
    {
        const doubles::Vec x = toDoubleLow (interleaveLow (loadScalar (a + i), loadScalar (b + i)));
        const doubles::Vec k = doubles::select (doubles::greater (x, v), attack, release);
        v = doubles::add (x, doubles::mul (doubles::sub (v, x), k));
    }
    first.value = doubles::firstLane (v);
    second.value = doubles::firstLane (doubles::interleaveHigh (v, v));
}
#endif
