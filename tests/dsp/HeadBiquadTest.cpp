/*
 * Checks the head biquad designer and the filter that runs its coefficients against an independent
 * calculation. The reference repeats the cookbook formulas in double but rounds the angle to float
 * where the designer is expected to, so the comparison can be tight. Other tests look at
 * properties instead of coefficients: magnitude response, pole positions, the identity for unknown
 * types and the limit on the design frequency. A last test covers the one-pole filter's cutoff
 * limit and its gain at DC.
 */
#include "dsp/heads/HeadBiquad.h"

#include "dsp/heads/HeadBiquadStep.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// The cookbook in double from the float w and alpha of the head designer.
HeadBiquadCoefficients cookbookReference (int type, float f, float q, float gainDb, float fs)
{
    // Types 0 to 5 are low-pass, high-pass, two band-passes, notch and all-pass, and ignore
    // gainDb. Type 6 is a peak, 7 a low shelf and any higher number a high shelf, so callers must
    // keep to 0..8.
    double b0, b1, b2, a0, a1, a2;

    if (type <= 5)
    {
        // The product is formed in double and rounded to float once, while the gain types below
        // multiply in float throughout. The last bits of w can differ between the two, so the
        // branches should not be merged.
        const auto w = (float) (6.2831854820251465 * (double) f / (double) fs);
        // w is a float here, so std::sin runs in single precision, while the cosine is taken in
        // double.
        const double sinw = (double) std::sin (w), cosw = std::cos ((double) w);
        const double alpha = (double) (float) (sinw / (2.0 * (double) q));
        a0 = 1.0 + alpha;
        a1 = -2.0 * cosw;
        a2 = 1.0 - alpha;
        switch (type)
        {
            case 0:  b0 = (1.0 - cosw) / 2.0; b1 = 1.0 - cosw; b2 = b0; break;
            case 1:  b0 = (1.0 + cosw) / 2.0; b1 = -(1.0 + cosw); b2 = b0; break;
            // Since sinw / 2 equals q x alpha, this band-pass peaks at a gain of q; type 3 below
            // peaks at 1.
            case 2:  b0 = sinw / 2.0; b1 = 0.0; b2 = -sinw / 2.0; break;
            case 3:  b0 = alpha; b1 = 0.0; b2 = -alpha; break;
            case 4:  b0 = 1.0; b1 = -2.0 * cosw; b2 = 1.0; break;
            // The numerator is the denominator in reverse order, which gives a magnitude of 1 at
            // every frequency and changes the phase only.
            default: b0 = 1.0 - alpha; b1 = -2.0 * cosw; b2 = 1.0 + alpha; break;
        }
    }
    else
    {
        const float w = 6.2831855f * f / fs;
        const double sinw = std::sin ((double) w), cosw = std::cos ((double) w);
        // A is the square root of the linear gain, because the peak applies it once in the
        // numerator and once in the denominator. 17.019 dB gives A of about 2.66 and a centre gain
        // of A x A, about 7.1.
        const double A = (double) std::pow (10.0f, gainDb / 40.0f);
        const double alpha = sinw / (2.0 * (double) q);
        const double s = 2.0 * std::sqrt (A) * alpha;

        if (type == 6)
        {
            b0 = 1.0 + alpha * A; b1 = -2.0 * cosw; b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A; a1 = -2.0 * cosw; a2 = 1.0 - alpha / A;
        }
        else if (type == 7)
        {
            b0 = A * ((A + 1) - (A - 1) * cosw + s); b1 = 2 * A * ((A - 1) - (A + 1) * cosw);
            b2 = A * ((A + 1) - (A - 1) * cosw - s); a0 = (A + 1) + (A - 1) * cosw + s;
            a1 = -2 * ((A - 1) + (A + 1) * cosw);    a2 = (A + 1) + (A - 1) * cosw - s;
        }
        else
        {
            b0 = A * ((A + 1) + (A - 1) * cosw + s); b1 = -2 * A * ((A - 1) + (A + 1) * cosw);
            b2 = A * ((A + 1) + (A - 1) * cosw - s); a0 = (A + 1) - (A - 1) * cosw + s;
            a1 = 2 * ((A - 1) - (A + 1) * cosw);     a2 = (A + 1) - (A - 1) * cosw - s;
        }
    }

    // Dividing by a0 makes the leading denominator term 1, so it is not stored.
    return { (float) (b0 / a0), (float) (b1 / a0), (float) (b2 / a0), (float) (a1 / a0), (float) (a2 / a0) };
}

double magnitudeAt (const HeadBiquadCoefficients& c, double frequency, double fs)
{
    // Evaluates the transfer function on the unit circle. z holds the one-sample delay, so the
    // coefficients multiply its rising powers directly.
    const auto z = std::polar (1.0, -2.0 * 3.14159265358979323846 * frequency / fs); // z^-1
    const auto num = (double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z;
    const auto den = 1.0 + (double) c.a1 * z + (double) c.a2 * z * z;
    return std::abs (num / den);
}

bool isStable (const HeadBiquadCoefficients& c)
{
    // The stability triangle of a second-order section: both poles lie inside the unit circle
    // exactly when these two conditions hold.
    return std::abs (c.a2) < 1.0f && std::abs (c.a1) < 1.0f + c.a2;
}
} // namespace

TEST (HeadBiquad, CookbookTypesAt44100)
{
    struct Case { int type; float frequency, q, gainDb; };
    const Case cases[] = { { 0, 3655.01f, 0.591091f, 0.0f },  { 1, 114.347f, 0.5f, -54.3204f },
                           { 2, 1000.0f, 0.7f, 0.0f },        { 3, 2500.0f, 2.0f, 0.0f },
                           { 4, 60.0f, 5.0f, 0.0f },          { 5, 276.845f, 0.5f, -25.8025f },
                           { 6, 943.067f, 0.504242f, 17.019f }, { 6, 246.721f, 1.00268f, -13.6031f },
                           { 7, 59.795f, 0.6145f, -30.7589f }, { 7, 64.5365f, 0.33f, 12.277f },
                           { 8, 7512.25f, 0.264374f, -13.6845f }, { 0, 21001.7f, 0.392975f, 0.0f } };

    for (const auto& c : cases)
    {
        const auto got = designHeadBiquad (c.type, c.frequency, c.q, c.gainDb, 44100.0f);
        const auto want = cookbookReference (c.type, c.frequency, c.q, c.gainDb, 44100.0f);
        // Boosting types can have a b1 well above 1, where float spacing is coarser, so the
        // tolerance grows with it. The feedback terms stay small enough for a fixed one.
        const float tolerance = 1e-6f * std::max (1.0f, std::abs (want.b1));
        EXPECT_NEAR (got.b0, want.b0, tolerance) << "type " << c.type << " at " << c.frequency;
        EXPECT_NEAR (got.b1, want.b1, tolerance) << "type " << c.type << " at " << c.frequency;
        EXPECT_NEAR (got.b2, want.b2, tolerance) << "type " << c.type << " at " << c.frequency;
        EXPECT_NEAR (got.a1, want.a1, 1e-6f) << "type " << c.type << " at " << c.frequency;
        EXPECT_NEAR (got.a2, want.a2, 1e-6f) << "type " << c.type << " at " << c.frequency;
    }
}

TEST (HeadBiquad, FlatPeakAndAllPassKeepTheMagnitude)
{
    // At 0 dB A is 1, so numerator and denominator are the same polynomial and cancel.
    const auto peak = designHeadBiquad (6, 1000.0f, 0.5f, 0.0f, 44100.0f);
    const auto allPass = designHeadBiquad (5, 276.845f, 0.5f, -25.8025f, 48000.0f);

    for (double f : { 20.0, 276.845, 1000.0, 5000.0, 18000.0 })
    {
        EXPECT_NEAR (magnitudeAt (peak, f, 44100.0), 1.0, 1e-6) << f;
        EXPECT_NEAR (magnitudeAt (allPass, f, 48000.0), 1.0, 1e-5) << f;
    }

    // A 0 dB peak leaves every sample as it came.
    auto record = HeadBiquad::designed (6, 1000.0f, 0.5f, 0.0f);
    for (float x : vandrel::test::uniformNoise (2000, 7))
        ASSERT_NEAR (record.process (x), x, 1e-5f);
}

TEST (HeadBiquad, TypesOutsideTheTableAreTheIdentity)
{
    // -1 and 9 sit directly on either side of the valid range 0..8. The 6 dB gain must have no
    // effect.
    for (int type : { -1, 9, 14 })
    {
        const auto c = designHeadBiquad (type, 1000.0f, 0.7f, 6.0f, 44100.0f);
        EXPECT_EQ (c.b0, 1.0f);
        EXPECT_EQ (c.b1, 0.0f);
        EXPECT_EQ (c.b2, 0.0f);
        EXPECT_EQ (c.a1, 0.0f);
        EXPECT_EQ (c.a2, 0.0f);
    }
}

// The 21001.7 Hz low-pass of a voicing lies above Nyquist at 32 kHz: it is designed at 0.49 x rate and stays
// a stable filter; at 44.1 kHz and above it is left as written.
TEST (HeadBiquad, DesignAboveNyquistIsLimitedAndStable)
{
    const auto low = designHeadBiquad (0, 21001.7f, 0.392975f, 0.0f, 32000.0f);
    EXPECT_TRUE (isStable (low));
    // 0.49 x 32000 = 15680 Hz, just under the Nyquist frequency of 16000. Asking for that directly
    // must give the same bits as the limited design.
    const auto limited = designHeadBiquad (0, 0.49f * 32000.0f, 0.392975f, 0.0f, 32000.0f);
    EXPECT_EQ (low.b0, limited.b0);
    EXPECT_EQ (low.a1, limited.a1);

    auto record = HeadBiquad::designed (0, 21001.7f, 0.392975f, 0.0f, 32000.0f);
    float peak = 0.0f;
    for (float x : vandrel::test::uniformNoise (32000, 3))
        peak = std::max (peak, std::abs (record.process (x)));
    EXPECT_LT (peak, 4.0f);

    // At this rate the limit is 0.49 x 44100 = 21609 Hz, above the requested 21001.7, so the
    // design must match the unlimited reference.
    const auto asWritten = designHeadBiquad (0, 21001.7f, 0.392975f, 0.0f, 44100.0f);
    const auto reference = cookbookReference (0, 21001.7f, 0.392975f, 0.0f, 44100.0f);
    EXPECT_NEAR (asWritten.a1, reference.a1, 1e-6f);
}

TEST (HeadBiquad, OnePoleLimitsItsCutoffAndHasUnityGainAtDc)
{
    OnePole pole;
    pole.setup (30000.0f, 44100.0f);
    // The stored cutoff is the limited value, not the 30000 Hz asked for.
    EXPECT_EQ (pole.cutoff, 20000.0f);

    OnePole slow;
    slow.setup (100.0f, 44100.0f);
    float y = 0.0f;
    // A 100 Hz pole has a time constant of about 70 samples at this rate, so 20000 samples leave
    // no visible remainder of the step.
    for (int i = 0; i < 20000; ++i)
        y = slow.process (1.0f);
    EXPECT_NEAR (y, 1.0f, 1e-5f);
}
