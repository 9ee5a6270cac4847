/*
 * The tone stack is compared with independent references: an analytic transfer function, a second
 * stack with precomputed settings, plain one-pole filters, or the input itself. Frequency
 * responses come from an impulse summed at one probe frequency, the other comparisons from seeded
 * noise run sample by sample. Each check starts from a newly built stack, because filter state
 * left by earlier samples would show up in the result. The last test counts allocations while
 * parameters change.
 */
#include "dsp/ToneStack.h"

#include "dsp/SimpleBlockSteps.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
constexpr double fs = 44100.0;

// Response of a trapezoidal state-variable section, exactly: the analog prototype at s = j tan(w / 2) / g
// with g = tan(pi f / fs) computed from the float value of pi, as the section designs.
std::complex<double> svf (bool highPass, double cutoff, double q, double probe)
{
    // The float pi is kept on purpose: double pi would shift g slightly away from the coefficient
    // the section computes.
    const double g = std::tan ((double) juce::MathConstants<float>::pi * cutoff / fs);
    // With the probe at the cutoff s is almost j, so for q = 0.5 the denominator is -1 + 2j + 1 =
    // 2j and both outputs have magnitude 0.5, about -6 dB.
    const std::complex<double> s (0.0, std::tan (juce::MathConstants<double>::pi * probe / fs) / g);
    const auto den = s * s + s / q + 1.0;
    return highPass ? s * s / den : 1.0 / den;
}

double magnitudeDb (std::complex<double> h) { return 20.0 * std::log10 (std::abs (h)); }

// Measured response of a block at one frequency: the DTFT of its impulse response.
std::complex<double> measure (ToneStack& stack, double probe, int length)
{
    // Value-initialised to zero by std::complex. The stack must have empty state on entry, or its
    // old tail would be added to the impulse response.
    std::complex<double> sum;
    for (int n = 0; n < length; ++n)
    {
        const double h = stack.processSample (n == 0 ? 1.0f : 0.0f);
        sum += h * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * probe / fs * n);
    }
    return sum;
}
} // namespace

TEST (ToneStack, KnobIndicesClampOrStoreAsGiven)
{
    struct Case { int index; float value, stored; int readIndex; };
    // Index 9 has a floor of 0.06 and index 10 one of 0.14, while 12 and 13 take 0.01 as given.
    // The rows that write 9 and read 12, or write 10 and read 13, show that each pair shares one
    // stored value. At 16 and 17 the value becomes a whole 1 or 0: 1.7 reads back as 1 and 0.5 as
    // 0.
    const Case cases[] = { { 9, 0.01f, 0.06f, 9 }, { 12, 0.01f, 0.01f, 12 }, { 10, 0.01f, 0.14f, 10 },
                           { 13, 0.01f, 0.01f, 13 }, { 9, 0.8f, 0.8f, 12 }, { 9, 1.4f, 1.0f, 9 }, { 10, 2.0f, 1.0f, 13 },
                           { 13, 2.0f, 2.0f, 13 }, { 11, 0.02f, 0.02f, 11 },
                           { 16, 1.7f, 1.0f, 16 }, { 17, 0.5f, 0.0f, 17 }, { 18, 1.0f, 1.0f, 18 } };
    for (const auto& c : cases)
    {
        ToneStack stack;
        stack.setNumberedParameter (c.index, c.value);
        EXPECT_FLOAT_EQ (stack.getNumberedParameter (c.readIndex), c.stored) << c.index << " " << c.value;
    }
}

TEST (ToneStack, PassiveResponseMatchesAnalyticTransferFunction)
{
    ToneStack stack;
    stack.prepare ((float) fs);
    // Knobs at 5 of 10.
    stack.setParameter (ToneStackParam::bassKnob, 0.5f);
    stack.setParameter (ToneStackParam::midKnob, 0.5f);
    stack.setParameter (ToneStackParam::treble, 0.5f);

    for (const double probe : { 100.0, 1000.0, 5000.0 })
    {
        const auto treble = svf (true, 1549.0, 0.5, probe);
        const auto mid = svf (true, 289.373, 0.5, probe);
        const auto low = svf (false, 219.222, 0.5, probe);
        const auto lowMid = svf (true, 289.373, 0.5, probe);
        const auto bass = svf (true, 8.0, 0.5, probe);
        // With both knob factors at 0.5 the weights are 0.35 for treble, 0.2 for mid, 0.3 for the
        // low-mid product and -0.5 for the low-bass product, then everything is doubled. The
        // complex terms are summed before taking the magnitude because their phases partly cancel.
        const auto analytic = 2.0 * (treble * 0.5 * 0.7 + mid * 0.5 * 0.4 + low * lowMid * 0.3 - low * bass * 0.5);

        ToneStack fresh;
        fresh.prepare ((float) fs);
        // 88200 samples are two seconds, about a hundred time constants of the slowest section (8
        // Hz, roughly 20 ms), so cutting the sum there costs nothing visible.
        const auto measured = measure (fresh, probe, 88200);
        EXPECT_NEAR (magnitudeDb (measured), magnitudeDb (analytic), 0.1) << probe << " Hz";
    }
}

TEST (ToneStack, TrebleSkewAboveMidHalf)
{
    // mid 0.51, treble 1: the skewed treble is 0.5 + 2 x 0.5 x (1 - 0.7 x 0.51), and both level factors apply.
    ToneStack skewed, reference;
    skewed.setParameter (ToneStackParam::mid, 0.51f);
    skewed.setParameter (ToneStackParam::treble, 1.0f);
    reference.setParameter (ToneStackParam::mid, 0.51f);
    // This is 0.5 + (1 - 0.357) = 1.143, handed over ready-made; noSkew keeps the reference from
    // skewing it again.
    reference.setParameter (ToneStackParam::treble, (float) (0.5 + 1.0 * (1.0 - 0.7 * 0.51f)));
    reference.setParameter (ToneStackParam::noSkew, 1.0f);

    // In numbers 0.9958 x 0.79, about 0.787. The first factor comes from mid at 0.51, the second
    // from treble at 1.
    const double factor = (1.0 - 0.21 * (2.0 * 0.51f - 1.0)) * (1.0 - 0.21);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < 512; ++i)
    {
        const float x = dist (rng);
        ASSERT_NEAR (skewed.processSample (x), factor * reference.processSample (x), 1e-5) << i;
    }
}

TEST (ToneStack, TiltFollowsMidAtPrepare)
{
    struct Case { float mid; float highHz, lowHz; int shape; }; // shape: 1 high blend, -1 low-pass, 0 identity
    const Case cases[] = { { 1.0f, 1064.0f, 22000.0f, 1 }, { 0.0f, 22.0f, 234.0f, -1 }, { 0.5f, 22.0f, 22000.0f, 0 } };

    for (const auto& c : cases)
    {
        ToneStack stack;
        stack.setParameter (ToneStackParam::kind, 1.0f);
        stack.setParameter (ToneStackParam::mid, c.mid);
        // Prepare comes after kind and mid because the tilt frequencies are worked out from mid
        // there.
        stack.prepare ((float) fs);
        EXPECT_NEAR (stack.getTiltHighFrequency(), c.highHz, 1e-3f) << c.mid;
        EXPECT_NEAR (stack.getTiltLowFrequency(), c.lowHz, 1e-3f) << c.mid;

        OnePoleHP high;
        high.setParameter (OnePoleParam::cutoff, c.highHz);
        high.prepare ((float) fs);
        OnePoleLP low;
        low.setParameter (OnePoleParam::cutoff, c.lowHz);
        low.prepare ((float) fs);

        std::mt19937 rng (11);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int i = 0; i < 512; ++i)
        {
            const float x = dist (rng);
            // Only the reference that matches the shape is run; at mid 0.5 the stack must return
            // the input itself.
            const float expected = c.shape > 0 ? high.processSample (x) : (c.shape < 0 ? low.processSample (x) : x);
            ASSERT_FLOAT_EQ (stack.processSample (x), expected) << c.mid << " sample " << i;
        }
    }
}

TEST (ToneStack, ThreeBandSplitsIntoLowMidHigh)
{
    ToneStack stack;
    stack.setParameter (ToneStackParam::threeBand, 1.0f);
    // All three weights 1: low + mid + high add back to the input.
    stack.setParameter (ToneStackParam::bass, 1.0f);
    stack.setParameter (ToneStackParam::mid, 1.0f);
    stack.setParameter (ToneStackParam::treble, 1.0f);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < 256; ++i)
    {
        const float x = dist (rng);
        // The three bands are rounded separately before they are added, so the sum equals the
        // input only to within float precision.
        ASSERT_NEAR (stack.processSample (x), x, 1e-6f);
    }
}

TEST (ToneStack, ParameterChangesDoNotAllocate)
{
    ToneStack stack;
    stack.prepare (48000.0f);
    // Samples run inside the guard as well, so work that a parameter change puts off until the
    // next sample is counted too.
    EXPECT_NO_ALLOCATION ({
        for (int index = 0; index <= 19; ++index)
            stack.setNumberedParameter (index, index == 16 ? 1.0f : 0.7f);
        for (int i = 0; i < 64; ++i)
            stack.processSample (0.1f);
    });
}
