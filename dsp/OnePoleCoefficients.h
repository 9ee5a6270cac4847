#pragma once

namespace ModellingDSP::BrastokDSP
{
// The coefficients of the one-pole low-pass y = a y1 + b (2 x) with the constant 3 x fs in place of the
// usual 2 x fs (its corner lies below the nominal cutoff; DC gain exactly 1): w the angular cutoff (rad/s),
// fs the rate (Hz). Every one-pole of this kind designs through here.
struct OnePoleCoefficients
{
    float inv = 0.0f, a = 0.0f, b = 0.0f;
};

constexpr OnePoleCoefficients onePoleCoefficients (float w, float fs) noexcept
{
    const float inv = 1.0f / (3.0f * fs + w);
    return { inv, (3.0f * fs - w) * inv, w * inv };
}

// The same design worked in double and rounded to float once per coefficient (the neural-model player's
// tone stage).
constexpr OnePoleCoefficients onePoleCoefficientsInDouble (double w, double fs) noexcept
{
    const double inv = 1.0 / (3.0 * fs + w);
    return { (float) inv, (float) ((3.0 * fs - w) * inv), (float) (w * inv) };
}
} // namespace ModellingDSP::BrastokDSP
