#pragma once

#include "dsp/LinearRamp.h"
#include "gear/effects/EffectUnit.h"
#include "gear/effects/RampedGain.h"

namespace Effects
{
// A resonant band-pass (the framework's state-variable filter, resonance 3.3) whose centre follows the
// pedal position along a skewed sweep: start 200 + 200 r Hz, end 2000 - 1200 r Hz with r = "range" / 10,
// and the middle of the pedal always at 600 Hz. The position glides over 20 ms and the filter is retuned at
// every sample of the glide; "level" is a 20 ms ramp to "level" / 5 after the filter.
//
// A new unit stands at position 0.05 (near the bottom of the sweep) although "wah" rests at 10, until the
// pedal moves; its level starts at unity, the gain of "level" 5.
class WahProcessor final : public EffectUnit
{
public:
    WahProcessor();

    // [host's prepare thread, or message thread for a unit being built]
    void prepare (juce::dsp::ProcessSpec spec) override;

    // The sweep's frequency (Hz) at a position 0..1 for a range value 0..1.
    static float sweepFrequency (float position, float rangeValue) noexcept;

    float getCentreFrequency() const noexcept { return filter.getCutoffFrequency(); }
    const ModellingDSP::BrastokDSP::LinearRamp& getPosition() const noexcept { return position; }
    const RampedGain& getLevel() const noexcept { return level; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    float rangeValue = 0.5f, previousRangeValue = 0.5f;
    RampedGain level { 0.02 };
    ModellingDSP::BrastokDSP::LinearRamp position;
    juce::dsp::StateVariableTPTFilter<float> filter;
    size_t numChannels = 0;
};
} // namespace Effects
