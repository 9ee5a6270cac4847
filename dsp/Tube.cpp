// The lane code of the AVX2 paths (here and in dsp/Saturation.h) passes vectors of four doubles only between
// always-inlined functions or into AVX2 functions that flatten them in (no call is left), so GCC's note on the
// AVX argument ABI does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dsp/Tube.h"

#include "dsp/FirKernel.h"
#include "dsp/Saturation.h"
#include "dsp/VectorTanh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace ModellingDSP::BrastokDSP
{
namespace
{
// tanh(k x) / tanh(k) and atan(k x) / atan(k) with the denominator computed when the drive is set; at k = 0
// (0 / 0) the plain signal, their limit.
float normalisedTanh (float x, float k, float tanhK) noexcept { return k == 0.0f ? x : tanhFloat (k * x) / tanhK; }
float normalisedAtan (float x, float k, float atanK) noexcept { return k == 0.0f ? x : std::atan (k * x) / atanK; }

// The piecewise shaper (mode 0) with the tube's settings copied out, so a sample loop keeps them in registers:
// linear up to the bias, a cubic up to the ceiling, tanh down to the floor.
struct PiecewiseShaper
{
    float bias, ceiling, floor, drive, tanhOfDrive;

    float operator() (float u) const noexcept
    {
        if (u > bias)
        {
            if (u > ceiling)
                return ceiling;

            const double d = ceiling > 1.0f ? (double) ceiling - bias : 1.0;
            const double w = ((double) u - bias) / d;
            return (float) (bias + ((double) ceiling - bias) * 1.5 * w * (1.0 - w * w / 3.0));
        }

        if (u > 0.0f)
            return u;

        if (u < floor)
            return floor;

        const float d = floor < -1.0f ? std::abs (floor) : 1.0f;
        return std::abs (floor) * normalisedTanh (u / d, drive, tanhOfDrive);
    }
};

// The arctangent of the knee shaper, in float: |x| reduced to at most tan (pi / 8) (through -1 / |x| past
// tan (3 pi / 8), (|x| - 1) / (|x| + 1) past tan (pi / 8)), then an odd polynomial; within two float steps of
// the true value. atanKnee4 runs the same arithmetic lane by lane.
constexpr float atanPiBy2 = 1.57079632679489661923f, atanPiBy4 = 0.78539816339744830962f;
constexpr float atanBig = 2.414213562373095f, atanMid = 0.4142135623730950f;
constexpr float atanC0 = 8.05374449538e-2f, atanC1 = -1.38776856032e-1f, atanC2 = 1.99777106478e-1f,
                atanC3 = -3.33329491539e-1f;

inline float atanKnee (float x) noexcept
{
    const float a = std::abs (x);
    const bool big = a > atanBig, mid = ! big && a > atanMid;
    const float numerator = big ? -1.0f : (mid ? a - 1.0f : a);
    const float denominator = big ? a : (mid ? a + 1.0f : 1.0f);
    const float r = numerator / denominator;
    const float base = big ? atanPiBy2 : (mid ? atanPiBy4 : 0.0f);
    const float z = r * r;
    const float y = base + (((((atanC0 * z + atanC1) * z + atanC2) * z + atanC3) * z) * r + r);
    return std::copysign (y, x);
}

// KneeShaper::curve (atanKnee included) on the lanes of a vector of four or eight floats (GCC vector
// extensions): the scalar arithmetic in the same order, so each lane is the scalar result to the bit. One
// function over memory, always inlined into the caller that picks the instruction set; no vector crosses a
// call (so the AVX argument ABI never applies).
using Float4 = float __attribute__ ((vector_size (16)));
using Float8 = float __attribute__ ((vector_size (32)));

// curve (k u[i]) into c[i] for whole vectors of u; returns how many samples it did.
template <typename V>
[[gnu::always_inline]] inline int kneeCurveLanes (const KneeShaper& s, const float* u, float* c, int m, float k) noexcept
{
    using M = decltype (V {} < V {});
    constexpr int width = (int) (sizeof (V) / sizeof (float));
    const M signBit = M {} + (int) 0x80000000u;
    const float slopeA = 1.0f - s.atanAbove * s.atanAbove, slopeB = 1.0f - s.atanBelow * s.atanBelow;
    int i = 0;
    for (; i + width <= m; i += width)
    {
        V x;
        std::memcpy (&x, u + i, sizeof (V));

        // The knees: z + kneeBelow as z - (-kneeBelow), the same value. (V) ((m & (M) a) | (~m & (M) b)) picks
        // a where the mask m is set, else b.
        const V z = k * x;
        const M isAbove = z >= KneeShaper::kneeAbove;
        const M isBelow = ~isAbove & (z <= -KneeShaper::kneeBelow);
        const V shifted = (V) ((isBelow & (M) (z - (-KneeShaper::kneeBelow))) | (~isBelow & (M) z));
        const V arg = (V) ((isAbove & (M) (z - KneeShaper::kneeAbove)) | (~isAbove & (M) shifted));

        // atanKnee (arg).
        const V a = (V) ((M) arg & ~signBit);
        const M big = a > atanBig;
        const M mid = ~big & (a > atanMid);
        const V midOrSmallNumerator = (V) ((mid & (M) (a - 1.0f)) | (~mid & (M) a));
        const V midOrSmallDenominator = (V) ((mid & (M) (a + 1.0f)) | (~mid & (M) (V {} + 1.0f)));
        const V numerator = (V) ((big & (M) (V {} - 1.0f)) | (~big & (M) midOrSmallNumerator));
        const V denominator = (V) ((big & (M) a) | (~big & (M) midOrSmallDenominator));
        const V r = numerator / denominator;
        const V base = (V) ((big & (M) (V {} + atanPiBy2)) | (mid & (M) (V {} + atanPiBy4)));
        const V r2 = r * r;
        V p = atanC0 * r2 + atanC1;
        p = p * r2 + atanC2;
        p = p * r2 + atanC3;
        const V magnitude = base + ((p * r2) * r + r);
        const V t = (V) (((M) magnitude & ~signBit) | ((M) arg & signBit));

        const V belowOrMiddle = (V) ((isBelow & (M) (slopeB * t - s.atanBelow)) | (~isBelow & (M) t));
        const V y = (V) ((isAbove & (M) (s.atanAbove + slopeA * t)) | (~isAbove & (M) belowOrMiddle));
        std::memcpy (c + i, &y, sizeof (V));
    }
    return i;
}

#if defined(__x86_64__)
[[gnu::target ("avx2")]] int kneeCurvesAvx2 (const KneeShaper& s, const float* u, float* c, int m, float k) noexcept
{
    return kneeCurveLanes<Float8> (s, u, c, m, k);
}

// Read once at load time, never on the audio thread (the CPU model initialised first: this may run before
// the runtime's own constructor does).
const bool onAvx2 = []
{
    __builtin_cpu_init();
    return vandrel::fir::avx2Supported();
}();
#endif

// curve (k u[i]) into c[i], eight lanes at a time where AVX2 runs, then four, then one.
void kneeCurves (const KneeShaper& s, const float* u, float* c, int m, float k) noexcept
{
    int i = 0;
#if defined(__x86_64__)
    if (onAvx2)
        i = kneeCurvesAvx2 (s, u, c, m, k);
#endif
    i += kneeCurveLanes<Float4> (s, u + i, c + i, m - i, k);
    for (; i < m; ++i)
        c[i] = s.curve (k * u[i]);
}

#if defined(__SSE2__)
// f (which maps its argument in place) on four floats in double, two lanes of __m128d at a time.
template <typename Function>
[[gnu::always_inline]] inline __m128 inDouble (__m128 x, Function&& f) noexcept
{
    __m128d low = _mm_cvtps_pd (x), high = _mm_cvtps_pd (_mm_movehl_ps (x, x));
    f (low);
    f (high);
    return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
}

inline __m128 selectFloats (__m128 mask, __m128 a, __m128 b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }

// The arithmetic of the tube's lane passes on four floats, in one of two forms. ExactLanes (SSE2, every x86-64):
// the scalar step's, in its order, so each lane is its result to the bit. FusedLanes (AVX2 with FMA): four
// doubles a register, fused multiply-adds, one division for the tanh and none for the cubic, so each lane is
// within float rounding of the scalar step (a float step now and then), not to the bit.
struct ExactLanes
{
    explicit ExactLanes (const PiecewiseShaper& s) noexcept
        : floorMagnitude (_mm_set1_ps (std::abs (s.floor))), tanhDivisor (_mm_set1_ps (s.floor < -1.0f ? std::abs (s.floor) : 1.0f)),
          drive (_mm_set1_ps (s.drive)), tanhOfDrive (_mm_set1_ps (s.tanhOfDrive)), biasD (_mm_set1_pd ((double) s.bias)),
          cubicSpan (_mm_set1_pd (s.ceiling > 1.0f ? (double) s.ceiling - s.bias : 1.0)),
          cubicScale (_mm_set1_pd (((double) s.ceiling - s.bias) * 1.5))
    {
    }

    // The grid compression of s where s > bias, s (0.5451584 + 0.4473253) elsewhere (lanes the caller keeps
    // only where s > 0).
    [[gnu::always_inline]] static __m128 compressed (__m128 s, float bias) noexcept
    {
        const __m128d biasD = _mm_set1_pd ((double) bias);
        return inDouble (s, [&biasD] (__m128d& sd) __attribute__ ((always_inline)) { sd = sd * gridCompressionFactor2 (sd - biasD); });
    }

    // s (0.5451584 + 0.4473253) in double: the factor up to the knee.
    [[gnu::always_inline]] static __m128 belowKnee (__m128 s) noexcept
    {
        return inDouble (s, [] (__m128d& sd) __attribute__ ((always_inline)) { sd = sd * (0.5451584 + 0.4473253); });
    }

    // The cubic from the bias to the ceiling.
    [[gnu::always_inline]] __m128 cubic (__m128 u) const noexcept
    {
        return inDouble (u, [this] (__m128d& ud) __attribute__ ((always_inline))
        {
            const __m128d w = (ud - biasD) / cubicSpan;
            const __m128d bend = 1.0 - (w * w) / 3.0;
            ud = biasD + (cubicScale * w) * bend;
        });
    }

    // |floor| tanh (drive u / d) / tanh (drive) below 0 (drive not 0).
    [[gnu::always_inline]] __m128 tanhBelow (__m128 u) const noexcept
    {
        const __m128 t = _mm_div_ps (detail::tanhFloatLanes<__m128d> (_mm_mul_ps (drive, _mm_div_ps (u, tanhDivisor))), tanhOfDrive);
        return _mm_mul_ps (floorMagnitude, t);
    }

    __m128 floorMagnitude, tanhDivisor, drive, tanhOfDrive;
    __m128d biasD, cubicSpan, cubicScale;
};

#if defined(__x86_64__)
// Its functions carry the AVX2 target, so they are not forced inline into the generic group code below; the
// AVX2 passes that use them flatten them in (no call is left).
struct FusedLanes
{
    explicit FusedLanes (const PiecewiseShaper& s) noexcept
        : bias (s.bias), cubicLinear (((double) s.ceiling - s.bias) * 1.5 / cubicSpanOf (s)),
          cubicCubed (-((double) s.ceiling - s.bias) * 0.5 / (cubicSpanOf (s) * cubicSpanOf (s) * cubicSpanOf (s))),
          driveOverDivisor ((double) s.drive / (s.floor < -1.0f ? std::abs ((double) s.floor) : 1.0)),
          tanhScale (std::abs ((double) s.floor) / s.tanhOfDrive)
    {
    }

    // y = n ln 2 + r with n the integer nearest y / ln 2 (|r| <= ln 2 / 2 but for rounding), scale = 2^n;
    // |y| below 700. Adding 1.5 x 2^52 rounds y / ln 2 to an integer in the low bits of the sum's mantissa.
    [[gnu::target ("avx2,fma")]] static void reduce (__m256d y, __m256d& r, __m256d& scale) noexcept
    {
        const __m256d roundingShift = _mm256_set1_pd (0x1.8p52);
        const __m256d shifted = _mm256_fmadd_pd (y, _mm256_set1_pd (1.4426950408889634), roundingShift);
        const __m256d n = _mm256_sub_pd (shifted, roundingShift);
        r = _mm256_fnmadd_pd (n, _mm256_set1_pd (ln2Low), _mm256_fnmadd_pd (n, _mm256_set1_pd (ln2High), y));
        // n + 1023 from those bits, moved up into the exponent field.
        scale = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_add_epi64 (_mm256_castpd_si256 (shifted), _mm256_set1_epi64x (1023)), 52));
    }

    // e^r - 1 for |r| <= ln 2 / 2: r (1 + r / 2! + ... + r^9 / 10!), relative error below 7e-13 (the next
    // term's r^10 / 11!), so the float it rounds to is the scalar step's but within a few in 10^5 samples.
    // The polynomial by pairs of terms (Estrin), a shorter chain than Horner's.
    [[gnu::target ("avx2,fma")]] static __m256d expm1Reduced (__m256d r) noexcept
    {
        const auto pair = [r] (double low, double high) __attribute__ ((target ("avx2,fma")))
        {
            return _mm256_fmadd_pd (_mm256_set1_pd (high), r, _mm256_set1_pd (low));
        };
        const __m256d r2 = _mm256_mul_pd (r, r), r4 = _mm256_mul_pd (r2, r2), r8 = _mm256_mul_pd (r4, r4);
        const __m256d terms0to3 = _mm256_fmadd_pd (pair (1.0 / 6.0, 1.0 / 24.0), r2, pair (1.0, 1.0 / 2.0));
        const __m256d terms4to7 = _mm256_fmadd_pd (pair (1.0 / 5040.0, 1.0 / 40320.0), r2, pair (1.0 / 120.0, 1.0 / 720.0));
        const __m256d terms0to7 = _mm256_fmadd_pd (terms4to7, r4, terms0to3);
        return _mm256_mul_pd (_mm256_fmadd_pd (pair (1.0 / 362880.0, 1.0 / 3628800.0), r8, terms0to7), r);
    }

    [[gnu::target ("avx2,fma")]] static __m128 compressed (__m128 s, float bias) noexcept
    {
        const __m256d sd = _mm256_cvtps_pd (s), excess = _mm256_sub_pd (sd, _mm256_set1_pd ((double) bias));
        // 0.5451584 e^(-0.3241584 excess) + 0.4473253 for 0 < excess < 120; lanes outside compute on 1 and
        // are replaced: at or below the knee the constant, beyond 120 the flat tail (NaN stays NaN).
        const __m256d inRange = _mm256_and_pd (_mm256_cmp_pd (excess, _mm256_setzero_pd(), _CMP_GT_OQ),
                                               _mm256_cmp_pd (excess, _mm256_set1_pd (120.0), _CMP_LT_OQ));
        const bool allInRange = _mm256_movemask_pd (inRange) == 0xf;
        __m256d r, scale;
        reduce (_mm256_mul_pd (_mm256_set1_pd (-0.3241584), allInRange ? excess : _mm256_blendv_pd (_mm256_set1_pd (1.0), excess, inRange)), r, scale);
        const __m256d weight = _mm256_mul_pd (_mm256_set1_pd (0.5451584), scale); // exact
        const __m256d curve = _mm256_fmadd_pd (weight, expm1Reduced (r), _mm256_add_pd (weight, _mm256_set1_pd (0.4473253)));
        if (allInRange)
            return _mm256_cvtpd_ps (_mm256_mul_pd (sd, curve));
        const __m256d tail = _mm256_blendv_pd (_mm256_set1_pd (0.4473253), excess, _mm256_cmp_pd (excess, excess, _CMP_UNORD_Q));
        const __m256d outside = _mm256_blendv_pd (tail, _mm256_set1_pd (0.5451584 + 0.4473253),
                                                  _mm256_cmp_pd (excess, _mm256_setzero_pd(), _CMP_LE_OQ));
        return _mm256_cvtpd_ps (_mm256_mul_pd (sd, _mm256_blendv_pd (outside, curve, inRange)));
    }

    // ExactLanes::belowKnee in one register (the same product).
    [[gnu::target ("avx2,fma")]] static __m128 belowKnee (__m128 s) noexcept
    {
        return _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_cvtps_pd (s), _mm256_set1_pd (0.5451584 + 0.4473253)));
    }

    // bias + (ceiling - bias) 1.5 w (1 - w^2 / 3), w = (u - bias) / span, as bias + t (a + b t^2), t = u - bias.
    [[gnu::target ("avx2,fma")]] __m128 cubic (__m128 u) const noexcept
    {
        const __m256d biasD = _mm256_set1_pd (bias);
        const __m256d t = _mm256_sub_pd (_mm256_cvtps_pd (u), biasD);
        const __m256d slope = _mm256_fmadd_pd (_mm256_set1_pd (cubicCubed), _mm256_mul_pd (t, t), _mm256_set1_pd (cubicLinear));
        return _mm256_cvtpd_ps (_mm256_fmadd_pd (t, slope, biasD));
    }

    // |floor| tanh (drive u / d) / tanh (drive) as |floor| / tanh (drive) e / (e + 2), e = e^(2 a) - 1,
    // a = drive |u| / d (within +-20: beyond, tanh is +-1 in double), with the sign of u (NaN stays NaN).
    [[gnu::target ("avx2,fma")]] __m128 tanhBelow (__m128 u) const noexcept
    {
        const __m128 signBit = _mm_set1_ps (-0.0f);
        const __m256d magnitude = _mm256_cvtps_pd (_mm_andnot_ps (signBit, u));
        const __m256d a = _mm256_max_pd (_mm256_set1_pd (-20.0), _mm256_min_pd (_mm256_set1_pd (20.0), _mm256_mul_pd (magnitude, _mm256_set1_pd (driveOverDivisor))));
        __m256d r, scale;
        reduce (_mm256_add_pd (a, a), r, scale);
        const __m256d e = _mm256_fmadd_pd (scale, expm1Reduced (r), _mm256_sub_pd (scale, _mm256_set1_pd (1.0)));
        const __m256d y = _mm256_div_pd (_mm256_mul_pd (e, _mm256_set1_pd (tanhScale)), _mm256_add_pd (e, _mm256_set1_pd (2.0)));
        return _mm_or_ps (_mm256_cvtpd_ps (y), _mm_and_ps (signBit, u));
    }

    static double cubicSpanOf (const PiecewiseShaper& s) noexcept { return s.ceiling > 1.0f ? (double) s.ceiling - s.bias : 1.0; }

    double bias, cubicLinear, cubicCubed, driveOverDivisor, tanhScale;
};
#endif

// PiecewiseShaper on four floats at once, each lane with the arithmetic of Lanes; pieces that no lane needs are
// skipped. Lanes equal to the resting offset (the offset while the grid filter is not negative) take its shape
// worked out once.
template <typename Lanes>
class PiecewiseShaper4
{
public:
    PiecewiseShaper4 (const PiecewiseShaper& s, float restingOffset, float shapeOfResting) noexcept
        : lanes (s), bias (_mm_set1_ps (s.bias)), ceiling (_mm_set1_ps (s.ceiling)), floor (_mm_set1_ps (s.floor)),
          floorMagnitude (_mm_set1_ps (std::abs (s.floor))), tanhDivisor (_mm_set1_ps (s.floor < -1.0f ? std::abs (s.floor) : 1.0f)),
          driveIsZero (s.drive == 0.0f), resting (_mm_castps_si128 (_mm_set1_ps (restingOffset))),
          shapeOfResting (_mm_set1_ps (shapeOfResting))
    {
    }

    [[gnu::always_inline]] __m128 operator() (__m128 u) const noexcept
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 up = _mm_cmpgt_ps (u, bias), positive = _mm_cmpgt_ps (u, zero);
        const int upLanes = _mm_movemask_ps (up), positiveLanes = _mm_movemask_ps (positive);
        if (upLanes == 0 && positiveLanes == 0xf)
            return u; // all on the straight part
        const __m128 clipped = _mm_cmpgt_ps (u, ceiling);
        const int clippedLanes = _mm_movemask_ps (clipped);
        if (upLanes == 0xf) // all above the bias (a resting offset there too: its shape is the same)
            return clippedLanes == 0xf ? ceiling : selectFloats (clipped, ceiling, lanes.cubic (u));

        const __m128 isResting = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (u), resting));
        const int restingLanes = _mm_movemask_ps (isResting);
        if (restingLanes == 0xf)
            return shapeOfResting;
        if (((positiveLanes & ~upLanes) | restingLanes) == 0xf)
            return selectFloats (isResting, shapeOfResting, u);

        __m128 low = floor;
        const __m128 belowFloor = _mm_cmplt_ps (u, floor);
        if ((~positiveLanes & ~_mm_movemask_ps (belowFloor) & 0xf) != 0)
        {
            const __m128 shaped = driveIsZero ? _mm_mul_ps (floorMagnitude, _mm_div_ps (u, tanhDivisor)) : lanes.tanhBelow (u);
            low = selectFloats (belowFloor, floor, shaped);
        }
        if (positiveLanes == 0)
            return low; // all at or below 0

        __m128 high = ceiling;
        if ((upLanes & ~clippedLanes) != 0)
            high = selectFloats (clipped, ceiling, lanes.cubic (u));

        return selectFloats (up, high, selectFloats (positive, u, low));
    }

private:
    Lanes lanes;
    __m128 bias, ceiling, floor, floorMagnitude, tanhDivisor;
    bool driveIsZero;
    __m128i resting;
    __m128 shapeOfResting;
};

// The input gain and the grid compression of positive samples, (float) (s x factor) in double, over whole
// groups of four; returns how many samples it did.
template <typename Lanes>
[[gnu::always_inline]] inline int compressedInputGroups (const float* x, float* v, int n, float inputGain, float bias) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 s = _mm_mul_ps (_mm_set1_ps (inputGain), _mm_loadu_ps (x + i));
        const __m128 positive = _mm_cmpgt_ps (s, _mm_setzero_ps());
        if (_mm_movemask_ps (positive) == 0)
        {
            _mm_storeu_ps (v + i, s);
            continue;
        }
        // Below the knee (s > bias exactly where s - bias > 0 in double) the factor is a constant.
        __m128 compressed;
        if (_mm_movemask_ps (_mm_cmpgt_ps (s, _mm_set1_ps (bias))) != 0)
            compressed = Lanes::compressed (s, bias);
        else
            compressed = Lanes::belowKnee (s);
        _mm_storeu_ps (v + i, selectFloats (positive, compressed, s));
    }
    return i;
}

// shape (v + offset) - shape (offset) into g, the offsets from the grid filter's output in g, over whole groups
// of four; returns how many samples it did.
template <typename Lanes>
[[gnu::always_inline]] inline int piecewiseDifferenceGroups (const PiecewiseShaper& curve, const float* v, float* g, int n,
                                                             float biasOffset, float shiftDepth) noexcept
{
    const float restingOffset = biasOffset + 0.0f;
    const PiecewiseShaper4<Lanes> shape4 (curve, restingOffset, curve (restingOffset));
    const __m128 offsetBase = _mm_set1_ps (biasOffset), depth = _mm_set1_ps (shiftDepth);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // min (g, 0) as std::min: (0 < g) ? 0 : g.
        const __m128 shift = _mm_mul_ps (_mm_min_ps (_mm_setzero_ps(), _mm_loadu_ps (g + i)), depth);
        const __m128 offset = _mm_add_ps (offsetBase, _mm_andnot_ps (_mm_set1_ps (-0.0f), shift));
        const __m128 u = _mm_add_ps (_mm_loadu_ps (v + i), offset);
        _mm_storeu_ps (g + i, _mm_sub_ps (shape4 (u), shape4 (offset)));
    }
    return i;
}

#if defined(__x86_64__)
[[gnu::target ("avx2,fma"), gnu::flatten]] int compressedInputsAvx2 (const float* x, float* v, int n, float inputGain, float bias) noexcept
{
    return compressedInputGroups<FusedLanes> (x, v, n, inputGain, bias);
}

[[gnu::target ("avx2,fma"), gnu::flatten]] int piecewiseDifferencesAvx2 (const PiecewiseShaper& curve, const float* v, float* g, int n,
                                                                        float biasOffset, float shiftDepth) noexcept
{
    return piecewiseDifferenceGroups<FusedLanes> (curve, v, g, n, biasOffset, shiftDepth);
}
#endif
#endif

} // namespace

float KneeShaper::curve (float z) const noexcept
{
    if (z >= kneeAbove)
        return atanAbove + (1.0f - atanAbove * atanAbove) * atanKnee (z - kneeAbove);
    if (z <= -kneeBelow)
        return (1.0f - atanBelow * atanBelow) * atanKnee (z + kneeBelow) - atanBelow;
    return atanKnee (z);
}

float KneeShaper::process (float u, float k) noexcept
{
    if (k == 0.0f)
        return u;

    const float z = k * u;
    const float r = dcBlocker.processSample (curve (z));
    return (r * (1.0f - mix) + mix * z) / k;
}

void KneeShaper::curves (const float* u, const float* o, float* pairs, int m, float k) const noexcept
{
    float cu[chunk], co[chunk];
    kneeCurves (*this, u, cu, m, k);
    kneeCurves (*this, o, co, m, k);
    for (int i = 0; i < m; ++i)
    {
        pairs[2 * i] = cu[i];
        pairs[2 * i + 1] = co[i];
    }
}

void KneeShaper::differences (const float* pairs, const float* u, const float* o, float* out, int m, float k) const noexcept
{
    const float dry = 1.0f - mix;
    int i = 0;
#if defined(__SSE2__)
    const __m128 k4 = _mm_set1_ps (k), dry4 = _mm_set1_ps (dry), mix4 = _mm_set1_ps (mix);
    for (; i + 4 <= m; i += 4)
    {
        const __m128 lo = _mm_loadu_ps (pairs + 2 * i), hi = _mm_loadu_ps (pairs + 2 * i + 4);
        const __m128 ru = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 ro = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 yu = _mm_div_ps (_mm_add_ps (_mm_mul_ps (ru, dry4), _mm_mul_ps (mix4, _mm_mul_ps (k4, _mm_loadu_ps (u + i)))), k4);
        const __m128 yo = _mm_div_ps (_mm_add_ps (_mm_mul_ps (ro, dry4), _mm_mul_ps (mix4, _mm_mul_ps (k4, _mm_loadu_ps (o + i)))), k4);
        _mm_storeu_ps (out + i, _mm_sub_ps (yu, yo));
    }
#endif
    for (; i < m; ++i)
        out[i] = (pairs[2 * i] * dry + mix * (k * u[i])) / k - (pairs[2 * i + 1] * dry + mix * (k * o[i])) / k;
}

void KneeShaper::processDifferences (const float* u, const float* o, float* out, int n, float k) noexcept
{
    if (k == 0.0f)
    {
        for (int i = 0; i < n; ++i)
            out[i] = u[i] - o[i];
        return;
    }

    // One run of the DC blocker over the pairs advances it in call order.
    float pairs[2 * chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        curves (u + start, o + start, pairs, m, k);
        dcBlocker.process (pairs, 2 * m);
        differences (pairs, u + start, o + start, out + start, m, k);
    }
}

void KneeShaper::processDifferencesPair (KneeShaper& first, const float* u1, const float* o1, float* out1, float k1,
                                         KneeShaper& second, const float* u2, const float* o2, float* out2, float k2,
                                         int n) noexcept
{
    if (k1 == 0.0f || k2 == 0.0f)
    {
        first.processDifferences (u1, o1, out1, n, k1);
        second.processDifferences (u2, o2, out2, n, k2);
        return;
    }

    float pairs1[2 * chunk], pairs2[2 * chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        first.curves (u1 + start, o1 + start, pairs1, m, k1);
        second.curves (u2 + start, o2 + start, pairs2, m, k2);
        DCBlocker::processPair (first.dcBlocker, pairs1, second.dcBlocker, pairs2, 2 * m);
        first.differences (pairs1, u1 + start, o1 + start, out1 + start, m, k1);
        second.differences (pairs2, u2 + start, o2 + start, out2 + start, m, k2);
    }
}

//==============================================================================
void Tube::updateDriveNormalisation() noexcept
{
    tanhOfDrive = std::tanh (drive);
    atanOfDrive = std::atan (drive);
}

Tube::Tube()
{
    updateDriveNormalisation();

    gridFilter.setParameter (FilterParam::type, 9.0f);
    gridFilter.setParameter (FilterParam::frequency, gridFrequency);
    gridFilter.setParameter (FilterParam::q, gridQ);
    gridFilter.setParameter (FilterParam::gain, 0.0f);

    lowPassFilter.setParameter (FilterParam::type, 0.0f);
    lowPassFilter.setParameter (FilterParam::frequency, lowPassFrequency);
    lowPassFilter.setParameter (FilterParam::q, 0.707f);
    lowPassFilter.setParameter (FilterParam::gain, 0.0f);

    shelfFilter.setParameter (FilterParam::type, 12.0f);
    shelfFilter.setParameter (FilterParam::frequency, shelfFrequency);
    shelfFilter.setParameter (FilterParam::q, 0.7f);
    shelfFilter.setParameter (FilterParam::gain, -1.0f);

    Tube::prepare (44100.0f);
}

void Tube::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    kneeShaper.dcBlocker.prepare (sampleRate);
    outputDcBlocker.prepare (sampleRate);
    gridFilter.prepare (sampleRate);
    lowPassFilter.prepare (sampleRate);
    shelfFilter.prepare (sampleRate);
    dryOnePole.setup (std::min (dryHighPassCutoff, 20000.0f), sampleRate);
    dryOnePole.clear();
}

void Tube::setParameter (int index, float value)
{
    switch (index)
    {
        case TubeParam::shiftDepth: shiftDepth = value; break;
        case TubeParam::bias: bias = value; break;
        case TubeParam::ceiling: ceiling = value; break;
        case TubeParam::floor: floor = value; break;
        case TubeParam::drive: drive = value; updateDriveNormalisation(); break;
        case TubeParam::gridFrequency: gridFrequency = value; gridFilter.setParameter (FilterParam::frequency, value); break;
        case TubeParam::gridQ: gridQ = value; gridFilter.setParameter (FilterParam::q, value); break;
        case TubeParam::dryGain: dryGain = value; break;
        case TubeParam::dryHighPassCutoff:
            dryHighPassCutoff = value;
            dryOnePole.setup (std::min (value, 20000.0f), sampleRate);
            break;
        case TubeParam::outputDcTimeFactor: outputDcTimeFactor = value; outputDcBlocker.setParameter (DCBlockerParam::timeFactor, value); break; // clears its state
        case TubeParam::inputGainA: inputGainA = value; break;
        case TubeParam::inputGainB: inputGainB = value; break;
        case TubeParam::filterPlacement: filterPlacement = std::isfinite (value) ? (int) std::clamp (value, -1000.0f, 1000.0f) : 0; break;
        case TubeParam::shelfFrequency: shelfFrequency = value; shelfFilter.setParameter (FilterParam::frequency, value); break;
        case TubeParam::lowPassFrequency: lowPassFrequency = value; lowPassFilter.setParameter (FilterParam::frequency, value); break;
        case TubeParam::biasOffset: biasOffset = value; break;
        case TubeParam::positiveGain: positiveGain = value; break;
        case TubeParam::shaperMode: shaperMode = std::isfinite (value) ? (int) std::clamp (value, -1000.0f, 1000.0f) : 0; break;
        default: break;
    }
}

float Tube::getParameter (int index) const
{
    switch (index)
    {
        case TubeParam::shiftDepth: return shiftDepth;
        case TubeParam::bias: return bias;
        case TubeParam::ceiling: return ceiling;
        case TubeParam::floor: return floor;
        case TubeParam::drive: return drive;
        case TubeParam::gridFrequency: return gridFrequency;
        case TubeParam::gridQ: return gridQ;
        case TubeParam::dryGain: return dryGain;
        case TubeParam::dryHighPassCutoff: return dryHighPassCutoff;
        case TubeParam::outputDcTimeFactor: return outputDcTimeFactor;
        case TubeParam::inputGainA: return inputGainA;
        case TubeParam::inputGainB: return inputGainB;
        case TubeParam::filterPlacement: return (float) filterPlacement;
        case TubeParam::shelfFrequency: return shelfFrequency;
        case TubeParam::lowPassFrequency: return lowPassFrequency;
        case TubeParam::biasOffset: return biasOffset;
        case TubeParam::positiveGain: return positiveGain;
        case TubeParam::shaperMode: return (float) shaperMode;
        default: return 0.0f;
    }
}

float Tube::shapeCurve (float u) noexcept
{
    switch (shaperMode)
    {
        case 1: return normalisedTanh (u, drive, tanhOfDrive);
        case 2: return normalisedAtan (u, drive, atanOfDrive);
        case 3: return kneeShaper.process (u, drive);
        default: break;
    }

    return PiecewiseShaper { bias, ceiling, floor, drive, tanhOfDrive } (u);
}

float Tube::processSample (float x)
{
    float v = inputGainA * inputGainB * x;

    if (v > 0.0f)
        v = (float) ((double) v * gridCompressionFactorInline ((double) v - (double) bias));

    const float g = gridFilter.processSample (v);
    const float offset = biasOffset + std::abs (std::min (g, 0.0f) * shiftDepth);

    if (filterPlacement == 1)
        v = lowPassFilter.processSample (shelfFilter.processSample (v));

    float y = shape (v + offset);
    y -= shape (offset);

    y = outputDcBlocker.processSample (y);

    if (filterPlacement == 2)
        y = lowPassFilter.processSample (shelfFilter.processSample (y));

    if (y > 0.0f)
        y *= positiveGain;

    float d = dryGain * x;
    if (dryHighPassCutoff > 22.0f)
        d -= dryOnePole.process (d);

    return d - y;
}

void Tube::process (float* data, int numSamples) noexcept
{
    Tube* tube = this;
    runChunks<1> (&tube, &data, numSamples);
}

void Tube::processPair (Tube& first, float* a, Tube& second, float* b, int numSamples) noexcept
{
    Tube* tubes[] = { &first, &second };
    float* data[] = { a, b };
    runChunks<2> (tubes, data, numSamples);
}

void Tube::compressInputs (const float* x, float* v, int n, bool useAvx2) const noexcept
{
    const float inputGain = inputGainA * inputGainB;
    int i = 0;
#if defined(__x86_64__)
    if (useAvx2 && onAvx2)
        i = compressedInputsAvx2 (x, v, n, inputGain, bias);
    else
#endif
#if defined(__SSE2__)
        i = compressedInputGroups<ExactLanes> (x, v, n, inputGain, bias);
#endif
    (void) useAvx2;
    for (; i < n; ++i)
    {
        float s = inputGain * x[i];
        if (s > 0.0f)
            s = (float) ((double) s * gridCompressionFactorInline ((double) s - (double) bias));
        v[i] = s;
    }
}

void Tube::piecewiseDifferences (const float* v, float* g, int n, bool useAvx2) const noexcept
{
    // The straight part (0 < u <= bias) passes inline.
    const PiecewiseShaper curve { bias, ceiling, floor, drive, tanhOfDrive };
    const auto shape = [&curve] (float u) { return u > 0.0f && u <= curve.bias ? u : curve (u); };
    int i = 0;
#if defined(__x86_64__)
    if (useAvx2 && onAvx2)
        i = piecewiseDifferencesAvx2 (curve, v, g, n, biasOffset, shiftDepth);
    else
#endif
#if defined(__SSE2__)
        i = piecewiseDifferenceGroups<ExactLanes> (curve, v, g, n, biasOffset, shiftDepth);
#endif
    (void) useAvx2;
    for (; i < n; ++i)
    {
        const float offset = biasOffset + std::abs (std::min (g[i], 0.0f) * shiftDepth);
        g[i] = shape (v[i] + offset) - shape (offset);
    }
}

template <int N>
void Tube::runChunks (Tube* const* tubes, float* const* data, int numSamples) noexcept
{
    static_assert (N == 1 || N == 2);
    constexpr int chunk = 64;
    float v[N][chunk], g[N][chunk];

    // The filters', the DC blocker's and the dry low-pass's recursions run four samples ahead, both tubes in
    // one loop.
    float spare[chunk];
    const auto filter = [&] (Filter Tube::* member, float (*in)[chunk], float (*out)[chunk], int n)
    {
        if constexpr (N == 2)
        {
            Filter::processPairAhead (tubes[0]->*member, tubes[1]->*member, in[0], out[0], in[1], out[1], n);
        }
        else
        {
            Filter::processAhead (tubes[0]->*member, in[0], out[0], n);
        }
    };

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);

        for (int c = 0; c < N; ++c)
            tubes[c]->compressInputs (data[c] + start, v[c], n, true);

        filter (&Tube::gridFilter, v, g, n);

        // Both tubes share the owner's settings in practice; each still follows its own placement.
        const bool samePlacement = N == 1 || tubes[0]->filterPlacement == tubes[N - 1]->filterPlacement;
        const auto placeFilters = [&] (int placement, float (*buffer)[chunk])
        {
            if (samePlacement)
            {
                if (tubes[0]->filterPlacement == placement)
                {
                    filter (&Tube::shelfFilter, buffer, buffer, n);
                    filter (&Tube::lowPassFilter, buffer, buffer, n);
                }
                return;
            }
            for (int c = 0; c < N; ++c)
                if (tubes[c]->filterPlacement == placement)
                {
                    tubes[c]->shelfFilter.process (buffer[c], buffer[c], n);
                    tubes[c]->lowPassFilter.process (buffer[c], buffer[c], n);
                }
        };

        placeFilters (1, v);

        // The knees as passes over the chunk, the offsets in g (their DC blocker still advances in call order).
        float shifted[N][chunk];
        const auto kneeInputs = [&] (int c)
        {
            const float biasOffset = tubes[c]->biasOffset, shiftDepth = tubes[c]->shiftDepth;
            for (int i = 0; i < n; ++i)
            {
                const float offset = biasOffset + std::abs (std::min (g[c][i], 0.0f) * shiftDepth);
                shifted[c][i] = v[c][i] + offset;
                g[c][i] = offset;
            }
        };
        bool kneesDone = false;
        if constexpr (N == 2)
            if (tubes[0]->shaperMode == 3 && tubes[1]->shaperMode == 3)
            {
                kneeInputs (0);
                kneeInputs (1);
                KneeShaper::processDifferencesPair (tubes[0]->kneeShaper, shifted[0], g[0], g[0], tubes[0]->drive,
                                                    tubes[1]->kneeShaper, shifted[1], g[1], g[1], tubes[1]->drive, n);
                kneesDone = true;
            }

        // The offset shape second: mode 3 advances its DC blocker on each call.
        for (int c = 0; c < N && ! kneesDone; ++c)
        {
            Tube& t = *tubes[c];
            const float biasOffset = t.biasOffset, shiftDepth = t.shiftDepth;
            if (t.shaperMode == 0)
            {
                t.piecewiseDifferences (v[c], g[c], n, true);
                continue;
            }
            if (t.shaperMode == 3)
            {
                kneeInputs (c);
                t.kneeShaper.processDifferences (shifted[c], g[c], g[c], n, t.drive);
                continue;
            }
            for (int i = 0; i < n; ++i)
            {
                const float offset = biasOffset + std::abs (std::min (g[c][i], 0.0f) * shiftDepth);
                const float y = t.shape (v[c][i] + offset);
                g[c][i] = y - t.shape (offset);
            }
        }

#if defined(__SSE2__)
        if constexpr (N == 2)
        {
            DCBlocker::processPairAhead (tubes[0]->outputDcBlocker, g[0], tubes[1]->outputDcBlocker, g[1], n);
        }
        else
        {
            tubes[0]->outputDcBlocker.processAhead (g[0], n);
        }
#else
        if constexpr (N == 2)
            DCBlocker::processPair (tubes[0]->outputDcBlocker, g[0], tubes[1]->outputDcBlocker, g[1], n);
        else
            tubes[0]->outputDcBlocker.process (g[0], n);
#endif

        placeFilters (2, g);

        // Positive gain, the dry path and the inverting output: x = (dry - its low-pass) - y, or dry - y where the
        // dry high-pass is off (the dry gain then applied in the output loop). Where both sides high-pass, their
        // low-passes run four samples ahead in one loop.
        float dry[N][chunk], low[N][chunk];
        bool dryHighPass[N], bothHighPass = true;
        for (int c = 0; c < N; ++c)
        {
            const float gain = tubes[c]->dryGain;
            // A silent dry path at rest stays at rest: its low-pass of zeros is zero, so it is not run.
            const OnePoleSection& section = tubes[c]->dryOnePole;
            dryHighPass[c] = tubes[c]->dryHighPassCutoff > 22.0f && ! (gain == 0.0f && section.state == 0.0f);
            bothHighPass = bothHighPass && dryHighPass[c];
            const float* x = data[c] + start;
            if (dryHighPass[c])
                for (int i = 0; i < n; ++i)
                    dry[c][i] = gain * x[i];
        }
#if defined(__x86_64__)
        if (bothHighPass && ahead::avx2Available)
        {
            float a[N], b[N], *state[N], *lows[N];
            const float* drys[N];
            for (int c = 0; c < N; ++c)
            {
                OnePoleSection& section = tubes[c]->dryOnePole;
                a[c] = section.a;
                b[c] = section.b;
                state[c] = &section.state;
                drys[c] = dry[c];
                lows[c] = low[c];
            }
            ahead::runOnePoleAvx2 (a, b, state, drys, lows, N, n);
            for (int c = 0; c < N; ++c)
                tubes[c]->dryOnePole.output = tubes[c]->dryOnePole.state;
        }
        else
#endif
#if defined(__SSE2__)
        if (bothHighPass)
        {
            OnePoleSection& first = tubes[0]->dryOnePole;
            OnePoleSection spareSection = first;
            OnePoleSection& second = N == 2 ? tubes[N - 1]->dryOnePole : spareSection;
            ahead::runOnePolePair (first.a, first.b, first.state, dry[0], low[0],
                                   second.a, second.b, second.state, dry[N - 1], N == 2 ? low[N - 1] : spare, n);
            for (int c = 0; c < N; ++c)
                tubes[c]->dryOnePole.output = tubes[c]->dryOnePole.state;
        }
        else
#endif
        {
            for (int c = 0; c < N; ++c)
                if (dryHighPass[c])
                {
                    OnePoleSection section = tubes[c]->dryOnePole; // kept local over the loop
                    for (int i = 0; i < n; ++i)
                        low[c][i] = section.process (dry[c][i]);
                    tubes[c]->dryOnePole = section;
                }
        }
        for (int c = 0; c < N; ++c)
        {
            const bool highPass = dryHighPass[c];
            const float positiveGain = tubes[c]->positiveGain, gain = tubes[c]->dryGain;
            float* x = data[c] + start;
            int i = 0;
#if defined(__SSE2__)
            for (; i + 4 <= n; i += 4)
            {
                const __m128 y = _mm_loadu_ps (g[c] + i);
                const __m128 positive = _mm_cmpgt_ps (y, _mm_setzero_ps());
                const __m128 scaled = _mm_or_ps (_mm_and_ps (positive, _mm_mul_ps (y, _mm_set1_ps (positiveGain))),
                                                 _mm_andnot_ps (positive, y));
                const __m128 d = highPass ? _mm_sub_ps (_mm_loadu_ps (dry[c] + i), _mm_loadu_ps (low[c] + i))
                                          : _mm_mul_ps (_mm_set1_ps (gain), _mm_loadu_ps (x + i));
                _mm_storeu_ps (x + i, _mm_sub_ps (d, scaled));
            }
#endif
            for (; i < n; ++i)
            {
                const float y = g[c][i] > 0.0f ? g[c][i] * positiveGain : g[c][i];
                const float d = highPass ? dry[c][i] - low[c][i] : gain * x[i];
                x[i] = d - y;
            }
        }
    }
}

//==============================================================================
template <>
void StereoProcessor<Tube>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    Tube& first = *processors.getFirst();
    Tube& second = *processors.getLast();
    const int n = (int) numSamples;
    if (right == nullptr)
    {
        first.process (left, n);
        return;
    }

    if (! runInStep (first, second, left, right, numSamples, [n] (Tube& t, float* data) { t.process (data, n); }))
        Tube::processPair (first, left, second, right, n);
}

//==============================================================================
template <typename StageType>
StereoProcessorCascadeOversampled<StageType>::StereoProcessorCascadeOversampled (int numStages)
    : stageCount (std::max (0, numStages)),
      stagesInUse (stageCount)
{
    for (int i = 0; i < stageCount; ++i)
        stages.add (new StageType());

    innerPrepare = [this]
    {
        const auto rate = (float) getOversampledSpec().sampleRate;
        for (auto* stage : stages)
            for (auto* block : stage->processors)
                block->prepare (rate);
    };
}

template <typename StageType>
void StereoProcessorCascadeOversampled<StageType>::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    processWith (context.getOutputBlock(), [this] (const juce::dsp::AudioBlock<float>& inner)
    {
        runStages (stages, stagesInUse, inner);
    });
}

template <typename StageType>
StereoProcessorCascade<StageType>::StereoProcessorCascade (int numStages)
    : stagesInUse (std::max (0, numStages))
{
    for (int i = 0; i < numStages; ++i)
        stages.add (new StageType());
}

template <typename StageType>
void StereoProcessorCascade<StageType>::prepare (float sampleRate)
{
    for (auto* stage : stages)
        stage->prepare (sampleRate);
}

template class StereoProcessorCascadeOversampled<StereoProcessor<Tube>>;
template class StereoProcessorCascade<StereoProcessor<Tube>>;
} // namespace ModellingDSP::BrastokDSP
