#pragma once

#include "core/ModelledGearUnit.h"

#include <span>

namespace Effects
{
// A parameter value a unit's constructor hands to its own parameterChanged: the parameter manager's
// listeners hear only later changes, so this is how the unit's members start at its parameters' values.
// An id the unit does not have changes nothing.
struct StartValue
{
    const char* id;
    float value;
};

// A parameter of a single-sample block, by the block's own name for it (TubeParam, ChorusParam, ...), and
// its value.
template <typename Name>
struct BlockSetting
{
    Name parameter;
    float value;
};

// A knob law: the parameter's plain value (0..10 for knobs) to the target's value. Runs on the audio thread.
using Law = float (*) (float value);

// Laws many pedals share.
constexpr float plainValue (float v) { return v; }
constexpr float knobPosition (float v) { return v / 10.0f; }  // t, 0..1 over the knob
constexpr float levelGain (float v) { return v / 5.0f; }      // 2t: silence at 0, unity at 5, +6 dB at 10

// The foot switch every effect unit declares: on only at exactly 1.
inline constexpr GearTexts::ParameterRow powerParameter = GearTexts::switchRow ("power", 1.0f);

// Base of the pedals, rack effects and spring reverbs.
//
// The slot delivers parameter changes to parameterChanged on the audio thread before each block: "power"
// sets the foot switch (on only at exactly 1), every other id goes to the unit's applyParameter, where an
// id the unit does not use changes nothing. While the switch is off, process leaves the block exactly as it
// came; otherwise it runs the unit's chain in place (channel 0 of a mono block, channels 0 and 1 of a stereo
// one, each through its own per-channel state).
class EffectUnit : public ModelledGearUnit
{
public:
    using Context = juce::dsp::ProcessContextReplacing<float>;

    // [audio thread]
    void process (const Context& context) noexcept override;
    // [audio thread; direct from the unit's constructor]
    void parameterChanged (const juce::String& id, float value) final;

protected:
    explicit EffectUnit (const GearModel& unitModel) : ModelledGearUnit (unitModel) {}

    // [audio thread] The unit's chain over one block, with the switch on.
    virtual void processChain (const Context& context) noexcept = 0;
    // [audio thread; direct from the constructor] Any id but "power"; must not allocate.
    virtual void applyParameter (const juce::String& id, float value) = 0;
    // [audio thread] After every "power" change, with the switch's new state.
    virtual void powerSwitched (bool isOn) noexcept { juce::ignoreUnused (isOn); }
    // [audio thread] Each block that the switch leaves untouched: `numSamples` long.
    virtual void whileOff (size_t numSamples) noexcept { juce::ignoreUnused (numSamples); }

    // [constructor] The unit's last step: parameterChanged with each value in order.
    void applyStartValues (std::span<const StartValue> values);
};
} // namespace Effects
