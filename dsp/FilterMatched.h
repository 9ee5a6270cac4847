#pragma once

#include "dsp/BiquadSections.h"
#include "dsp/SingleSampleProcess.h"

namespace ModellingDSP::BrastokDSP
{
// FilterMatched's parameters (its setParameter and getParameter take only these names).
enum class FilterMatchedParam : int
{
    frequency = 0, q = 1, type = 2, gain = 3
};

// One biquad designed by designMatchedBiquad (6 matched peaking, 7 low shelf, 8 high shelf among its types),
// run in direct form I in double. Parameters: 0 frequency (Hz), 1 Q, 2 type (truncated), 3 gain (dB);
// every change redesigns at once, in place. A new block is a 20 kHz low-pass, Q 0.7, designed for 44100 Hz;
// the designer's proportional Q stays off.
class FilterMatched : public NamedParameters<FilterMatchedParam>
{
public:
    FilterMatched();

    // Redesigns at the new rate; the histories are kept.
    void prepare (float sampleRate) override;
    inline float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    const MatchedBiquad& getRecord() const noexcept { return record; }

private:
    friend class ProportionalQMatchedCompat;
    void redesign() noexcept;

    MatchedBiquad record;
};

// ProportionalQMatchedCompat's parameters (its setParameter and getParameter take only these names).
enum class ProportionalQMatchedParam : int
{
    frequency = 0, gain = 1, fixedQ = 2
};

// A matched peaking band whose Q is 0.7, or, with the fixed-Q flag cleared, follows its gain: 0.7 |gain| / 12
// held between 0.11 and 0.7. Parameters: 0 frequency (Hz), 1 gain (dB), 2 fixed Q (on at exactly 1); other
// indices are ignored. Every change redesigns at once, in place.
class ProportionalQMatchedCompat : public NamedParameters<ProportionalQMatchedParam>
{
public:
    ProportionalQMatchedCompat();

    void prepare (float sampleRate) override { filter.prepare (sampleRate); }
    inline float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    // 0 frequency, 1 gain, 2 the fixed-Q flag (1 or 0).
    float getNumberedParameter (int index) const override;

    // The Q the band is designed with.
    double getQ() const noexcept { return filter.getRecord().q; }
    const FilterMatched& getFilter() const noexcept { return filter; }

private:
    void applyGain() noexcept;

    float gain = 0.0f;
    bool fixedQ = true;
    FilterMatched filter;
};
} // namespace ModellingDSP::BrastokDSP
