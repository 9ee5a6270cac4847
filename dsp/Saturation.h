#pragma once

// Saturation curves shared by the triode-style stages of several blocks.

#include "dsp/OnePoleSectionStep.h" // triodeHalf runs the grid filter's step
#include "dsp/simd/VectorTanh.h"      // tanhFloat

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace ModellingDSP::BrastokDSP
{
// 2^n e^r in double for |r| <= ln 2 / 2 and -1022 <= n <= 1023: a series for e^r to r^11 (relative error
// below 7e-15) scaled by the power of two. The step of gridCompressionFactorInline.
inline double scaledExpSeries (int n, double r) noexcept
{
    const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const double p = (1.0 + r + r2 * (1.0 / 2.0 + r * (1.0 / 6.0)))
                   + r4 * ((1.0 / 24.0 + r * (1.0 / 120.0)) + r2 * (1.0 / 720.0 + r * (1.0 / 5040.0)))
                   + r8 * ((1.0 / 40320.0 + r * (1.0 / 362880.0)) + r2 * (1.0 / 3628800.0 + r * (1.0 / 39916800.0)));
    return std::bit_cast<double> ((std::uint64_t) (n + 1023) << 52) * p;
}

// The two halves of ln 2 for the range reduction (the high half exact in few bits, so n x high is exact).
inline constexpr double ln2High = 6.93147180369123816490e-01, ln2Low = 1.90821492927058770002e-10;

// Grid-current compression of a positive signal: 0.9924837 up to the knee, falling towards 0.4473253 above it.
// excess = signal - knee; at or below 0 the exponential is skipped (exp(0) = 1, the same value).
inline double gridCompressionFactor (double excess) noexcept
{
    if (excess <= 0.0)
        return 0.5451584 + 0.4473253;
    return 0.5451584 * std::exp (-0.3241584 * excess) + 0.4473253;
}

// gridCompressionFactor with the exponential from scaledExpSeries instead of the library's call (relative
// difference below 7e-15), so sample loops keep their state in registers. Beyond an excess of 120 the
// exponential term is below half a double step of 0.4473253, which is returned (NaN: the same).
inline double gridCompressionFactorInline (double excess) noexcept
{
    if (excess <= 0.0)
        return 0.5451584 + 0.4473253;
    if (! (excess < 120.0))
        return std::isnan (excess) ? excess : 0.4473253;

    const double y = -0.3241584 * excess; // -38.9 < y < 0
    const int n = (int) (y * 1.4426950408889634 - 0.5);
    const double r = (y - n * ln2High) - n * ln2Low;
    return 0.5451584 * scaledExpSeries (n, r) + 0.4473253;
}

// Asymmetric tanh clipper: tanh between the knees -negativeKnee and positiveKnee, beyond each knee a tanh of
// its own slope that starts from the knee's value. Continuous at the knees only for slope 1, as the voicings
// were tuned.
inline float asymmetricTanhClip (float v, float positiveKnee, float negativeKnee, float positiveSlope, float negativeSlope) noexcept
{
    if (v >= positiveKnee)
    {
        const float t = std::tanh (positiveKnee);
        return t + (1.0f - t * t) / positiveSlope * std::tanh (positiveSlope * v - positiveKnee);
    }

    if (v <= -negativeKnee)
    {
        const float t = std::tanh (negativeKnee);
        return (1.0f - t * t) / negativeSlope * std::tanh (negativeSlope * v + negativeKnee) - t;
    }

    return std::tanh (v);
}

// The clipping of a preamp triode half, before its inverting output gain. Above the bias a cubic soft clip
// runs up to the ceiling (flat beyond it); between 0 and the bias the signal passes; below 0 a tanh of the
// negative drive k scaled to the floor's magnitude, flat below the floor. tanhOfDrive is tanh (k), kept by
// the caller with k; k = 0 takes the linear limit of tanh (k v / d) / tanh (k). triodeClipWith takes that
// tanh from tanhOf (std::tanh in triodeClip), asked only where it is used.
template <typename TanhOf>
inline float triodeClipWith (float v, float bias, float ceiling, float floor, float k, float tanhOfDrive, TanhOf&& tanhOf) noexcept
{
    if (v > bias)
    {
        if (v > ceiling)
            return ceiling;

        const float span = ceiling > 1.0f ? ceiling - bias : 1.0f;
        const float t = (v - bias) / span;
        return bias + (ceiling - bias) * (float) ((double) t * 1.5 * (1.0 - (double) t * (double) t / 3.0));
    }

    if (v > 0.0f)
        return v;

    if (! (v >= floor)) // also NaN
        return floor;

    const float floorMagnitude = std::abs (floor);
    const float d = floor < -1.0f ? floorMagnitude : 1.0f;
    return k != 0.0f ? floorMagnitude * tanhOf (k * v / d) / tanhOfDrive : floorMagnitude * v / d;
}

inline float triodeClip (float v, float bias, float ceiling, float floor, float k, float tanhOfDrive) noexcept
{
    return triodeClipWith (v, bias, ceiling, floor, k, tanhOfDrive, [] (float a) { return std::tanh (a); });
}

// One inverting preamp triode half: the input x 2.4, grid-current compression above the bias, a shift of
// the bias on negative excursions of the grid filter (a slow one-pole low-pass of the signal, advanced on
// every call), triodeClip, then x -0.38 (two halves in series keep the polarity). triodeGridInput is its
// stateless start (what the grid filter takes), so block paths can run it as a pass.
inline float triodeGridInput (float x, float bias) noexcept
{
    auto v = (float) ((double) x * 1.6) * 1.5f;

    if (v > 0.0f)
        v = (float) ((double) v * gridCompressionFactor ((double) (v - bias)));
    return v;
}

inline float triodeHalf (float x, float bias, float biasShift, OnePoleSection& gridFilter, float ceiling, float floor,
                         float k, float tanhOfDrive) noexcept
{
    auto v = triodeGridInput (x, bias);
    v += biasShift * std::min (gridFilter.process (v), 0.0f);

    return triodeClip (v, bias, ceiling, floor, k, tanhOfDrive) * -0.38f;
}
} // namespace ModellingDSP::BrastokDSP
