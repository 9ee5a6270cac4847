#pragma once

#include "dsp/BlockRamps.h"

namespace Effects
{
// A gain that glides linearly to each new target over a fixed time (the framework's linear gain ramp, with
// JUCE 7.0.12's equality test: a target equal to the present one within float tolerance changes nothing).
// It starts at 1; before prepare a new target applies at once.
class RampedGain
{
public:
    explicit RampedGain (double seconds) : rampSeconds (seconds) { ramp.setCurrentAndTarget (1.0f); }

    // Ramp length floor (seconds x rate) samples; a running glide ends at its target.
    void prepare (double sampleRate) noexcept { ramp.reset (sampleRate, rampSeconds); }
    void setTarget (float gain) noexcept { ramp.setTarget (gain); }
    // [audio thread] Every channel of the block, one gain value per sample.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept { ModellingDSP::BrastokDSP::applyRamp (ramp, block); }

    float getTarget() const noexcept { return ramp.getTarget(); }
    float getCurrent() const noexcept { return ramp.getCurrent(); }
    int getRampLength() const noexcept { return ramp.getStepsPerRamp(); }

private:
    double rampSeconds;
    ModellingDSP::BrastokDSP::LinearRamp ramp;
};
} // namespace Effects
