#pragma once

// Saturation curves shared by the triode-style stages of several blocks.

#include <algorithm>
#include <cmath>

namespace ModellingDSP::BrastokDSP
{
// Grid-current compression of a positive signal: 0.9924837 up to the knee, falling towards 0.4473253 above it.
// excess = signal - knee; at or below 0 the exponential is skipped (exp(0) = 1, the same value).
inline double gridCompressionFactor (double excess) noexcept
{
    if (excess <= 0.0)
        return 0.5451584 + 0.4473253;
    return 0.5451584 * std::exp (-0.3241584 * excess) + 0.4473253;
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
} // namespace ModellingDSP::BrastokDSP
