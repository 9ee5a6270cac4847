#pragma once

// The biquad sections every filter realisation runs (direct form I, the framework's transposed form, the
// state-variable section) and their designers, as plain records: owners that hold sections without the Filter
// block include this header alone. Their sample steps are in dsp/BiquadStep.h, included by the sources that
// run them, so that an edit of a step recompiles only those.

#include "dsp/JuceIncludes.h"
#include "dsp/ValueState.h"

#include <array>

namespace ModellingDSP::BrastokDSP
{
// Highest frequency (as a fraction of the rate) any designer here uses: requests above it are limited, so
// a design at a low host rate stays a valid filter instead of folding past Nyquist.
inline constexpr double maxDesignFrequencyRatio = 0.45;
// Lowest frequency (Hz) and Q the designers use; zero or negative values would divide by zero.
inline constexpr double minDesignFrequency = 0.01;
inline constexpr double minDesignQ = 0.001;

// Frequency (Hz) limited to minDesignFrequency .. 0.45 x rate.
double limitDesignFrequency (double frequency, double sampleRate) noexcept;

// Direct-form I biquad section in double: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, coefficients divided
// by a0. A new section is the identity.
struct BiquadSection
{
    bool operator== (const BiquadSection&) const = default;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double y1 = 0.0, y2 = 0.0, x1 = 0.0, x2 = 0.0;

    inline auto processSample (float sample) noexcept;

    // The same step with the sample in double, for owners that chain sections without rounding to float.
    inline auto process (double x) noexcept;

    void setCoefficients (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept;
    void reset() noexcept { y1 = y2 = x1 = x2 = 0.0; }
};

template <>
inline constexpr bool holdsOnlyValues<BiquadSection> = valuesOnly<double>;

// The second-order section of juce::dsp::IIR::Filter<double> (transposed direct form II, the same
// arithmetic), with its coefficients in place of the framework's reference-counted coefficient object.
// A new section is the framework's unity pass-through.
struct TransposedBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    inline auto processSample (double x) noexcept;

    // Coefficients as {b0, b1, b2, a0, a1, a2}, divided by a0 (a zero a0 gives zeros, as the framework).
    void setCoefficients (const std::array<double, 6>& c) noexcept;
    void reset() noexcept { s1 = s2 = 0.0; }
};

template <>
inline constexpr bool holdsOnlyValues<TransposedBiquad> = valuesOnly<double>;

// Trapezoidal state-variable section (types 9, 10, 11 of Filter).
struct StateVariableSection
{
    bool operator== (const StateVariableSection&) const = default;

    double sampleRate = 44100.0;
    double cutoff = 3.0; // stored at construction only; nothing updates it
    double Q = 0.7;
    double pi = (double) juce::MathConstants<float>::pi;
    double g = 0.0, k = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, m0 = 0.0, m1 = 0.0, m2 = 1.0;
    double ic1eq = 0.0, ic2eq = 0.0;

    // The low, high and band outputs of the same section.
    enum Mode { lowPass, highPass, bandPass };

    StateVariableSection() { design (lowPass, cutoff, Q, sampleRate); }

    // g = tan (pi f / fs) with the float value of pi, k = 1 / q; the state is kept.
    void design (Mode mode, double frequency, double q, double rate) noexcept;

    inline auto processSample (double x) noexcept;

    void reset() noexcept { ic1eq = ic2eq = 0.0; }
};

template <>
inline constexpr bool holdsOnlyValues<StateVariableSection> = valuesOnly<double>;

// Writes the cookbook coefficients (divided by a0) of the type into the section, leaving its state alone.
// Types: 0 low-pass, 1 high-pass, 2 band-pass (peak gain q), 3 band-pass (0 dB peak), 4 notch, 5 all-pass,
// 6 peak, 7 low shelf, 8 high shelf. Any other type writes the identity. Frequency in Hz (limited to
// 0.45 x rate), gain in dB.
void designBiquad (BiquadSection& section, int type, double frequency, double sampleRate, double q, double gainDb) noexcept;

// Biquad with prewarped bandwidth, matched peaking (Vicanek) and an optional gain-dependent Q. Plain record;
// owners set the proportional-Q fields directly and store the sample rate after a design.
struct MatchedBiquad : BiquadSection
{
    double frequency = 1000.0;
    double q = 0.7;
    int type = 0;
    double gain = 0.0; // dB
    double sampleRate = 44100.0;
    double qScale = 1.0;
    double gainForFullQ = 12.0; // dB
    double qMaximum = 0.7;
    double qCentre = 0.6;
    double qMinimum = 0.5;
    bool proportional = false;

    // The proportional-Q range: start, end and skew (the mapping p^(1 / skew)).
    struct QRange
    {
        double start = 0.0, end = 1.0, skew = 1.0;
    } qRange;

    // alpha, a0, a1, a2, b0, b1, b2 (unnormalised), then the six intermediates of the matched peaking design.
    std::array<double, 13> scratch { 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };

    // The Q the last design used (after the proportional mapping).
    double designedQ = 0.7;
};

// Designs the record for the type (0 to 8 as designBiquad; 6 is the matched peaking design); other types
// leave its coefficients as they were. Frequency in Hz (limited to 0.45 x rate), gain in dB.
void designMatchedBiquad (MatchedBiquad& record, int type, double frequency, double sampleRate, double q, double gainDb) noexcept;
} // namespace ModellingDSP::BrastokDSP
