// The power amp's vector half: the rational push-pull pair's two stages in SSE2 lanes (below, through the vector
// layer's dsp/simd/ForEachSet.h), lane by lane the sample loop's arithmetic.

#if ! defined(VANDREL_SIMD_SET)
#include "dsp/PowerAmpLanes.h"

#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

namespace ModellingDSP::BrastokDSP::powerAmpLanes
{
namespace
{
#define VANDREL_SIMD_KERNELS "dsp/PowerAmpLanes.cpp"
#define VANDREL_SIMD_SETS VANDREL_SIMD_SSE2_SET
#include "dsp/simd/ForEachSet.h"
} // namespace

int firstStages (const RationalPair& pair, const float* y, float* A, float* B, int n) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
        return sse2::RationalLanes (pair).firstStages (y, A, B, n);
#endif
    (void) pair, (void) y, (void) A, (void) B, (void) n;
    return 0;
}

int outputs (const RationalPair& pair, const float* A, const float* B, const float* y, float linearOutput, float* out, int n) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::onSse2OrAbove())
        return sse2::RationalLanes (pair).outputs (A, B, y, linearOutput, out, n);
#endif
    (void) pair, (void) A, (void) B, (void) y, (void) linearOutput, (void) out, (void) n;
    return 0;
}
} // namespace ModellingDSP::BrastokDSP::powerAmpLanes

#else
// ---------------------------------------------------------------------------------------------------------
// The lanes, for SSE2.

// The rational pair's two stages on SSE2 lanes, lane by lane the sample loop's arithmetic. Each lane picks
// its divisor first, so there is no branch on the sign and no division spent on the other side.
struct RationalLanes
{
    explicit RationalLanes (const RationalPair& r) noexcept
        : k1d (doubles::splat ((double) r.k1)), k2d (doubles::splat ((double) r.k2)), k3d (doubles::splat ((double) r.k3)),
          linearExtraD (doubles::splat ((double) r.linearExtra)), positiveExtraD (doubles::splat ((double) r.positiveExtra)),
          k4f (splat (r.k4)), k5f (splat (r.k5)), k6f (splat (r.k6))
    {
    }

    // s / (1 + s / k) where positive, else s / (1 - s / j).
    static doubles::Vec softHalf (doubles::Vec s, doubles::Mask positive, doubles::Vec k, doubles::Vec j) noexcept
    {
        const doubles::Vec one = doubles::splat (1.0), q = doubles::div (s, doubles::select (positive, k, j));
        return doubles::div (s, doubles::select (positive, doubles::add (one, q), doubles::sub (one, q)));
    }

    // The first stage (before the DC blockers) on two samples of y into A and B.
    void firstStage (const float* y, float* A, float* B) const noexcept
    {
        const doubles::Vec yd = toDoubleLow (loadTwo (y));
        const doubles::Mask positive = doubles::greater (yd, doubles::zero());
        const doubles::Vec s = doubles::mul (k1d, yd);

        doubles::Vec p = doubles::add (softHalf (s, positive, k3d, k2d), doubles::mul (linearExtraD, yd));
        p = doubles::select (positive, doubles::add (p, doubles::abs (doubles::mul (positiveExtraD, yd))), p);
        storeTwo (A, doubles::toFloat (p));
        storeTwo (B, doubles::toFloat (softHalf (s, positive, k2d, k3d)));
    }

    // The second stage of one half on four samples: v / (1 + v / k6) where x > 0, else v / (1 - v / k5),
    // with v = k4 x.
    Vec secondStage (Vec x) const noexcept
    {
        const Vec one = splat (1.0f);
        const Mask positive = greater (x, zero());
        const Vec v = mul (k4f, x);
        const Vec q = div (v, select (positive, k6f, k5f));
        return div (v, select (positive, add (one, q), sub (one, q)));
    }

    // firstStage over the pairs of n samples; returns how many it did.
    int firstStages (const float* y, float* A, float* B, int n) const noexcept
    {
        int i = 0;
        for (; i + 2 <= n; i += 2)
            firstStage (y + i, A + i, B + i);
        return i;
    }

    // out = secondStage (A) + secondStage (B) + linearOutput y over the groups of four of n samples;
    // returns how many it did.
    int outputs (const float* A, const float* B, const float* y, float linearOutput, float* out, int n) const noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            store (out + i, add (add (secondStage (load (A + i)), secondStage (load (B + i))),
                                       mul (splat (linearOutput), load (y + i))));
        return i;
    }

    doubles::Vec k1d, k2d, k3d, linearExtraD, positiveExtraD;
    Vec k4f, k5f, k6f;
};
#endif
