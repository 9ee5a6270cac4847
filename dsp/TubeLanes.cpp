// The tube's vector half: the knee shaper's curve on four or eight floats, the input compression and the
// piecewise shaper on SSE2 lanes (ExactLanes: the sample step's arithmetic to the bit) and fused on AVX2
// (FusedLanes: within float rounding of it; eight lanes a step, the same floats as four), and the knee and
// output passes on SSE2. The passes (below, once per instruction set through the vector layer's
// dsp/simd/ForEachSet.h) run on the set the caller's path names; dsp/TubeLanes.h declares them.

#if ! defined(VANDREL_SIMD_SET)
// The lane code of the AVX2 passes hands vectors of four doubles only between always-inlined functions or into
// AVX2 functions that flatten them in (no call is left), so GCC's note on the AVX argument ABI does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dsp/TubeLanes.h"

#include "dsp/SaturationLanes.h"
#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"
#include "dsp/simd/VectorTanh.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP::tubeLanes
{
namespace
{
#define VANDREL_SIMD_KERNELS "dsp/TubeLanes.cpp"
#define VANDREL_SIMD_SETS (VANDREL_SIMD_SSE2_SET | VANDREL_SIMD_AVX2_SET)
#include "dsp/simd/ForEachSet.h"
} // namespace

using vandrel::simd::SimdPath;

int kneeCurves (const KneeShaper& s, const float* u, float* c, int m, float k, SimdPath path) noexcept
{
    int i = 0;
#if defined(__x86_64__)
    path = vandrel::simd::supportedPath (path);
    // Here, where no product is fused into a sum.
    const float slopeA = 1.0f - s.atanAbove * s.atanAbove, slopeB = 1.0f - s.atanBelow * s.atanBelow;
    if (path == SimdPath::avx2)
        i = avx2::kneeCurveLanes (s, slopeA, slopeB, u, c, m, k);
    if (path >= SimdPath::sse2)
        i += sse2::kneeCurveLanes (s, slopeA, slopeB, u + i, c + i, m - i, k);
#else
    (void) s, (void) u, (void) c, (void) m, (void) k, (void) path;
#endif
    return i;
}

int kneeDifferences (const float* pairs, const float* u, const float* o, float* out, int m, float k, float dry, float mix,
                     SimdPath path) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::supportedPath (path) >= SimdPath::sse2)
        return sse2::differenceGroups (pairs, u, o, out, m, k, dry, mix);
#endif
    (void) pairs, (void) u, (void) o, (void) out, (void) m, (void) k, (void) dry, (void) mix, (void) path;
    return 0;
}

int compressedInputs (const float* x, float* v, int n, float inputGain, float bias, SimdPath path) noexcept
{
#if defined(__x86_64__)
    path = vandrel::simd::supportedPath (path);
    if (path == SimdPath::avx2)
        return avx2::compressedInputEights (x, v, n, inputGain, bias);
    if (path == SimdPath::sse2)
        return sse2::compressedInputGroups<sse2::ExactLanes> (x, v, n, inputGain, bias);
#endif
    (void) x, (void) v, (void) n, (void) inputGain, (void) bias, (void) path;
    return 0;
}

int piecewiseDifferences (const TriodeShaper& curve, const float* v, float* g, int n, float biasOffset, float shiftDepth,
                          SimdPath path) noexcept
{
#if defined(__x86_64__)
    path = vandrel::simd::supportedPath (path);
    if (path == SimdPath::avx2)
        return avx2::piecewiseDifferenceEights (curve, v, g, n, biasOffset, shiftDepth);
    if (path == SimdPath::sse2)
        return sse2::piecewiseDifferenceGroups<sse2::ExactLanes> (curve, v, g, n, biasOffset, shiftDepth);
#endif
    (void) curve, (void) v, (void) g, (void) n, (void) biasOffset, (void) shiftDepth, (void) path;
    return 0;
}

int outputs (const float* g, const float* dry, const float* low, float* x, int n, bool highPass, float positiveGain, float gain,
             SimdPath path) noexcept
{
#if defined(__x86_64__)
    if (vandrel::simd::supportedPath (path) >= SimdPath::sse2)
        return sse2::outputGroups (g, dry, low, x, n, highPass, positiveGain, gain);
#endif
    (void) g, (void) dry, (void) low, (void) x, (void) n, (void) highPass, (void) positiveGain, (void) gain, (void) path;
    return 0;
}
} // namespace ModellingDSP::BrastokDSP::tubeLanes

#else
// ---------------------------------------------------------------------------------------------------------
// The passes, once per instruction set (SSE2 and AVX2).

// curve (k u[i]) into c[i] for whole vectors of u; returns how many samples it did. slopeA and slopeB:
// 1 - atanAbove^2 and 1 - atanBelow^2.
VANDREL_SIMD_TARGET int kneeCurveLanes (const KneeShaper& s, float slopeA, float slopeB, const float* u, float* c, int m, float k) noexcept
{
    int i = 0;
    for (; i + width <= m; i += width)
    {
        // The knees: z + kneeBelow as z - (-kneeBelow), the same value.
        const Vec z = mul (splat (k), load (u + i));
        const Mask isAbove = greaterOrEqual (z, splat (KneeShaper::kneeAbove));
        const Mask isBelow = andNot (isAbove, lessOrEqual (z, splat (-KneeShaper::kneeBelow)));
        const Vec shifted = select (isBelow, sub (z, splat (-KneeShaper::kneeBelow)), z);
        const Vec arg = select (isAbove, sub (z, splat (KneeShaper::kneeAbove)), shifted);

        // atanKnee (arg).
        const Vec a = abs (arg);
        const Mask big = greater (a, splat (atanBig));
        const Mask mid = andNot (big, greater (a, splat (atanMid)));
        const Vec numerator = select (big, splat (-1.0f), select (mid, sub (a, splat (1.0f)), a));
        const Vec denominator = select (big, a, select (mid, add (a, splat (1.0f)), splat (1.0f)));
        const Vec r = div (numerator, denominator);
        const Vec base = select (big, splat (atanPiBy2), select (mid, splat (atanPiBy4), zero()));
        const Vec r2 = mul (r, r);
        Vec p = add (rounded (mul (splat (atanC0), r2)), splat (atanC1));
        p = add (rounded (mul (p, r2)), splat (atanC2));
        p = add (rounded (mul (p, r2)), splat (atanC3));
        const Vec magnitude = add (base, add (rounded (mul (mul (p, r2), r)), r));
        const Vec t = withSignOf (abs (magnitude), arg);

        const Vec belowOrMiddle = select (isBelow, sub (rounded (mul (splat (slopeB), t)), splat (s.atanBelow)), t);
        store (c + i, select (isAbove, add (splat (s.atanAbove), rounded (mul (splat (slopeA), t))), belowOrMiddle));
    }
    return i;
}

    #if VANDREL_SIMD_SET == VANDREL_SIMD_SSE2_SET
// f (which maps its argument in place) on four floats in double, two lanes at a time.
template <typename Function>
[[gnu::always_inline]] inline sse2::Vec inDouble (sse2::Vec x, Function&& f) noexcept
{
    doubles::Vec low = sse2::toDoubleLow (x), high = sse2::toDoubleHigh (x);
    f (low);
    f (high);
    return sse2::lowHalves (doubles::toFloat (low), doubles::toFloat (high));
}

// The arithmetic of the tube's lane passes on four floats, in one of two forms. ExactLanes (SSE2, every x86-64):
// the scalar step's, in its order, so each lane is its result to the bit. FusedLanes (AVX2 with FMA): the grid
// compression and the cubic in four doubles a register with fused multiply-adds, no division for the cubic and
// one (the tanh's) below 0, so each lane is within float rounding of the scalar step (a float step now and
// then), not to the bit. Both take the family's tanh (tanhFamily).
struct ExactLanes
{
    explicit ExactLanes (const TriodeShaper& s) noexcept
        : floorMagnitude (sse2::splat (std::abs (s.floor))), tanhDivisor (sse2::splat (s.floor < -1.0f ? std::abs (s.floor) : 1.0f)),
          drive (sse2::splat (s.drive)), tanhOfDrive (sse2::splat (s.tanhOfDrive)), biasD (doubles::splat ((double) s.bias)),
          cubicSpan (doubles::splat (s.ceiling > 1.0f ? (double) s.ceiling - s.bias : 1.0)),
          cubicScale (doubles::splat (((double) s.ceiling - s.bias) * 1.5))
    {
    }

    // The grid compression of s where s > bias, s (0.5451584 + 0.4473253) elsewhere (lanes the caller keeps
    // only where s > 0).
    [[gnu::always_inline]] static sse2::Vec compressed (sse2::Vec s, float bias) noexcept
    {
        const doubles::Vec biasD = doubles::splat ((double) bias);
        return inDouble (s, [&biasD] (doubles::Vec& sd) __attribute__ ((always_inline))
                        { sd = doubles::mul (sd, gridCompressionFactor2 (doubles::sub (sd, biasD))); });
    }

    // s (0.5451584 + 0.4473253) in double: the factor up to the knee.
    [[gnu::always_inline]] static sse2::Vec belowKnee (sse2::Vec s) noexcept
    {
        return inDouble (s, [] (doubles::Vec& sd) __attribute__ ((always_inline)) { sd = doubles::mul (sd, doubles::splat (0.5451584 + 0.4473253)); });
    }

    // The cubic from the bias to the ceiling.
    [[gnu::always_inline]] sse2::Vec cubic (sse2::Vec u) const noexcept
    {
        return inDouble (u, [this] (doubles::Vec& ud) __attribute__ ((always_inline))
        {
            const doubles::Vec w = doubles::div (doubles::sub (ud, biasD), cubicSpan);
            const doubles::Vec bend = doubles::sub (doubles::splat (1.0), doubles::div (doubles::mul (w, w), doubles::splat (3.0)));
            ud = doubles::add (biasD, doubles::mul (doubles::mul (cubicScale, w), bend));
        });
    }

    // |floor| tanh (drive u / d) / tanh (drive) below 0 (drive not 0).
    [[gnu::always_inline]] sse2::Vec tanhBelow (sse2::Vec u) const noexcept
    {
        const sse2::Vec t = sse2::div (vandrel::simd::tanhFamily::sse2::tanhChoosingBranch (sse2::mul (drive, sse2::div (u, tanhDivisor))), tanhOfDrive);
        return sse2::mul (floorMagnitude, t);
    }

    sse2::Vec floorMagnitude, tanhDivisor, drive, tanhOfDrive;
    doubles::Vec biasD, cubicSpan, cubicScale;
};

// TriodeShaper on four floats at once, each lane with the arithmetic of Lanes; pieces that no lane needs are
// skipped. Lanes equal to the resting offset (the offset while the grid filter is not negative) take its shape
// worked out once.
template <typename Lanes>
class TriodeShaper4
{
public:
    TriodeShaper4 (const TriodeShaper& s, float restingOffset, float shapeOfResting) noexcept
        : lanes (s), bias (sse2::splat (s.bias)), ceiling (sse2::splat (s.ceiling)), floor (sse2::splat (s.floor)),
          floorMagnitude (sse2::splat (std::abs (s.floor))), tanhDivisor (sse2::splat (s.floor < -1.0f ? std::abs (s.floor) : 1.0f)),
          driveIsZero (s.drive == 0.0f), resting (sse2::splat (restingOffset)), shapeOfResting (sse2::splat (shapeOfResting))
    {
    }

    [[gnu::always_inline]] sse2::Vec operator() (sse2::Vec u) const noexcept
    {
        const sse2::Mask up = sse2::greater (u, bias), positive = sse2::greater (u, sse2::zero());
        const int upLanes = sse2::laneBits (up), positiveLanes = sse2::laneBits (positive);
        if (upLanes == 0 && positiveLanes == 0xf)
            return u; // all on the straight part
        const sse2::Mask clipped = sse2::greater (u, ceiling);
        const int clippedLanes = sse2::laneBits (clipped);
        if (upLanes == 0xf) // all above the bias (a resting offset there too: its shape is the same)
            return clippedLanes == 0xf ? ceiling : sse2::select (clipped, ceiling, lanes.cubic (u));

        const sse2::Mask isResting = sse2::sameBits (u, resting);
        const int restingLanes = sse2::laneBits (isResting);
        if (restingLanes == 0xf)
            return shapeOfResting;
        if (((positiveLanes & ~upLanes) | restingLanes) == 0xf)
            return sse2::select (isResting, shapeOfResting, u);

        sse2::Vec low = floor;
        const sse2::Mask belowFloor = sse2::less (u, floor);
        if ((~positiveLanes & ~sse2::laneBits (belowFloor) & 0xf) != 0)
        {
            const sse2::Vec shaped = driveIsZero ? sse2::mul (floorMagnitude, sse2::div (u, tanhDivisor)) : lanes.tanhBelow (u);
            low = sse2::select (belowFloor, floor, shaped);
        }
        if (positiveLanes == 0)
            return low; // all at or below 0

        sse2::Vec high = ceiling;
        if ((upLanes & ~clippedLanes) != 0)
            high = sse2::select (clipped, ceiling, lanes.cubic (u));

        return sse2::select (up, high, sse2::select (positive, u, low));
    }

private:
    Lanes lanes;
    sse2::Vec bias, ceiling, floor, floorMagnitude, tanhDivisor;
    bool driveIsZero;
    sse2::Vec resting, shapeOfResting;
};

// The input gain and the grid compression of positive samples, (float) (s x factor) in double, over whole
// groups of four; returns how many samples it did.
template <typename Lanes>
[[gnu::always_inline]] inline int compressedInputGroups (const float* x, float* v, int n, float inputGain, float bias) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const sse2::Vec s = sse2::mul (sse2::splat (inputGain), sse2::load (x + i));
        const sse2::Mask positive = sse2::greater (s, sse2::zero());
        if (! sse2::anyLane (positive))
        {
            sse2::store (v + i, s);
            continue;
        }
        // Below the knee (s > bias exactly where s - bias > 0 in double) the factor is a constant.
        sse2::Vec compressed;
        if (sse2::anyLane (sse2::greater (s, sse2::splat (bias))))
            compressed = Lanes::compressed (s, bias);
        else
            compressed = Lanes::belowKnee (s);
        sse2::store (v + i, sse2::select (positive, compressed, s));
    }
    return i;
}

// shape (v + offset) - shape (offset) into g, the offsets from the grid filter's output in g, over whole groups
// of four; returns how many samples it did.
template <typename Lanes>
[[gnu::always_inline]] inline int piecewiseDifferenceGroups (const TriodeShaper& curve, const float* v, float* g, int n,
                                                             float biasOffset, float shiftDepth) noexcept
{
    const float restingOffset = biasOffset + 0.0f;
    const TriodeShaper4<Lanes> shape4 (curve, restingOffset, curve (restingOffset));
    const sse2::Vec offsetBase = sse2::splat (biasOffset), depth = sse2::splat (shiftDepth);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // min (g, 0) as std::min: (0 < g) ? 0 : g.
        const sse2::Vec shift = sse2::mul (sse2::min (sse2::zero(), sse2::load (g + i)), depth);
        const sse2::Vec offset = sse2::add (offsetBase, sse2::abs (shift));
        const sse2::Vec u = sse2::add (sse2::load (v + i), offset);
        sse2::store (g + i, sse2::sub (shape4 (u), shape4 (offset)));
    }
    return i;
}

// KneeShaper::differences four samples at a time (its arithmetic in its order); returns how many it did.
int differenceGroups (const float* pairs, const float* u, const float* o, float* out, int m, float k, float dry, float mix) noexcept
{
    int i = 0;
    const sse2::Vec k4 = sse2::splat (k), dry4 = sse2::splat (dry), mix4 = sse2::splat (mix);
    for (; i + 4 <= m; i += 4)
    {
        const sse2::Vec lo = sse2::load (pairs + 2 * i), hi = sse2::load (pairs + 2 * i + 4);
        const sse2::Vec ru = sse2::evenLanes (lo, hi), ro = sse2::oddLanes (lo, hi);
        const sse2::Vec yu = sse2::div (sse2::add (sse2::mul (ru, dry4), sse2::mul (mix4, sse2::mul (k4, sse2::load (u + i)))), k4);
        const sse2::Vec yo = sse2::div (sse2::add (sse2::mul (ro, dry4), sse2::mul (mix4, sse2::mul (k4, sse2::load (o + i)))), k4);
        sse2::store (out + i, sse2::sub (yu, yo));
    }
    return i;
}

// The output stage's last pass four samples at a time: x = (highPass ? dry - low : gain x) - (g > 0 ? g positiveGain
// : g), the sample loop's arithmetic; returns how many it did.
int outputGroups (const float* g, const float* dry, const float* low, float* x, int n, bool highPass, float positiveGain,
                  float gain) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const sse2::Vec y = sse2::load (g + i);
        const sse2::Vec scaled = sse2::select (sse2::greater (y, sse2::zero()), sse2::mul (y, sse2::splat (positiveGain)), y);
        const sse2::Vec d = highPass ? sse2::sub (sse2::load (dry + i), sse2::load (low + i)) : sse2::mul (sse2::splat (gain), sse2::load (x + i));
        sse2::store (x + i, sse2::sub (d, scaled));
    }
    return i;
}
    #endif

    #if VANDREL_SIMD_SET == VANDREL_SIMD_AVX2_SET
// Its functions carry the AVX2 target, so they are not forced inline into the generic group code below; the
// AVX2 passes that use them flatten them in (no call is left).
struct FusedLanes
{
    explicit FusedLanes (const TriodeShaper& s) noexcept
        : bias (s.bias), cubicLinear (((double) s.ceiling - s.bias) * 1.5 / cubicSpanOf (s)),
          cubicCubed (-((double) s.ceiling - s.bias) * 0.5 / (cubicSpanOf (s) * cubicSpanOf (s) * cubicSpanOf (s))),
          driveOverDivisor (s.drive / (s.floor < -1.0f ? std::abs (s.floor) : 1.0f)), tanhScale (std::abs (s.floor) / s.tanhOfDrive)
    {
    }

    // y = n ln 2 + r with n the integer nearest y / ln 2 (|r| <= ln 2 / 2 but for rounding), scale = 2^n;
    // |y| below 700. Adding 1.5 x 2^52 rounds y / ln 2 to an integer in the low bits of the sum's mantissa.
    VANDREL_SIMD_TARGET static void reduce (doubles::Vec y, doubles::Vec& r, doubles::Vec& scale) noexcept
    {
        const doubles::Vec roundingShift = doubles::splat (0x1.8p52);
        const doubles::Vec shifted = doubles::mulAdd (y, doubles::splat (1.4426950408889634), roundingShift);
        const doubles::Vec n = doubles::sub (shifted, roundingShift);
        r = doubles::negMulAdd (n, doubles::splat (ln2Low), doubles::negMulAdd (n, doubles::splat (ln2High), y));
        // n + 1023 from those bits, moved up into the exponent field.
        scale = doubles::powerOfTwoFromBits (shifted, -1023);
    }

    // e^r - 1 for |r| <= ln 2 / 2: r (1 + r / 2! + ... + r^9 / 10!), relative error below 7e-13 (the next
    // term's r^10 / 11!), so the float it rounds to is the scalar step's but within a few in 10^5 samples.
    // The polynomial by pairs of terms (Estrin), a shorter chain than Horner's.
    VANDREL_SIMD_TARGET static doubles::Vec expm1Reduced (doubles::Vec r) noexcept
    {
        const doubles::Vec r2 = doubles::mul (r, r), r4 = doubles::mul (r2, r2), r8 = doubles::mul (r4, r4);
        const doubles::Vec terms0to3 = doubles::mulAdd (twoTerms (r, 1.0 / 6.0, 1.0 / 24.0), r2, twoTerms (r, 1.0, 1.0 / 2.0));
        const doubles::Vec terms4to7 = doubles::mulAdd (twoTerms (r, 1.0 / 5040.0, 1.0 / 40320.0), r2, twoTerms (r, 1.0 / 120.0, 1.0 / 720.0));
        const doubles::Vec terms0to7 = doubles::mulAdd (terms4to7, r4, terms0to3);
        return doubles::mul (doubles::mulAdd (twoTerms (r, 1.0 / 362880.0, 1.0 / 3628800.0), r8, terms0to7), r);
    }

    // low + high r.
    VANDREL_SIMD_TARGET static doubles::Vec twoTerms (doubles::Vec r, double low, double high) noexcept
    {
        return doubles::mulAdd (doubles::splat (high), r, doubles::splat (low));
    }

    // mayBranch: where every lane is in range, the shorter form (the same floats in those lanes).
    template <bool mayBranch = true>
    VANDREL_SIMD_TARGET static vandrel::simd::avx2Quad::Vec compressed (vandrel::simd::avx2Quad::Vec s, float bias) noexcept
    {
        const doubles::Vec sd = vandrel::simd::avx2Quad::toDouble (s), excess = doubles::sub (sd, doubles::splat ((double) bias));
        // 0.5451584 e^(-0.3241584 excess) + 0.4473253 for 0 < excess < 120; lanes outside compute on 1 and
        // are replaced: at or below the knee the constant (belowKnee's product), beyond 120 the flat tail
        // (NaN stays NaN).
        const doubles::Mask inRange = doubles::bitAnd (doubles::greater (excess, doubles::zero()), doubles::less (excess, doubles::splat (120.0)));
        const bool allInRange = mayBranch && doubles::allLanes (inRange);
        doubles::Vec r, scale;
        reduce (doubles::mul (doubles::splat (-0.3241584), allInRange ? excess : doubles::select (inRange, excess, doubles::splat (1.0))), r, scale);
        const doubles::Vec weight = doubles::mul (doubles::splat (0.5451584), scale); // exact
        const doubles::Vec curve = doubles::mulAdd (weight, expm1Reduced (r), doubles::add (weight, doubles::splat (0.4473253)));
        if (allInRange)
            return doubles::toFloat (doubles::mul (sd, curve));
        const doubles::Vec tail = doubles::select (doubles::equal (excess, excess), doubles::splat (0.4473253), excess);
        const doubles::Vec outside = doubles::select (doubles::lessOrEqual (excess, doubles::zero()), doubles::splat (0.5451584 + 0.4473253), tail);
        return doubles::toFloat (doubles::mul (sd, doubles::select (inRange, curve, outside)));
    }

    // ExactLanes::belowKnee in one register (the same product).
    VANDREL_SIMD_TARGET static vandrel::simd::avx2Quad::Vec belowKnee (vandrel::simd::avx2Quad::Vec s) noexcept
    {
        return doubles::toFloat (doubles::mul (vandrel::simd::avx2Quad::toDouble (s), doubles::splat (0.5451584 + 0.4473253)));
    }

    // bias + (ceiling - bias) 1.5 w (1 - w^2 / 3), w = (u - bias) / span, as bias + t (a + b t^2), t = u - bias.
    VANDREL_SIMD_TARGET vandrel::simd::avx2Quad::Vec cubic (vandrel::simd::avx2Quad::Vec u) const noexcept
    {
        const doubles::Vec biasD = doubles::splat (bias);
        const doubles::Vec t = doubles::sub (vandrel::simd::avx2Quad::toDouble (u), biasD);
        const doubles::Vec slope = doubles::mulAdd (doubles::splat (cubicCubed), doubles::mul (t, t), doubles::splat (cubicLinear));
        return doubles::toFloat (doubles::mulAdd (t, slope, biasD));
    }

    // |floor| tanh (drive u / d) / tanh (drive) below 0 (drive not 0) as tanh (u drive / d) |floor| / tanh (drive),
    // the two quotients taken once: the family's tanh, one division a lane.
    VANDREL_SIMD_TARGET vandrel::simd::avx2Quad::Vec tanhBelow (vandrel::simd::avx2Quad::Vec u) const noexcept
    {
        return sse2::mul (vandrel::simd::tanhFamily::sse2::tanhChoosingBranch (sse2::mul (u, sse2::splat (driveOverDivisor))), sse2::splat (tanhScale));
    }

    static double cubicSpanOf (const TriodeShaper& s) noexcept { return s.ceiling > 1.0f ? (double) s.ceiling - s.bias : 1.0; }

    double bias, cubicLinear, cubicCubed;
    float driveOverDivisor, tanhScale;
};

// The fused passes eight samples at a time, each lane what the groups of four above give it (their floats, lane
// for lane). Instead of branching group by group on the pieces the lanes take (a guitar's samples cross from
// piece to piece too often for those branches to be predicted), every piece any of the eight lanes needs is
// computed and each lane picks its own. Groups of four finish what is left.

// sse2::TriodeShaper4<FusedLanes> on eight lanes, each half of four lanes a group of its own.
class TriodeShaper8
{
public:
    VANDREL_SIMD_TARGET TriodeShaper8 (const TriodeShaper& s, float restingOffset, float shapeOfResting) noexcept
        : lanes (s), bias (avx2::splat (s.bias)), ceiling (avx2::splat (s.ceiling)), floor (avx2::splat (s.floor)),
          floorMagnitude (avx2::splat (std::abs (s.floor))),
          tanhDivisor (avx2::splat (s.floor < -1.0f ? std::abs (s.floor) : 1.0f)), driveIsZero (s.drive == 0.0f),
          resting (avx2::splat (restingOffset)), shapeOfResting (avx2::splat (shapeOfResting))
    {
    }

    VANDREL_SIMD_TARGET avx2::Vec operator() (avx2::Vec u) const noexcept
    {
        const avx2::Mask up = avx2::greater (u, bias), positive = avx2::greater (u, avx2::zero());
        const avx2::Mask clipped = avx2::greater (u, ceiling), belowFloor = avx2::less (u, floor);
        // The tanh and the cubic only where a lane needs them: those change with the sign and the level, more
        // slowly than the pieces' choice lane by lane.
        avx2::Vec low = floor, high = ceiling;
        if (avx2::laneBits (avx2::bitOr (positive, belowFloor)) != 0xff)
            low = avx2::select (belowFloor, floor, driveIsZero ? avx2::mul (floorMagnitude, avx2::div (u, tanhDivisor)) : tanhBelow (u));
        if (avx2::anyLane (avx2::andNot (clipped, up)))
            high = avx2::select (clipped, ceiling, avx2::joinFours (lanes.cubic (avx2::lowFour (u)), lanes.cubic (avx2::highFour (u))));
        const avx2::Vec computed = avx2::select (up, high, avx2::select (positive, u, low));
        // A group whose lanes all rest or lie on the straight part, not all above the bias, gives its resting
        // lanes the shape worked out once.
        const avx2::Mask isResting = restingLanes (u);
        const int restOrStraight = avx2::laneBits (avx2::bitOr (isResting, avx2::andNot (up, positive)));
        const int upLanes = avx2::laneBits (up);
        const bool lowGroup = ((restOrStraight & 0xf) == 0xf) & ((upLanes & 0xf) != 0xf);
        const bool highGroup = ((restOrStraight >> 4) == 0xf) & ((upLanes >> 4) != 0xf);
        return avx2::select (avx2::bitAnd (isResting, avx2::maskOfHalves (lowGroup, highGroup)), shapeOfResting, computed);
    }

    // Whether all eight lanes hold the resting offset.
    VANDREL_SIMD_TARGET bool allResting (avx2::Vec u) const noexcept { return avx2::allLanes (restingLanes (u)); }

private:
    // The lanes that hold the resting offset, bit for bit.
    VANDREL_SIMD_TARGET avx2::Mask restingLanes (avx2::Vec u) const noexcept { return avx2::sameBits (u, resting); }

    // FusedLanes::tanhBelow on eight lanes.
    VANDREL_SIMD_TARGET avx2::Vec tanhBelow (avx2::Vec u) const noexcept
    {
        return avx2::mul (vandrel::simd::tanhFamily::avx2::tanhLanes (avx2::mul (u, avx2::splat (lanes.driveOverDivisor))), avx2::splat (lanes.tanhScale));
    }

    FusedLanes lanes;
    avx2::Vec bias, ceiling, floor, floorMagnitude, tanhDivisor;
    bool driveIsZero;
    avx2::Vec resting, shapeOfResting;
};

VANDREL_SIMD_TARGET [[gnu::flatten]] int compressedInputEights (const float* x, float* v, int n, float inputGain, float bias) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const avx2::Vec s = avx2::mul (avx2::splat (inputGain), avx2::load (x + i));
        const avx2::Mask positive = avx2::greater (s, avx2::zero());
        const vandrel::simd::avx2Quad::Vec low = avx2::lowFour (s), high = avx2::highFour (s);
        // The exponential only where a lane passes the knee (below it, the constant factor: the same floats).
        const avx2::Vec compressed = avx2::anyLane (avx2::greater (s, avx2::splat (bias)))
                                         ? avx2::joinFours (FusedLanes::compressed<false> (low, bias), FusedLanes::compressed<false> (high, bias))
                                         : avx2::joinFours (FusedLanes::belowKnee (low), FusedLanes::belowKnee (high));
        avx2::store (v + i, avx2::select (positive, compressed, s));
    }
    return i + sse2::compressedInputGroups<FusedLanes> (x + i, v + i, n - i, inputGain, bias);
}

VANDREL_SIMD_TARGET [[gnu::flatten]] int piecewiseDifferenceEights (const TriodeShaper& curve, const float* v, float* g, int n,
                                                                        float biasOffset, float shiftDepth) noexcept
{
    const float restingOffset = biasOffset + 0.0f;
    const TriodeShaper8 shape8 (curve, restingOffset, curve (restingOffset));
    // Eight resting offsets: two groups at rest.
    const avx2::Vec restingShape = shape8 (avx2::splat (restingOffset));
    const avx2::Vec offsetBase = avx2::splat (biasOffset), depth = avx2::splat (shiftDepth);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const avx2::Vec shift = avx2::mul (avx2::min (avx2::zero(), avx2::load (g + i)), depth);
        const avx2::Vec offset = avx2::add (offsetBase, avx2::abs (shift));
        const avx2::Vec u = avx2::add (avx2::load (v + i), offset);
        // The offsets rest wherever the grid filter is not negative: in long runs, so this branch predicts well.
        avx2::store (g + i, avx2::sub (shape8 (u), shape8.allResting (offset) ? restingShape : shape8 (offset)));
    }
    return i + sse2::piecewiseDifferenceGroups<FusedLanes> (curve, v + i, g + i, n - i, biasOffset, shiftDepth);
}
    #endif
#endif
