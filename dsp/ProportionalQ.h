#pragma once

#include "dsp/Filter.h"

namespace ModellingDSP::BrastokDSP
{
// ProportionalQ's parameters (its setParameter and getParameter take only these names).
enum class ProportionalQParam : int
{
    frequency = 0, gain = 1, fixedQ = 2
};

// A peaking band (Filter type 6) whose Q is 0.7, or, with the fixed-Q flag cleared, follows its gain:
// 0.7 |gain| / 12 held between 0.11 and 0.7 (narrower at larger boosts and cuts). Parameters: 0 frequency
// (Hz), 1 gain (dB), 2 fixed Q (on at exactly 1). Every change redesigns at once, without allocating.
// A new block is a flat band at 20 kHz, fixed Q, designed for 44100 Hz.
class ProportionalQ : public NamedParameters<ProportionalQParam>
{
public:
    ProportionalQ();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    // 0 frequency, 1 gain, 2 the fixed-Q flag (1 or 0).
    float getNumberedParameter (int index) const override;

    // The Q the band is designed with.
    float getQ() const noexcept { return band.getParameter (FilterParam::q); }
    static float proportionalQ (float gainDb) noexcept;

private:
    void applyGain (float gainDb) noexcept;

    float gain = 0.0f;
    bool fixedQ = true;
    Filter band;
};

// Its sample loop runs in ProportionalQ.cpp, where the filter's step inlines.
template <>
void StereoProcessor<ProportionalQ>::processChannels (float* left, float* right, size_t numSamples) noexcept;
} // namespace ModellingDSP::BrastokDSP
