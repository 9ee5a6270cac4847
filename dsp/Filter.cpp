/*
 * Designs second-order filters and runs them over single samples or whole blocks. A parameter
 * change on Filter ends in updateCoefficients, which limits frequency and q and writes new
 * coefficients into the section that the type runs, leaving the signal state alone; getRealisation
 * then picks that same section when samples are processed. Gain changes also start a ramp, which
 * may redesign the filter on each step. FilterLoop::run takes a list of stages, each reading the
 * inputs or an earlier stage's output, and sends them to a packed, four-ahead or plain loop. The
 * fast loops read the coefficients once per call, so a ramping filter must not reach them.
 * designBiquad and designMatchedBiquad serve callers that hold their own section.
 */
#include "dsp/Filter.h"
#include "dsp/FilterLoop.h"
#include "dsp/FilterStep.h"

#include "dsp/LinearRampStep.h"
#include "dsp/PairRuns.h"
#include "dsp/simd/RecursionsAhead.h"
#include "dsp/simd/SimdPath.h"

#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

namespace ModellingDSP::BrastokDSP
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Amplitude ratio, so 20 dB gives 10. At or below -100 dB, and for NaN, which fails the
// comparison, the result is exactly 0.
double gainToLinear (double gainDb) noexcept
{
    return gainDb > -100.0 ? std::pow (10.0, gainDb * 0.05) : 0.0;
}

// The designs divide by q, so it is bounded from below here; there is no upper limit. NaN and both
// infinities become 0.7, since std::max alone would let them through.
double limitQ (double q) noexcept
{
    return std::isfinite (q) ? std::max (q, minDesignQ) : 0.7;
}

// The forms of juce::dsp::IIR::ArrayCoefficients<double> (7.0.12), as {b0, b1, b2, a0, a1, a2}, computed here
// so that they never allocate and never assert.
std::array<double, 6> iirLowPass (double fs, double f, double q) noexcept
{
    // Bilinear transform with n = cot (pi f / fs), which places the corner exactly at f. At f = fs
    // / 4, n is 1 and the a1 term vanishes. The coefficients sum to a gain of 1 at DC.
    const double n = 1.0 / std::tan (pi * f / fs);
    const double nSquared = n * n;
    const double invQ = 1.0 / q;
    const double c1 = 1.0 / (1.0 + invQ * n + nSquared);
    return { c1, c1 * 2.0, c1, 1.0, c1 * 2.0 * (1.0 - nSquared), c1 * (1.0 - invQ * n + nSquared) };
}

std::array<double, 6> iirHighPass (double fs, double f, double q) noexcept
{
    // Here n is the tangent, not its reciprocal as in the low-pass, so the sign of the (nSquared -
    // 1) term is swapped too. Exchanging one without the other would move the poles.
    const double n = std::tan (pi * f / fs);
    const double nSquared = n * n;
    const double invQ = 1.0 / q;
    const double c1 = 1.0 / (1.0 + n * invQ + nSquared);
    return { c1, c1 * -2.0, c1, 1.0, c1 * 2.0 * (nSquared - 1.0), c1 * (1.0 - n * invQ + nSquared) };
}

std::array<double, 6> iirBandPass (double fs, double f, double q) noexcept
{
    const double n = 1.0 / std::tan (pi * f / fs);
    const double nSquared = n * n;
    const double invQ = 1.0 / q;
    const double c1 = 1.0 / (1.0 + invQ * n + nSquared);
    // The numerator carries n / q, which cancels the damping term at the centre: the peak gain is
    // 1 whatever the q.
    return { c1 * n * invQ, 0.0, -c1 * n * invQ, 1.0, c1 * 2.0 * (1.0 - nSquared), c1 * (1.0 - invQ * n + nSquared) };
}

std::array<double, 6> iirNotch (double fs, double f, double q) noexcept
{
    const double n = 1.0 / std::tan (pi * f / fs);
    const double nSquared = n * n;
    const double invQ = 1.0 / q;
    const double c1 = 1.0 / (1.0 + n * invQ + nSquared);
    const double b0 = c1 * (1.0 + nSquared);
    const double b1 = 2.0 * c1 * (1.0 - nSquared);
    // b1 equals a1, and b0 is the denominator without its n / q part, so the gain is 1 at DC and
    // at half the rate and 0 at f.
    return { b0, b1, b0, 1.0, b1, c1 * (1.0 - n * invQ + nSquared) };
}

std::array<double, 6> iirAllPass (double fs, double f, double q) noexcept
{
    const double n = 1.0 / std::tan (pi * f / fs);
    const double nSquared = n * n;
    const double invQ = 1.0 / q;
    const double c1 = 1.0 / (1.0 + invQ * n + nSquared);
    const double b0 = c1 * (1.0 - n * invQ + nSquared);
    const double b1 = c1 * 2.0 * (1.0 - nSquared);
    // The numerator is the denominator in reverse order (b0 = a2, b1 = a1, b2 = a0), which keeps
    // the magnitude at 1 for all frequencies and changes only the phase.
    return { b0, b1, 1.0, 1.0, b1, b0 };
}

// Peak and high shelf: the gain factor is lifted to 1e-15 so that a gain at or below -100 dB stays finite.
std::array<double, 6> iirPeak (double fs, double f, double q, double gainFactor) noexcept
{
    // gainFactor is already linear, so its root matches the 10^(g / 40) of the cookbook forms: 12
    // dB arrives as 3.98 and gives A = 1.995. At 0 dB A is 1 and numerator and denominator
    // coincide.
    const double A = std::sqrt (std::max (gainFactor, 1.0e-15));
    const double omega = 2.0 * pi * std::max (f, 2.0) / fs;
    const double alpha = std::sin (omega) / (q * 2.0);
    const double c2 = -2.0 * std::cos (omega);
    const double alphaTimesA = alpha * A;
    const double alphaOverA = alpha / A;
    return { 1.0 + alphaTimesA, c2, 1.0 - alphaTimesA, 1.0 + alphaOverA, c2, 1.0 - alphaOverA };
}

std::array<double, 6> iirHighShelf (double fs, double f, double q, double gainFactor) noexcept
{
    const double A = std::sqrt (std::max (gainFactor, 1.0e-15));
    const double aminus1 = A - 1.0;
    const double aplus1 = A + 1.0;
    const double omega = 2.0 * pi * std::max (f, 2.0) / fs;
    const double coso = std::cos (omega);
    // beta plays the part of s in cookbookHighShelf, with A derived from the floored gain factor
    // instead of straight from the decibels.
    const double beta = std::sin (omega) * std::sqrt (A) / q;
    const double aminus1TimesCoso = aminus1 * coso;
    return { A * (aplus1 + aminus1TimesCoso + beta),
             A * -2.0 * (aminus1 + aplus1 * coso),
             A * (aplus1 + aminus1TimesCoso - beta),
             aplus1 - aminus1TimesCoso + beta,
             2.0 * (aminus1 - aplus1 * coso),
             aplus1 - aminus1TimesCoso - beta };
}

// Cookbook shelves with s = sqrt (A) / q x sin w, A = 10^(g / 40), as {b0, b1, b2, a0, a1, a2}.
std::array<double, 6> cookbookLowShelf (double A, double cosw, double s) noexcept
{
    // Summing the terms gives a gain of A squared at DC and 1 at half the rate. For 12 dB, A is
    // 1.995 and the lows rise by 3.98. The result is not normalised: a0 is generally not 1, and
    // the setters divide by it.
    return { A * ((A + 1.0) - (A - 1.0) * cosw + s),
             2.0 * A * ((A - 1.0) - (A + 1.0) * cosw),
             A * ((A + 1.0) - (A - 1.0) * cosw - s),
             (A + 1.0) + (A - 1.0) * cosw + s,
             -2.0 * ((A - 1.0) + (A + 1.0) * cosw),
             (A + 1.0) + (A - 1.0) * cosw - s };
}

std::array<double, 6> cookbookHighShelf (double A, double cosw, double s) noexcept
{
    // The low shelf mirrored about a quarter of the rate: cosw changes sign everywhere, and b1 and
    // a1 are negated. The gain of A squared therefore sits at half the rate, with 1 at DC. Change
    // both shelves together.
    return { A * ((A + 1.0) + (A - 1.0) * cosw + s),
             -2.0 * A * ((A - 1.0) + (A + 1.0) * cosw),
             A * ((A + 1.0) + (A - 1.0) * cosw - s),
             (A + 1.0) - (A - 1.0) * cosw + s,
             2.0 * ((A - 1.0) - (A + 1.0) * cosw),
             (A + 1.0) - (A - 1.0) * cosw - s };
}

void setSection (BiquadSection& section, const std::array<double, 6>& c) noexcept
{
    section.setCoefficients (c[0], c[1], c[2], c[3], c[4], c[5]);
}
} // namespace

double limitDesignFrequency (double frequency, double sampleRate) noexcept
{
    // Tested before the clamp because NaN would pass through its comparisons. An infinite
    // frequency also becomes 1000 Hz, not the upper limit.
    if (! std::isfinite (frequency))
        frequency = 1000.0;

    // The inner std::max keeps the upper limit from falling below the lower one at very low rates;
    // jlimit needs its limits in order.
    return juce::jlimit (minDesignFrequency, std::max (minDesignFrequency, maxDesignFrequencyRatio * sampleRate), frequency);
}

//==============================================================================
void BiquadSection::setCoefficients (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept
{
    // Dividing by a0 once here lets the sample step leave it out. If a0 is 0, every coefficient
    // becomes 0 instead of infinite. The past inputs and outputs are not touched, so a redesign
    // carries on from the running signal.
    const double inv = na0 != 0.0 ? 1.0 / na0 : 0.0;
    b0 = nb0 * inv;
    b1 = nb1 * inv;
    b2 = nb2 * inv;
    a1 = na1 * inv;
    a2 = na2 * inv;
}

void TransposedBiquad::setCoefficients (const std::array<double, 6>& c) noexcept
{
    // c[3] is a0, as the design functions above order their arrays; the same rule for a zero a0
    // holds as in BiquadSection.
    const double inv = c[3] != 0.0 ? 1.0 / c[3] : 0.0;
    b0 = c[0] * inv;
    b1 = c[1] * inv;
    b2 = c[2] * inv;
    a1 = c[4] * inv;
    a2 = c[5] * inv;
}

// Expects a frequency and q that are already limited, as updateCoefficients passes them: q is
// divided by, and the tangent grows without bound towards half the rate. The integrator states
// ic1eq and ic2eq are kept.
void StateVariableSection::design (Mode mode, double frequency, double q, double rate) noexcept
{
    sampleRate = rate;
    g = std::tan (pi * frequency / rate); // the stored float value of pi
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;

    // All modes share one recursion and differ only in how the output mixes the input (m0), the
    // band signal (m1) and the low signal (m2). High-pass is input - k x band - low. The band
    // signal is taken unscaled, so its peak gain is 1 / k = q.
    switch (mode)
    {
        case lowPass:  m0 = 0.0; m1 = 0.0; m2 = 1.0; break;
        case highPass: m0 = 1.0; m1 = -k;  m2 = -1.0; break;
        case bandPass: m0 = 0.0; m1 = 1.0; m2 = 0.0; break;
    }
}

//==============================================================================
void designBiquad (BiquadSection& section, int type, double frequency, double sampleRate, double q, double gainDb) noexcept
{
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones. The section then gets b0 = 1 and zeros elsewhere, which passes the input through.
    if (type < 0 || type > 8 || ! (sampleRate > 0.0))
    {
        section.setCoefficients (1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
        return;
    }

    const double f = limitDesignFrequency (frequency, sampleRate);
    q = limitQ (q);
    const double w = 2.0 * pi * f / sampleRate;
    const double sinw = std::sin (w);
    const double cosw = std::cos (w);
    const double alpha = sinw / (2.0 * q);
    // Shared by types 0 to 5, which differ only in their numerators; the peak and shelves build
    // their own denominators.
    const double a0 = 1.0 + alpha, a1 = -2.0 * cosw, a2 = 1.0 - alpha;

    switch (type)
    {
        case 0: section.setCoefficients ((1.0 - cosw) / 2.0, 1.0 - cosw, (1.0 - cosw) / 2.0, a0, a1, a2); break;
        case 1: section.setCoefficients ((1.0 + cosw) / 2.0, -(1.0 + cosw), (1.0 + cosw) / 2.0, a0, a1, a2); break;
        // sinw / 2 equals q x alpha, so this band-pass peaks at a gain of q, while type 3 with
        // plain alpha peaks at 1.
        case 2: section.setCoefficients (sinw / 2.0, 0.0, -sinw / 2.0, a0, a1, a2); break;
        case 3: section.setCoefficients (alpha, 0.0, -alpha, a0, a1, a2); break;
        case 4: section.setCoefficients (1.0, -2.0 * cosw, 1.0, a0, a1, a2); break;
        case 5: section.setCoefficients (1.0 - alpha, -2.0 * cosw, 1.0 + alpha, a0, a1, a2); break;
        default:
        {
            // Dividing by 40 rather than 20 gives the root of the linear gain. The peak multiplies
            // alpha by A above and divides it by A below, so the ratio at the centre is A squared:
            // 12 dB gives 1.995 squared, 3.98.
            const double A = std::pow (10.0, gainDb / 40.0);

            if (type == 6)
                section.setCoefficients (1.0 + alpha * A, -2.0 * cosw, 1.0 - alpha * A,
                                         1.0 + alpha / A, -2.0 * cosw, 1.0 - alpha / A);
            else if (type == 7)
                setSection (section, cookbookLowShelf (A, cosw, std::sqrt (A) / q * sinw));
            else
                setSection (section, cookbookHighShelf (A, cosw, std::sqrt (A) / q * sinw));
            break;
        }
    }
}

void designMatchedBiquad (MatchedBiquad& r, int type, double frequency, double sampleRate, double q, double gainDb) noexcept
{
    if (type < 0 || type > 8 || ! (sampleRate > 0.0))
        return; // the coefficients of the previous design stay

    // Stays as given unless proportional Q replaces it below; the argument itself is stored in r.q
    // at the end.
    double Q = q;

    // The strict order puts the centre's share of the range between 0 and 1, so its logarithm is
    // negative and the skew is positive and finite. With equal or unordered limits the plain q is
    // used.
    if (r.proportional && r.qMinimum < r.qCentre && r.qCentre < r.qMaximum)
    {
        r.qRange.start = r.qMinimum;
        r.qRange.end = r.qMaximum;
        // Chosen so that half the full-Q gain lands on qCentre. With limits 0.5 and 4.5 and centre
        // 1, the share is 0.125 and the skew 1/3; p = 0.5 then gives 0.5 cubed = 0.125, and 0.5 +
        // 4 x 0.125 = 1.
        r.qRange.skew = -std::log (2.0) / std::log ((r.qCentre - r.qMinimum) / (r.qMaximum - r.qMinimum));
        // Boost and cut of the same size give the same Q, and gains beyond gainForFullQ stay at
        // the maximum. A gainForFullQ of 0 would divide by zero, so it selects the maximum
        // directly.
        const double p = r.gainForFullQ != 0.0 ? std::min (std::abs (gainDb / r.gainForFullQ), 1.0) : 1.0;
        Q = std::max (r.qScale * (r.qMinimum + (r.qMaximum - r.qMinimum) * std::pow (p, 1.0 / r.qRange.skew)), 0.1);
    }

    Q = limitQ (Q);
    // The Q the design really uses, after the proportional rule and the limit; r.q keeps the
    // caller's value.
    r.designedQ = Q;

    const double f = limitDesignFrequency (frequency, sampleRate);
    const double w = 2.0 * pi * f / sampleRate;
    const double sinw = std::sin (w);
    const double cosw = std::cos (w);

    // Prewarped alpha: puts the lower band edge of the digital filter where the analog prototype has it.
    const double invTwoQ = 1.0 / (2.0 * Q);
    // The square root term is the lower band edge relative to f, and t is that edge after warping.
    // For Q = 1 the edge is 0.618, and 1 / 0.618 - 0.618 = 1 = 1 / Q. At f = fs / 4, t is 0.5275
    // and alpha becomes 0.684 instead of the plain 0.5; at low frequencies the two agree.
    const double t = std::tan (pi * f / sampleRate * (std::sqrt (1.0 + invTwoQ * invTwoQ) - invTwoQ)) * (1.0 + cosw) / sinw;
    const double alpha = sinw * (1.0 / t - t) / 2.0;

    // The names below are references into scratch, so each assignment to them also records the
    // design there, before normalisation. Entries 7 to 12 are written by type 6 alone and
    // otherwise keep what an earlier design left.
    auto& s = r.scratch;
    s[0] = alpha;
    double& a0 = s[1];
    double& a1 = s[2];
    double& a2 = s[3];
    double& b0 = s[4];
    double& b1 = s[5];
    double& b2 = s[6];

    if (type <= 5)
    {
        a0 = 1.0 + alpha;
        a1 = -2.0 * cosw;
        a2 = 1.0 - alpha;

        switch (type)
        {
            case 0: b0 = (1.0 - cosw) / 2.0; b1 = 1.0 - cosw; b2 = b0; break;
            case 1: b0 = (1.0 + cosw) / 2.0; b1 = -(1.0 + cosw); b2 = b0; break;
            case 2: b0 = sinw / 2.0; b1 = 0.0; b2 = -sinw / 2.0; break;
            case 3: b0 = alpha; b1 = 0.0; b2 = -alpha; break;
            case 4: b0 = 1.0; b1 = -2.0 * cosw; b2 = 1.0; break;
            default: b0 = 1.0 - alpha; b1 = -2.0 * cosw; b2 = 1.0 + alpha; break;
        }
    }
    else if (type == 6)
    {
        // Matched second-order peaking (Vicanek, "Matched Second Order Digital Filters").
        const double A = std::pow (10.0, gainDb / 40.0);
        const double G = A * A;
        // Square of the analog pole damping 1 / (2 A Q). Above 1 the poles are real and need cosh;
        // below 1 they are a complex pair and need cos. A = 1 with Q = 0.25 gives 4, the cosh
        // side.
        const double d2 = 1.0 / (4.0 * A * A * Q * Q);
        const double c = d2 > 1.0 ? std::cosh (w * std::sqrt (d2 - 1.0)) : std::cos (w * std::sqrt (1.0 - d2));
        const double e = std::exp (-0.5 * w / (A * Q));
        a0 = 1.0;
        a1 = -2.0 * e * c;
        a2 = e * e;
        // A0 and A1 are the squared denominator magnitudes at DC and at half the rate. With phi0,
        // phi1 and phi2 as weights, A0, A1 and A2 give the squared magnitude at any frequency.
        const double A0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
        const double A1 = (1.0 - a1 + a2) * (1.0 - a1 + a2);
        const double A2 = -4.0 * a2;
        const double sn = std::sin (w / 2.0) * std::sin (w / 2.0);
        const double phi0 = 1.0 - sn;
        const double phi1 = sn;
        const double phi2 = 4.0 * phi0 * phi1;
        // R1 is the squared numerator magnitude needed at the centre for a gain of G, and R2 its
        // slope over phi1, which makes the centre a true peak.
        const double R1 = G * G * (A0 * phi0 + A1 * phi1 + A2 * phi2);
        const double R2 = G * G * (A1 - A0 + 4.0 * (phi0 - phi1) * A2);
        // Solves those two conditions for the numerator, with its DC term set equal to A0 so that
        // the gain at DC is 1. The division needs phi1 above 0, hence a frequency above 0.
        const double B2 = (R1 - R2 * phi1 - A0) / (4.0 * phi1 * phi1);
        const double B1 = A0 + R2 + 4.0 * (phi1 - phi0) * B2;
        // Turns squared magnitudes back into coefficients: the roots of A0 and B1 are b0 + b1 + b2
        // and b0 - b1 + b2, W is b0 + b2, and B2 is -4 b0 b2. At 0 dB this returns b0 = 1, b1 = a1
        // and b2 = a2.
        b1 = (std::sqrt (A0) - std::sqrt (B1)) / 2.0;
        const double W = std::sqrt (A0) - b1;
        b0 = (W + std::sqrt (W * W + B2)) / 2.0;
        b2 = -B2 / (4.0 * b0);
        s[7] = A0; s[8] = A1; s[9] = A2; s[10] = R1; s[11] = R2; s[12] = B2;
    }
    else
    {
        const double A = std::pow (10.0, gainDb / 40.0);
        // Low shelf: not prewarped; high shelf: s = 2 sqrt (A) alpha' (prewarped).
        const auto c = type == 7 ? cookbookLowShelf (A, cosw, std::sqrt (A) / Q * sinw)
                                 : cookbookHighShelf (A, cosw, 2.0 * std::sqrt (A) * alpha);
        b0 = c[0]; b1 = c[1]; b2 = c[2]; a0 = c[3]; a1 = c[4]; a2 = c[5];
    }

    // These keep the arguments as they came in, so frequency here may lie outside the range that
    // was designed for.
    r.type = type;
    r.frequency = frequency;
    r.q = q;
    r.gain = gainDb;

    // Only the members of r are normalised; the scratch entries keep their values from before the
    // division.
    const double inv = a0 != 0.0 ? 1.0 / a0 : 0.0;
    r.b0 = b0 * inv;
    r.b1 = b1 * inv;
    r.b2 = b2 * inv;
    r.a1 = a1 * inv;
    r.a2 = a2 * inv;
}

//==============================================================================
void Filter::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    // The 8820 samples last 0.2 s at 44.1 kHz and 0.1 s at 88.2 kHz.
    gainRamp.reset (8820); // a fixed count, whatever the rate
    // A prepare ends any ramp at its target; the coefficients follow the target, not a value part-way.
    gain = gainRamp.getTarget();
    updateCoefficients (type, frequency, sampleRate, q, gain);
}

void Filter::advanceGainRamp() noexcept
{
    gainRamp.next();

    // The ramp moves on even without smooth gain; the coefficients then already belong to the
    // target and stay. With it, gain holds the value part-way, which getNumberedParameter returns
    // during a glide.
    if (smoothGain)
    {
        gain = gainRamp.getCurrent();
        updateCoefficients (type, frequency, sampleRate, q, gain);
    }
}

void Filter::setNumberedParameter (int index, float value)
{
    switch (static_cast<FilterParam> (index))
    {
        case FilterParam::frequency: frequency = value; break;
        case FilterParam::q: q = value; break;
        // Clamped before the cast because converting a float outside the range of int is
        // undefined. 5.9 becomes 5 and -0.5 becomes 0. A non-finite value becomes -1, which
        // updateCoefficients refuses, so the coefficients stay as they were.
        case FilterParam::type: type = std::isfinite (value) ? (int) std::clamp (value, -1000.0f, 1000.0f) : -1; break; // toward zero
        case FilterParam::gain:
            gain = value;
            gainRamp.setTarget (value);
            // The redesign is left to advanceGainRamp, one step per sample; designing here would
            // jump straight to the target.
            if (smoothGain)
                return;
            break;
        default: break;
    }

    updateCoefficients (type, frequency, sampleRate, q, gain);
}

void Filter::setParameter (const juce::String& name, float value)
{
    if (name == "gain")
    {
        gain = value;
        gainRamp.setTarget (value);
        if (smoothGain)
            return;
    }
    else if (name == "frequency")
        frequency = value;
    else if (name == "q")
        q = value;
    else if (name == "type")
        type = std::isfinite (value) ? (int) std::clamp (value, -1000.0f, 1000.0f) : -1;

    // Unlike setNumberedParameter, every path that gets here goes through prepare, which also ends
    // a running gain ramp at its target. Changing the frequency by name during a glide therefore
    // finishes the glide at once. An unknown name redesigns with the values unchanged.
    prepare (sampleRate);
}

float Filter::getNumberedParameter (int index) const
{
    switch (static_cast<FilterParam> (index))
    {
        case FilterParam::frequency: return frequency;
        case FilterParam::q: return q;
        case FilterParam::type: return (float) type;
        case FilterParam::gain: return gain;
        default: return 0.0f;
    }
}

void Filter::reset() noexcept
{
    // All three are cleared, not just the one in use: a change of type keeps every state, so an
    // idle section may still hold signal from when it last ran. The gain ramp is left alone.
    iir.reset();
    svf.reset();
    directForm.reset();
}

// Works from its arguments and stores none of them in the filter. Processing chooses the section
// by the member type, so a caller that passes another type here designs a section that may not be
// the one that runs. A refused rate or type leaves all coefficients as they were.
void Filter::updateCoefficients (int newType, double f, double fs, double newQ, double gainDb) noexcept
{
    // Designed at every rate the host gives, also below 44.1 kHz.
    if (! (fs > 0.0) || newType < 0 || newType > 13)
        return;

    // Used by types 6 and 8 only; the cookbook shelves below take the decibels themselves.
    const double G = gainToLinear (gainDb);
    f = limitDesignFrequency (f, fs);
    newQ = limitQ (newQ);

    switch (newType)
    {
        case 0: iir.setCoefficients (iirLowPass (fs, f, newQ)); break;
        case 1: iir.setCoefficients (iirHighPass (fs, f, newQ)); break;
        case 3: iir.setCoefficients (iirBandPass (fs, f, newQ)); break;
        case 4: iir.setCoefficients (iirNotch (fs, f, newQ)); break;
        case 6: iir.setCoefficients (iirPeak (fs, f, newQ, G)); break;
        case 8: iir.setCoefficients (iirHighShelf (fs, f, newQ, G)); break;
        case 9: svf.design (StateVariableSection::lowPass, f, newQ, fs); break;
        case 10: svf.design (StateVariableSection::highPass, f, newQ, fs); break;
        case 11: svf.design (StateVariableSection::bandPass, f, newQ, fs); break;
        default:
        {
            const double w = 2.0 * pi * f / fs;
            const double sinw = std::sin (w);
            const double cosw = std::cos (w);
            const double alpha = sinw / (2.0 * newQ);

            if (newType == 2)
            {
                directForm.setCoefficients (sinw / 2.0, 0.0, -sinw / 2.0, 1.0 + alpha, -2.0 * cosw, 1.0 - alpha);
            }
            else if (newType == 5)
            {
                directForm.setCoefficients (1.0 - alpha, -2.0 * cosw, 1.0 + alpha, 1.0 + alpha, -2.0 * cosw, 1.0 - alpha);
                iir.setCoefficients (iirAllPass (fs, f, newQ)); // held, never run by this type
            }
            else
            {
                const double A = std::pow (10.0, gainDb / 40.0); // no -100 dB floor
                const double s = std::sqrt (A) / newQ * sinw;
                // Types 7 and 12 both arrive at the low shelf.
                setSection (directForm, newType == 13 ? cookbookHighShelf (A, cosw, s) : cookbookLowShelf (A, cosw, s));
            }
            break;
        }
    }
}

// The return type of step is deduced, so its definition in dsp/FilterStep.h must be included
// before this point.
float Filter::processSample (float x)
{
    return step (x);
}

//==============================================================================
template <>
StereoProcessor<Filter>::StereoProcessor()
{
    // Exactly two, since processChannels takes the first for the left channel and the last for the
    // right.
    for (int i = 0; i < 2; ++i)
    {
        auto* f = processors.add (new Filter());
        f->prepare (44100.0f);
    }
}

// Flattened so that the loop inlines the filter's step, as it does for blocks whose step is in their header.
template <>
[[gnu::flatten]] void StereoProcessor<Filter>::processChannels (float* left, float* right, size_t numSamples) noexcept
{
    runPairInStep (*processors.getFirst(), *processors.getLast(), left, right, numSamples);
}

//==============================================================================
// The block loop: pairs packed in SSE2 lanes (dsp/FilterLanes.cpp, to the bit), four samples ahead
// (dsp/simd/RecursionsAhead.h, within rounding), or sample by sample.
#if defined(__SSE2__)
namespace
{
// The sections' steps as state-space forms over their own states (ic1eq, ic2eq and s1, s2).
[[gnu::always_inline]] inline ahead::StateSpace2 stateSpaceOf (const StateVariableSection& s) noexcept
{
    // The values run state to state, input to state, state to output, input to output. They follow
    // from band = a1 ic1 - a2 ic2 + a2 x and low = a2 ic1 + (1 - a3) ic2 + a3 x, with each state
    // becoming twice its signal minus itself. They must agree with the section's own step, because
    // both work on the same states.
    return { 2.0 * s.a1 - 1.0, -2.0 * s.a2, 2.0 * s.a2, 1.0 - 2.0 * s.a3, 2.0 * s.a2, 2.0 * s.a3,
             s.m1 * s.a1 + s.m2 * s.a2, s.m2 * (1.0 - s.a3) - s.m1 * s.a2, s.m0 + s.m1 * s.a2 + s.m2 * s.a3 };
}

[[gnu::always_inline]] inline ahead::StateSpace2 stateSpaceOf (const TransposedBiquad& s) noexcept
{
    // From y = b0 x + s1, with s1 becoming b1 x - a1 y + s2 and s2 becoming b2 x - a2 y. Replacing
    // y puts the - a1 b0 and - a2 b0 parts into the input terms.
    return { -s.a1, 1.0, -s.a2, 0.0, s.b1 - s.a1 * s.b0, s.b2 - s.a2 * s.b0, 1.0, 0.0, s.b0 };
}

// The form carries the four past samples itself, so its callers pass no separate state pointers as
// they do for the state-space forms.
ahead::DirectForm directFormOf (BiquadSection& s) noexcept
{
    return { s.b0, s.b1, s.b2, s.a1, s.a2, s.x1, s.x2, s.y1, s.y2 };
}
} // namespace

 #if defined(__x86_64__)
// The count (one filter or a pair) is a template argument, so that the forms and state pointers are built
// once per filter and the dispatch folds into the callers.
template <int count>
[[gnu::always_inline]] inline void FilterLoop::runAheadAvx2 (Filter* const* f, const float* const* in, float* const* out, int n) noexcept
{
    static_assert (count == 1 || count == 2);
    // Calls of on each filter and builds the whole array in one expression, so the element type
    // needs no default constructor.
    const auto each = [&] (auto of)
    {
        return [&]<size_t... k> (std::index_sequence<k...>) { return std::array { of (*f[k])... }; } (std::make_index_sequence<count>());
    };
    // Only the first filter is asked, so a pair must share one realisation. No filter may be
    // ramping either, since its coefficients are read once for all n samples. Callers check both
    // beforehand.
    switch (f[0]->getRealisation())
    {
        case 0:
        {
            const auto forms = each ([] (Filter& x) { return directFormOf (x.directForm); });
            ahead::runDirectFormAvx2 (forms.data(), in, out, count, n);
            return;
        }
        case 1:
        {
            const auto sections = each ([] (Filter& x) { return stateSpaceOf (x.svf); });
            auto s1 = each ([] (Filter& x) { return &x.svf.ic1eq; });
            auto s2 = each ([] (Filter& x) { return &x.svf.ic2eq; });
            ahead::runStateSpaceAvx2 (sections.data(), s1.data(), s2.data(), in, out, count, n);
            return;
        }
        default:
        {
            const auto sections = each ([] (Filter& x) { return stateSpaceOf (x.iir); });
            auto s1 = each ([] (Filter& x) { return &x.iir.s1; });
            auto s2 = each ([] (Filter& x) { return &x.iir.s2; });
            ahead::runStateSpaceAvx2 (sections.data(), s1.data(), s2.data(), in, out, count, n);
            return;
        }
    }
}
 #endif
#endif

// Inlined into runOne: compiled apart, GCC packs the state-variable section's two states into one register
// and the loop runs about a tenth slower.
template <typename Section>
[[gnu::always_inline]] inline void FilterLoop::runSection (Section& section, const float* in, float* out, int i, int n) noexcept
{
    // Runs on a local copy, which the compiler can keep in registers during the loop, and stores
    // it back at the end; without that the state would be lost between blocks. With i already at n
    // nothing is processed.
    auto s = section;
    for (; i < n; ++i)
        out[i] = (float) s.processSample (in[i]);
    section = s;
}

void FilterLoop::runOne (Filter& f, const float* in, float* out, int n) noexcept
{
    // While the gain ramps, the coefficients may change on any sample, so those samples go through
    // step. The section loop takes over at the same index: if the ramp ends after 100 of 512
    // samples, it runs the remaining 412.
    int i = 0;
    for (; i < n && f.gainRamp.isRamping(); ++i)
        out[i] = f.step (in[i]);

    switch (f.getRealisation())
    {
        case 0: runSection (f.directForm, in, out, i, n); break;
        case 1: runSection (f.svf, in, out, i, n); break;
        default: runSection (f.iir, in, out, i, n); break;
    }
}

inline void FilterLoop::runPairAhead (Filter& a, Filter& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept
{
#if defined(__SSE2__)
    if (! vandrel::simd::onSse2OrAbove())
        return runPair (a, b, inA, outA, inB, outB, n);
    const int realisation = a.getRealisation();
    // Running both in one vector loop needs the same recursion and coefficients that hold for the
    // whole block.
    const bool together = realisation == b.getRealisation() && ! a.gainRamp.isRamping() && ! b.gainRamp.isRamping();
 #if defined(__x86_64__)
    if (vandrel::simd::onAvx2())
    {
        if (! together)
        {
            // Each filter then finds its own way: a ramping one falls back to runOne, the other
            // still runs ahead.
            runOneAhead (a, inA, outA, n);
            runOneAhead (b, inB, outB, n);
            return;
        }
        Filter* filters[] = { &a, &b };
        const float* in[] = { inA, inB };
        float* out[] = { outA, outB };
        runAheadAvx2<2> (filters, in, out, n);
        return;
    }
 #endif
    if (together)
    {
        if (realisation == 0)
            ahead::runDirectFormPair (directFormOf (a.directForm), inA, outA, directFormOf (b.directForm), inB, outB, n);
        else if (realisation == 1)
            ahead::runStateSpacePair (stateSpaceOf (a.svf), a.svf.ic1eq, a.svf.ic2eq, inA, outA,
                                      stateSpaceOf (b.svf), b.svf.ic1eq, b.svf.ic2eq, inB, outB, n);
        else
            ahead::runStateSpacePair (stateSpaceOf (a.iir), a.iir.s1, a.iir.s2, inA, outA,
                                      stateSpaceOf (b.iir), b.iir.s1, b.iir.s2, inB, outB, n);
        return;
    }
#endif
    runPair (a, b, inA, outA, inB, outB, n);
}

inline void FilterLoop::runOneAhead (Filter& f, const float* in, float* out, int n) noexcept
{
    // Must come first, because the paths below assume fixed coefficients. It also means that the
    // copy made below matches its original and is not ramping, so runPairAhead can run the two
    // together.
    if (f.gainRamp.isRamping())
        return runOne (f, in, out, n);
#if defined(__x86_64__)
    if (vandrel::simd::onAvx2())
    {
        Filter* filters[] = { &f };
        runAheadAvx2<1> (filters, &in, &out, n);
        return;
    }
#endif
    // Beside a copy of itself, whose outputs go to a spare buffer.
    runBesideCopy (f, in, out, n, [] (Filter& self, Filter& copy, const float* x, float* y, float* spare, int m)
    {
        runPairAhead (self, copy, x, y, x, spare, m);
    });
}

inline void FilterLoop::runStage (Filter& a, Filter* b, const float* inA, float* outA, const float* inB, float* outB, int n,
                           FilterRecursion recursion) noexcept
{
    const bool ahead = recursion == FilterRecursion::ahead;
    // Without a second filter the right-hand pointers are not used and may be null.
    if (b == nullptr)
        ahead ? runOneAhead (a, inA, outA, n) : runOne (a, inA, outA, n);
    else
        ahead ? runPairAhead (a, *b, inA, outA, inB, outB, n) : runPair (a, *b, inA, outA, inB, outB, n);
}

void FilterLoop::run (const float* inLeft, const float* inRight, std::span<const FilterStage> stages, int n,
                      FilterRecursion recursion) noexcept
{
    if (stages.empty())
        return;
    const FilterStage& first = stages[0];
    // Filters on one channel four ahead (a tube's filters and a tone stack's sections, every chunk).
    if (recursion == FilterRecursion::ahead && first.right == nullptr)
        return runAloneAhead (inLeft, inRight, stages, n, recursion);
    // One stage (a filter bank's single band, every block): the stage itself, reading the inputs.
    if (stages.size() == 1)
    {
        // A single stage has no earlier one to read, so its from is only asserted and the inputs
        // are used regardless.
        jassert (first.from == FilterStage::inputs);
        jassert (first.right == nullptr || (inRight != nullptr && first.outRight != nullptr));
        // The right filter runs only if both its input and its output exist; otherwise it is
        // dropped and the left channel runs alone.
        return runStage (*first.left, inRight != nullptr && first.outRight != nullptr ? first.right : nullptr, inLeft,
                         first.outLeft, inRight, first.outRight, n, recursion);
    }
    runStages (inLeft, inRight, stages, n, recursion);
}

// run's stages on one channel four ahead: on AVX2, where none has a right filter or ramps, each straight to
// its recursion with none of the stage loop's choices.
void FilterLoop::runAloneAhead (const float* inLeft, const float* inRight, std::span<const FilterStage> stages, int n,
                                FilterRecursion recursion) noexcept
{
#if defined(__x86_64__)
    const FilterStage* s = stages.data();
    const size_t count = stages.size();
    // One filter, or one then another (a tube's): written out, the common case.
    if (count <= 2)
    {
        // The first stage's right filter was already ruled out by run. For the second, from may be
        // 0 (the first stage's output) or negative (the inputs); anything else goes to the general
        // stage loop.
        if (! s[0].left->gainRamp.isRamping()
            && (count == 1 || (s[1].right == nullptr && s[1].from <= 0 && ! s[1].left->gainRamp.isRamping()))
            && vandrel::simd::onAvx2())
        {
            runAheadAvx2<1> (&s[0].left, &inLeft, &s[0].outLeft, n);
            if (count == 2)
            {
                // Valid because the first call has written all n samples before the second begins;
                // the two must stay in this order.
                const float* in = s[1].from == 0 ? s[0].outLeft : inLeft;
                runAheadAvx2<1> (&s[1].left, &in, &s[1].outLeft, n);
            }
            return;
        }
        return runStages (inLeft, inRight, stages, n, recursion);
    }

    // One stage with a right filter or a ramp sends the whole list to runStages, before any state
    // has been advanced.
    bool alone = true;
    for (size_t k = 0; k < count; ++k)
        alone = alone && s[k].right == nullptr && ! s[k].left->gainRamp.isRamping();
    if (alone && vandrel::simd::onAvx2())
    {
        for (size_t k = 0; k < count; ++k)
        {
            const bool fromEarlier = s[k].from >= 0 && (size_t) s[k].from < k;
            jassert (fromEarlier || s[k].from == FilterStage::inputs);
            // A stage may read only those before it, whose outputs are complete by now.
            const float* in = fromEarlier ? s[s[k].from].outLeft : inLeft;
            runAheadAvx2<1> (&s[k].left, &in, &s[k].outLeft, n);
        }
        return;
    }
#endif
    runStages (inLeft, inRight, stages, n, recursion);
}

void FilterLoop::runStages (const float* inLeft, const float* inRight, std::span<const FilterStage> stages, int n,
                            FilterRecursion recursion) noexcept
{
    // Packing is tried only for exact recursion and more than one stage. A true result means that
    // the work is done; running the loop below as well would advance the filters twice.
    if (stages.size() > 1 && recursion == FilterRecursion::exact && runPacked (inLeft, inRight, stages, n))
        return;

    for (size_t k = 0; k < stages.size(); ++k)
    {
        const FilterStage& s = stages[k];
        // A stage reads an earlier stage's outputs or the inputs.
        const bool fromEarlier = s.from >= 0 && (size_t) s.from < k;
        jassert (fromEarlier || s.from == FilterStage::inputs);
        const float* l = fromEarlier ? stages[(size_t) s.from].outLeft : inLeft;
        // This is null when the earlier stage has no right output; the stage reading it then runs
        // only its left filter, even if it has a right one.
        const float* r = fromEarlier ? stages[(size_t) s.from].outRight : inRight;
        // Without a right input the stage runs its left channel alone.
        jassert (s.right == nullptr || (r != nullptr && s.outRight != nullptr));
        runStage (*s.left, r != nullptr && s.outRight != nullptr ? s.right : nullptr, l, s.outLeft, r, s.outRight, n, recursion);
    }
}
} // namespace ModellingDSP::BrastokDSP
