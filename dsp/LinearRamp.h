#pragma once

#include "dsp/ValueState.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
// The float comparison of JUCE 7.0.12's approximatelyEqual (the behaviour these ramps are tuned to; Debian's
// 7.0.5 compares differently): equal when the difference is at most the smallest normal float, or at most
// the float epsilon times the larger magnitude.
bool approximatelyEqualFloat (float a, float b) noexcept;

// A linear ramp with the behaviour of juce::SmoothedValue<float, Linear> in JUCE 7.0.12, written out so that
// the equality test and the step rule do not depend on the installed JUCE version. Plain fields, no allocation.
class LinearRamp
{
public:
    bool operator== (const LinearRamp&) const = default;

    // Sets the ramp length in steps; the current value jumps to the target and no ramp runs.
    void reset (int numSteps) noexcept
    {
        stepsPerRamp = numSteps;
        setCurrentAndTarget (target);
    }

    // Ramp length floor(rampSeconds x sampleRate), as SmoothedValue::reset (double, double).
    void reset (double sampleRate, double rampSeconds) noexcept
    {
        reset ((int) std::floor (rampSeconds * sampleRate));
    }

    void setCurrentAndTarget (float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    // Starts a ramp to the value; nothing happens when it approximately equals the current target, and the
    // value is taken at once when the ramp length is below one step.
    void setTarget (float value) noexcept;

    // Advances one step and returns the new current value; the last step lands exactly on the target.
    // Defined in dsp/LinearRampStep.h, which the sources that run it per sample include.
    inline auto next() noexcept;

    bool isRamping() const noexcept { return countdown > 0; }
    float getCurrent() const noexcept { return current; }
    float getTarget() const noexcept { return target; }
    int getRemainingSteps() const noexcept { return countdown; }
    int getStepsPerRamp() const noexcept { return stepsPerRamp; }
    float getStep() const noexcept { return step; }

private:
    float current = 0.0f, target = 0.0f;
    int countdown = 0;
    float step = 0.0f;
    int stepsPerRamp = 0;
};

template <>
inline constexpr bool holdsOnlyValues<LinearRamp> = valuesOnly<float, int>;
} // namespace ModellingDSP::BrastokDSP
