// Filter, designBiquad, designMatchedBiquad.
#include "dsp/BiquadStep.h"
#include "dsp/PairRuns.h"
#include "dsp/Filter.h"
#include "dsp/FilterLoop.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Magnitude of b(z) / a(z) at f (Hz), a0 = 1.
double biquadMagnitude (double b0, double b1, double b2, double a1, double a2, double f, double fs)
{
    // This is z to the power -1 on the unit circle, so the polynomials are evaluated in delays, as
    // the coefficients are numbered.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * f / fs);
    const auto z2 = z1 * z1;
    return std::abs ((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
}

// Takes the order {b0, b1, b2, a0, a1, a2} that analytic returns and divides by a0, which the
// other overload expects to be 1.
double biquadMagnitude (const std::array<double, 6>& c, double f, double fs)
{
    return biquadMagnitude (c[0] / c[3], c[1] / c[3], c[2] / c[3], c[4] / c[3], c[5] / c[3], f, fs);
}

// Measured magnitude: the DFT of a long impulse response at f.
double measuredMagnitude (SingleSampleProcess& p, double f, double fs, int length = 1 << 16)
{
    std::complex<double> sum;
    for (int n = 0; n < length; ++n)
    {
        const double y = p.processSample (n == 0 ? 1.0f : 0.0f);
        sum += y * std::polar (1.0, -2.0 * pi * f * n / fs);
    }
    return std::abs (sum);
}

// prepare comes last, so the coefficients are designed for fs with all four settings in place.
Filter makeFilter (int type, float f, float q, float gainDb, float fs)
{
    Filter filter;
    filter.setParameter (FilterParam::frequency, f);
    filter.setParameter (FilterParam::q, q);
    filter.setParameter (FilterParam::type, (float) type);
    filter.setParameter (FilterParam::gain, gainDb);
    filter.prepare (fs);
    return filter;
}

// The analytic designs, as {b0, b1, b2, a0, a1, a2}.
std::array<double, 6> analytic (int type, double f, double fs, double q, double g)
{
    const double w = 2.0 * pi * f / fs, sw = std::sin (w), cw = std::cos (w);
    // n is the cotangent of half the angle w and c the factor that brings a0 to 1 for types 0, 3
    // and 4.
    const double n = 1.0 / std::tan (pi * f / fs), c = 1.0 / (1.0 + n / q + n * n);
    // Linear gain, for example about 1.995 for 6 dB. At -100 dB and below it becomes exactly 0,
    // which is where the floors of types 6 and 8 take over.
    const double G = g > -100.0 ? std::pow (10.0, g * 0.05) : 0.0;
    const double alpha = sw / (2.0 * q);
    switch (type)
    {
        case 0: return { c, 2 * c, c, 1, 2 * c * (1 - n * n), c * (1 - n / q + n * n) };
        case 1:
        {
            // Written with the tangent instead of the cotangent, which again gives a0 = 1.
            const double t = std::tan (pi * f / fs), ch = 1.0 / (1.0 + t / q + t * t);
            return { ch, -2 * ch, ch, 1, 2 * ch * (t * t - 1), ch * (1 - t / q + t * t) };
        }
        // The gain at the centre frequency equals q, so it is 2 for q = 2. Type 3 has the same
        // shape but peaks at 1.
        case 2: return { sw / 2, 0, -sw / 2, 1 + alpha, -2 * cw, 1 - alpha };
        case 3: return { c * n / q, 0, -c * n / q, 1, 2 * c * (1 - n * n), c * (1 - n / q + n * n) };
        case 4: return { c * (1 + n * n), 2 * c * (1 - n * n), c * (1 + n * n), 1, 2 * c * (1 - n * n), c * (1 - n / q + n * n) };
        // The numerator is the denominator in reverse order, so the magnitude is 1 at all
        // frequencies and only the phase changes.
        case 5: return { 1 - alpha, -2 * cw, 1 + alpha, 1 + alpha, -2 * cw, 1 - alpha };
        case 6:
        {
            // A is the square root of the linear gain because the response at the centre is A * A.
            // The floor keeps alpha / A below from dividing by zero.
            const double A = std::sqrt (std::max (G, 1e-15));
            return { 1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A };
        }
        case 7: case 12:
        {
            // A comes straight from the decibels and has no floor. The gain towards 0 Hz is A * A,
            // so 5 dB gives a factor of about 1.78.
            const double A = std::pow (10.0, g / 40.0), s = std::sqrt (A) / q * sw;
            return { A * ((A + 1) - (A - 1) * cw + s), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - s),
                     (A + 1) + (A - 1) * cw + s, -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - s };
        }
        case 8:
        {
            // The same formulas as type 13, apart from the floor on G. For gains above -100 dB
            // that do not reach the floor the two agree.
            const double A = std::sqrt (std::max (G, 1e-15)), beta = sw * std::sqrt (A) / q;
            return { A * ((A + 1) + (A - 1) * cw + beta), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - beta),
                     (A + 1) - (A - 1) * cw + beta, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - beta };
        }
        case 13:
        {
            const double A = std::pow (10.0, g / 40.0), s = std::sqrt (A) / q * sw;
            return { A * ((A + 1) + (A - 1) * cw + s), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - s),
                     (A + 1) - (A - 1) * cw + s, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - s };
        }
        // Identity. Types 9 to 11 also land here and are compared with svfMagnitude instead.
        default: return { 1, 0, 0, 1, 0, 0 };
    }
}

// Analog-prototype magnitudes of the state-variable types (bilinear with prewarping).
double svfMagnitude (int type, double f0, double q, double f, double fs)
{
    const double g = std::tan (pi * f0 / fs);
    // Normalised so that x is 1 at f0. There s * s + 1 cancels, d is j / q and each of the three
    // responses has the magnitude q.
    const double x = std::tan (pi * f / fs) / g; // prewarped normalised frequency
    const std::complex<double> s (0.0, x);
    const auto d = s * s + s / q + 1.0;
    switch (type)
    {
        case 9: return std::abs (1.0 / d);
        case 10: return std::abs (s * s / d);
        default: return std::abs (s / d);
    }
}
} // namespace

TEST (Filter, TypeParameterTruncatesTowardZero)
{
    Filter f;
    f.setParameter (FilterParam::type, 2.9f);
    EXPECT_EQ (f.getParameter (FilterParam::type), 2.0f);
    // Rounding down would give -1 here; cutting towards zero gives 0.
    f.setParameter (FilterParam::type, -0.5f);
    EXPECT_EQ (f.getParameter (FilterParam::type), 0.0f);
    f.setParameter (FilterParam::frequency, 1234.0f);
    f.setParameter (FilterParam::q, 2.5f);
    f.setParameter (FilterParam::gain, -4.0f);
    EXPECT_EQ (f.getParameter (FilterParam::frequency), 1234.0f);
    EXPECT_EQ (f.getParameter (FilterParam::q), 2.5f);
    EXPECT_EQ (f.getParameter (FilterParam::gain), -4.0f);
}

// One filter setting for the response check below; the gain is in decibels and the frequencies are
// in Hz.
struct ResponseCase
{
    int type;
    float frequency, q, gain, sampleRate;
};

class FilterResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P (FilterResponse, MatchesAnalyticDesign)
{
    const auto c = GetParam();
    auto filter = makeFilter (c.type, c.frequency, c.q, c.gain, c.sampleRate);
    // The filter's own frequency is probed too, where a wrong q or gain shows most clearly. The
    // highest probe, 9000 Hz, stays below half of the lowest sample rate listed, which is 11025
    // Hz.
    for (double probe : { 50.0, 300.0, (double) c.frequency, 2500.0, 9000.0 })
    {
        // Each measurement starts from a fresh copy at rest, because the impulse response of the
        // previous probe would otherwise still be in the state.
        Filter copy = filter;
        copy.reset();
        const double expected = (c.type >= 9 && c.type <= 11) ? svfMagnitude (c.type, c.frequency, c.q, probe, c.sampleRate)
                                                               : biquadMagnitude (analytic (c.type, c.frequency, c.sampleRate, c.q, c.gain), probe, c.sampleRate);
        // The relative part scales with the response. The fixed part is needed where the expected
        // value is near 0, as for type 4 at its own frequency.
        EXPECT_NEAR (measuredMagnitude (copy, probe, c.sampleRate), expected, 1e-4 + 1e-4 * expected)
            << "type " << c.type << " at " << probe << " Hz, fs " << c.sampleRate;
    }
}

// Types 0 to 13 each appear at least once. Type 6 appears twice, as a boost at 44.1 kHz and as a
// cut at 32 kHz.
INSTANTIATE_TEST_SUITE_P (MainTypes, FilterResponse,
                          ::testing::Values (ResponseCase { 0, 1000.0f, 0.7f, 0.0f, 44100.0f },
                                             ResponseCase { 1, 200.0f, 0.7f, 0.0f, 48000.0f },
                                             ResponseCase { 2, 1000.0f, 2.0f, 0.0f, 44100.0f },
                                             ResponseCase { 3, 1500.0f, 1.5f, 0.0f, 96000.0f },
                                             ResponseCase { 4, 1000.0f, 0.7f, 0.0f, 44100.0f },
                                             ResponseCase { 5, 800.0f, 0.7f, 0.0f, 44100.0f },
                                             ResponseCase { 6, 1000.0f, 1.0f, 6.0f, 44100.0f },
                                             ResponseCase { 6, 2500.0f, 2.0f, -9.0f, 32000.0f },
                                             ResponseCase { 7, 300.0f, 0.7f, 5.0f, 44100.0f },
                                             ResponseCase { 8, 4000.0f, 0.7f, -4.0f, 44100.0f },
                                             ResponseCase { 9, 1000.0f, 0.7f, 0.0f, 44100.0f },
                                             ResponseCase { 10, 300.0f, 1.2f, 0.0f, 48000.0f },
                                             ResponseCase { 11, 2500.0f, 3.0f, 0.0f, 44100.0f },
                                             ResponseCase { 12, 300.0f, 0.7f, 5.0f, 44100.0f },
                                             ResponseCase { 13, 5000.0f, 0.7f, 3.0f, 22050.0f }));

TEST (Filter, Type12OutputEqualsType7)
{
    auto a = makeFilter (7, 250.0f, 0.8f, 4.5f, 44100.0f);
    auto b = makeFilter (12, 250.0f, 0.8f, 4.5f, 44100.0f);
    juce::Random rng (7);
    for (int i = 0; i < 4096; ++i)
    {
        const float x = rng.nextFloat() * 2.0f - 1.0f;
        // Exact equality, so both types have to do the same arithmetic and not merely have a
        // similar response.
        ASSERT_EQ (a.processSample (x), b.processSample (x));
    }
}

TEST (Filter, TypeFiveRunsTheDirectFormAllPass)
{
    auto f = makeFilter (5, 800.0f, 0.7f, 0.0f, 44100.0f);
    const auto& df = f.getDirectFormSection();
    // q is widened from float because the filter stores it as float; a plain 0.7 would differ by
    // about 1e-8.
    const auto c = analytic (5, 800.0, 44100.0, (double) 0.7f, 0.0);
    EXPECT_NEAR (df.b0, c[0] / c[3], 1e-12);
    EXPECT_NEAR (f.getIIRSection().b2, 1.0, 1e-12); // the held IIR all-pass: b = d, e, 1
    // The first output of a filter at rest for a unit sample is b0, so this shows which section
    // really runs. The tolerance is wider because the output is a float.
    const float y0 = f.processSample (1.0f);
    EXPECT_NEAR (y0, c[0] / c[3], 1e-6);
}

TEST (Filter, VeryLowGainUsesTheFloors)
{
    // Types 6 and 8 limit the linear gain to at least 1e-15. At -120 dB the gain counts as 0, so A
    // is about 3.2e-8 and the coefficients stay finite.
    for (int type : { 6, 8 })
    {
        auto f = makeFilter (type, 1000.0f, 0.7f, -120.0f, 44100.0f);
        const auto c = analytic (type, 1000.0, 44100.0, 0.7, -120.0); // A = sqrt (1e-15)
        const auto& s = f.getIIRSection();
        EXPECT_NEAR (s.b0, c[0] / c[3], 1e-12) << type;
        EXPECT_NEAR (s.b1, c[1] / c[3], 1e-12) << type;
        EXPECT_NEAR (s.a1, c[4] / c[3], 1e-12) << type;
        EXPECT_NEAR (s.a2, c[5] / c[3], 1e-12) << type;
        EXPECT_TRUE (std::isfinite (s.b0) && std::isfinite (s.a2));
    }

    auto shelf = makeFilter (7, 300.0f, 0.7f, -120.0f, 44100.0f);
    const double A = 1.0e-3; // 10^(-120 / 40), no floor
    // The expected value is 1e-6, well below the tolerance, so in effect this demands a level of
    // at most about 2.1e-5 at 5 Hz. That is far inside the shelf, whose frequency is 300 Hz.
    EXPECT_NEAR (measuredMagnitude (shelf, 5.0, 44100.0, 1 << 17), A * A, 2e-5);
}

TEST (Filter, SmoothGainReachesTargetAfterTheRamp)
{
    Filter f;
    f.setSmoothGain (true);
    f.setParameter (FilterParam::type, 6.0f);
    f.setParameter (FilterParam::frequency, 1000.0f);
    f.setParameter (FilterParam::q, 1.0f);
    f.prepare (44100.0f);
    // Set after prepare with smoothing on, so the gain moves to 6 dB in steps instead of jumping.
    f.setParameter (FilterParam::gain, 6.0f);
    EXPECT_TRUE (f.getGainRamp().isRamping());
    EXPECT_EQ (f.getGainRamp().getRemainingSteps(), 8820);

    // Each processed sample advances the ramp by one step, even for silent input. After 8819 of
    // 8820 steps one is left and the gain is about 5.9993. The redesigns on the way must not
    // allocate.
    EXPECT_NO_ALLOCATION (for (int i = 0; i < 8819; ++i) f.processSample (0.0f));
    EXPECT_NEAR (f.getParameter (FilterParam::gain), 6.0f * 8819.0f / 8820.0f, 1e-3f); // float accumulation of the steps
    EXPECT_LT (f.getParameter (FilterParam::gain), 6.0f);
    const auto nearSix = analytic (6, 1000.0, 44100.0, 1.0, f.getParameter (FilterParam::gain));
    // One gain step of about 0.00068 dB moves b0 by roughly 6e-6, so this tolerance would notice
    // coefficients that lag a step behind the gain.
    EXPECT_NEAR (f.getIIRSection().b0, nearSix[0] / nearSix[3], 1e-6);

    // The last step lands on the target and designs it (a plain step count would stop one step short).
    f.processSample (0.0f);
    EXPECT_FALSE (f.getGainRamp().isRamping());
    // Exact equality: the last step sets the target itself, which removes the rounding error
    // gathered on the way.
    EXPECT_EQ (f.getParameter (FilterParam::gain), 6.0f);
    const auto six = analytic (6, 1000.0, 44100.0, 1.0, 6.0);
    EXPECT_NEAR (f.getIIRSection().b0, six[0] / six[3], 1e-12);
}

TEST (Filter, GainByNameEndsTheRampAtOnce)
{
    Filter f;
    f.setParameter (FilterParam::type, 6.0f);
    f.prepare (44100.0f);
    // Setting the gain by its name applies it at once, so the coefficients are already final
    // without processing a sample.
    f.setParameter ("gain", 9.0f);
    EXPECT_FALSE (f.getGainRamp().isRamping());
    // Frequency and q were never set, so the expected design uses the filter's initial values of
    // 20 Hz and 0.7.
    const auto c = analytic (6, 20.0, 44100.0, (double) 0.7f, 9.0);
    EXPECT_NEAR (f.getIIRSection().b0, c[0] / c[3], 1e-12);
}

TEST (Filter, DesignsAtLowHostRatesWithTheFrequencyLimited)
{
    // Below 44.1 kHz the filter is designed at the real rate, not at 44.1 kHz.
    auto f = makeFilter (6, 1000.0f, 1.0f, 6.0f, 44100.0f);
    // A second prepare has to redesign for the new rate. Keeping the coefficients from 44.1 kHz
    // would shift the peak.
    f.prepare (32000.0f);
    const auto c = analytic (6, 1000.0, 32000.0, 1.0, 6.0);
    EXPECT_NEAR (f.getIIRSection().b0, c[0] / c[3], 1e-12);

    auto high = makeFilter (0, 18000.0f, 0.7f, 0.0f, 22050.0f);
    // The frequency is limited to 0.45 times the sample rate: 18000 Hz at 22050 Hz becomes 9922.5
    // Hz. No division by a0 is needed below because type 0 already has a0 = 1.
    const auto limited = analytic (0, 0.45 * 22050.0, 22050.0, (double) 0.7f, 0.0);
    EXPECT_NEAR (high.getIIRSection().b0, limited[0], 1e-12);
    EXPECT_NEAR (high.getIIRSection().a2, limited[5], 1e-12);
}

TEST (Filter, RedesignDoesNotAllocate)
{
    Filter f;
    f.prepare (48000.0f);
    // Goes through the types in one filter with gains from -6 to 7 dB, so changing the type,
    // changing the gain and running a sample are all covered. prepare stays outside the guard.
    EXPECT_NO_ALLOCATION (for (int type = 0; type <= 13; ++type) {
        f.setParameter (FilterParam::type, (float) type);
        f.setParameter (FilterParam::gain, (float) type - 6.0f);
        f.processSample (0.1f);
    });
}

TEST (Filter, StereoFilterIsPreparedAt44100)
{
    StereoProcessor<Filter> stereo;
    // prepare is not called, so the coefficients must come from construction: type 0 at 20 Hz with
    // q 0.7, designed for 44.1 kHz.
    const auto c = analytic (0, 20.0, 44100.0, (double) 0.7f, 0.0);
    for (auto* f : stereo.processors)
        EXPECT_NEAR (f->getIIRSection().a1, c[4], 1e-12);
}

TEST (DesignBiquad, MatchesCookbookAndIdentityOutsideRange)
{
    const double fs = 48000.0;
    for (int type = 0; type <= 8; ++type)
    {
        BiquadSection s;
        designBiquad (s, type, 1200.0, fs, 0.9, 4.0);
        const double w = 2 * pi * 1200.0 / fs, alpha = std::sin (w) / (2 * 0.9);
        std::array<double, 6> c;
        // Types 0, 1, 3, 4 and 6 are written out here as a reference independent of analytic.
        // Types 2 and 5 take the default branch.
        switch (type)
        {
            case 0: c = { (1 - std::cos (w)) / 2, 1 - std::cos (w), (1 - std::cos (w)) / 2, 1 + alpha, -2 * std::cos (w), 1 - alpha }; break;
            case 1: c = { (1 + std::cos (w)) / 2, -(1 + std::cos (w)), (1 + std::cos (w)) / 2, 1 + alpha, -2 * std::cos (w), 1 - alpha }; break;
            case 3: c = { alpha, 0, -alpha, 1 + alpha, -2 * std::cos (w), 1 - alpha }; break;
            case 4: c = { 1, -2 * std::cos (w), 1, 1 + alpha, -2 * std::cos (w), 1 - alpha }; break;
            case 6:
            {
                const double A = std::pow (10.0, 4.0 / 40.0);
                c = { 1 + alpha * A, -2 * std::cos (w), 1 - alpha * A, 1 + alpha / A, -2 * std::cos (w), 1 - alpha / A };
                break;
            }
            case 7: c = analytic (7, 1200.0, fs, 0.9, 4.0); break;
            // Type 8 of designBiquad is compared with type 13 of analytic, the form whose A has no
            // floor.
            case 8: c = analytic (13, 1200.0, fs, 0.9, 4.0); break;
            default: c = analytic (type, 1200.0, fs, 0.9, 4.0); break;
        }
        // Magnitudes are compared, not coefficients, because c still has its a0 while the section
        // is already divided by it.
        for (double probe : { 100.0, 1200.0, 5000.0 })
            EXPECT_NEAR (biquadMagnitude (s.b0, s.b1, s.b2, s.a1, s.a2, probe, fs), biquadMagnitude (c, probe, fs), 1e-9)
                << "type " << type << " at " << probe;
    }

    BiquadSection s;
    // A real low-pass comes first, so that the identity expected next has coefficients to
    // overwrite.
    designBiquad (s, 0, 1000.0, fs, 0.7, 0.0);
    s.x1 = 0.5;
    // Types outside 0 to 8 give the identity. The design writes coefficients only: the stored
    // input sample x1 has to survive, so that a running section can be redesigned.
    designBiquad (s, 9, 1000.0, fs, 0.7, 0.0);
    EXPECT_EQ (s.b0, 1.0);
    EXPECT_EQ (s.b1, 0.0);
    EXPECT_EQ (s.a1, 0.0);
    EXPECT_EQ (s.x1, 0.5); // state untouched
    designBiquad (s, -1, 1000.0, fs, 0.7, 0.0);
    EXPECT_EQ (s.b0, 1.0);
}

TEST (DesignMatchedBiquad, ProportionalQ)
{
    // With proportional set, q follows the size of the gain: qMinimum at 0 dB, qCentre halfway and
    // qMaximum from gainForFullQ on. The q of 3.0 passed to the calls then plays no part.
    MatchedBiquad r;
    r.proportional = true;
    r.qScale = 1.0;
    r.gainForFullQ = 12.0;
    r.qMinimum = 0.5;
    r.qCentre = 0.6;
    r.qMaximum = 0.7;

    designMatchedBiquad (r, 6, 1000.0, 48000.0, 3.0, 0.0);
    EXPECT_NEAR (r.designedQ, 0.5, 1e-12);
    designMatchedBiquad (r, 6, 1000.0, 48000.0, 3.0, 12.0);
    EXPECT_NEAR (r.designedQ, 0.7, 1e-12);
    // The sign of the gain is ignored and the position is held at full: 18 / 12 is 1.5, which
    // counts as 1 and gives 0.7.
    designMatchedBiquad (r, 6, 1000.0, 48000.0, 3.0, -18.0);
    EXPECT_NEAR (r.designedQ, 0.7, 1e-12);
    // 6 / 12 is 0.5, which lands on qCentre.
    designMatchedBiquad (r, 6, 1000.0, 48000.0, 3.0, 6.0);
    EXPECT_NEAR (r.designedQ, 0.6, 1e-12); // skew 1 for a centred centre

    r.qCentre = r.qMinimum; // not strictly inside: q is used unchanged
    designMatchedBiquad (r, 6, 1000.0, 48000.0, 3.0, 6.0);
    EXPECT_NEAR (r.designedQ, 3.0, 1e-12);
}

TEST (DesignMatchedBiquad, PeakMatchesGainAtCentreAndUnityFarAway)
{
    // Cuts and boosts both, since the direction of the comparison at the end depends on the sign.
    for (double g : { -12.0, -3.0, 6.0, 15.0 })
    {
        MatchedBiquad r;
        designMatchedBiquad (r, 6, 2000.0, 44100.0, 1.0, g);
        const double centre = biquadMagnitude (r.b0, r.b1, r.b2, r.a1, r.a2, 2000.0, 44100.0);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (centre), g, 1e-6) << g;
        // 1 Hz lies far below the peak, so the gain must have returned to 1 there.
        EXPECT_NEAR (biquadMagnitude (r.b0, r.b1, r.b2, r.a1, r.a2, 1.0, 44100.0), 1.0, 1e-3) << g;
        // The extreme of the response sits on the centre frequency.
        for (double off : { 0.9, 1.1 })
        {
            // Probes 1800 and 2200 Hz, on either side of the centre.
            const double side = biquadMagnitude (r.b0, r.b1, r.b2, r.a1, r.a2, 2000.0 * off, 44100.0);
            EXPECT_TRUE (g > 0 ? side < centre : side > centre) << g << " at " << off;
        }
    }
}

TEST (DesignMatchedBiquad, PassBandsAndOtherTypesKeepCoefficients)
{
    MatchedBiquad lp, hp;
    designMatchedBiquad (lp, 0, 1000.0, 48000.0, 0.7, 0.0);
    designMatchedBiquad (hp, 1, 1000.0, 48000.0, 0.7, 0.0);
    EXPECT_NEAR (biquadMagnitude (lp.b0, lp.b1, lp.b2, lp.a1, lp.a2, 1.0, 48000.0), 1.0, 1e-6);
    // Probed at 20 kHz, still below half the sample rate. The tolerance is wider than for the
    // low-pass at 1 Hz, which sits much further from its own cutoff.
    EXPECT_NEAR (biquadMagnitude (hp.b0, hp.b1, hp.b2, hp.a1, hp.a2, 20000.0, 48000.0), 1.0, 1e-2);
    // Ten times the cutoff frequency: a second-order low-pass has fallen by about 40 dB there, to
    // around 0.01, so the limit leaves a factor of two.
    EXPECT_LT (biquadMagnitude (lp.b0, lp.b1, lp.b2, lp.a1, lp.a2, 10000.0, 48000.0), 0.02);

    const auto before = lp;
    // An unsupported type leaves the previous design in place, while designBiquad switches to the
    // identity in that case. The frequency, q and gain differ too, so a redesign would show.
    designMatchedBiquad (lp, 11, 500.0, 48000.0, 2.0, 3.0);
    EXPECT_EQ (lp.b0, before.b0);
    EXPECT_EQ (lp.a2, before.a2);
}
