/*
 * Turns a filter type, frequency, Q and gain into one set of biquad coefficients and keeps no
 * state between calls. The frequency is limited first; types 0 to 5 and types 6 to 8 then take
 * separate branches that round differently, and both end in the same division by a0. Q and the
 * sample rate are divisors in both branches, so callers must pass nonzero values.
 */
#include "dsp/heads/HeadBiquad.h"

#include <algorithm>
#include <cmath>

namespace ModellingDSP::BrastokDSP
{
HeadBiquadCoefficients designHeadBiquad (int type, float frequency, float q, float gainDb, float sampleRate) noexcept
{
    if (type < 0 || type > 8)
        return {};

    // At 44.1 kHz and above every design of the voicings lies below this limit and is left as it is.
    const float f = std::min (frequency, 0.49f * sampleRate);
    float b0, b1, b2, a0, a1, a2;

    if (type <= 5)
    {
        // w in double from the float value of 2 pi, alpha in double from the float sine; both used as float.
        const auto w = (float) (6.2831854820251465 * (double) f / (double) sampleRate);
        const float sinw = std::sin (w);
        const float cosw = std::cos (w);
        const auto alpha = (float) ((double) sinw / (2.0 * (double) q));
        a0 = 1.0f + alpha;
        a1 = -2.0f * cosw;
        a2 = 1.0f - alpha;

        switch (type)
        {
            // At a quarter of the rate with q 0.5, sinw and alpha are 1 and cosw is about 0, so b
            // is 0.5, 1, 0.5 over an a0 of 2: 0.25, 0.5, 0.25 after the division.
            case 0:  b0 = (1.0f - cosw) * 0.5f; b1 = 1.0f - cosw; b2 = b0; break;
            case 1:  b0 = (1.0f + cosw) * 0.5f; b1 = -(1.0f + cosw); b2 = b0; break;
            case 2:  b0 = sinw * 0.5f; b1 = 0.0f; b2 = -b0; break;
            case 3:  b0 = alpha; b1 = 0.0f; b2 = -alpha; break;
            case 4:  b0 = 1.0f; b1 = -2.0f * cosw; b2 = 1.0f; break;
            default: b0 = 1.0f - alpha; b1 = -2.0f * cosw; b2 = 1.0f + alpha; break;
        }
    }
    else
    {
        const float w = 6.2831855f * f / sampleRate;
        const float sinw = std::sin (w);
        const float cosw = std::cos (w);
        // A is the square root of the linear gain, because the numerator and denominator each
        // contribute one factor: 12 dB gives A near 2 and a peak gain near 4.
        const float A = std::pow (10.0f, gainDb / 40.0f);

        if (type == 6)
        {
            const float alpha = sinw / (2.0f * q);
            b0 = 1.0f + alpha * A;
            b1 = -2.0f * cosw;
            b2 = 1.0f - alpha * A;
            a0 = 1.0f + alpha / A;
            a1 = -2.0f * cosw;
            a2 = 1.0f - alpha / A;
        }
        else
        {
            const float s = std::sqrt (A) * sinw / q; // 2 sqrt(A) alpha
            // Flipping the sign of the cosine terms moves the A * A gain from DC to Nyquist; the
            // other end stays at 1.
            const float sign = type == 7 ? 1.0f : -1.0f;
            b0 = A * ((A + 1.0f) - sign * (A - 1.0f) * cosw + s);
            b1 = sign * 2.0f * A * ((A - 1.0f) - sign * (A + 1.0f) * cosw);
            b2 = A * ((A + 1.0f) - sign * (A - 1.0f) * cosw - s);
            a0 = (A + 1.0f) + sign * (A - 1.0f) * cosw + s;
            a1 = -sign * 2.0f * ((A - 1.0f) + sign * (A + 1.0f) * cosw);
            a2 = (A + 1.0f) + sign * (A - 1.0f) * cosw - s;
        }
    }

    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}
} // namespace ModellingDSP::BrastokDSP
