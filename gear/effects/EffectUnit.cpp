/*
 * Routes sound and parameter changes by the foot switch: knob values reach applyParameter even
 * while the switch is off, so a pedal switched back on already has its current settings.
 */
#include "gear/effects/EffectUnit.h"

namespace Effects
{
void EffectUnit::process (const Context& context) noexcept
{
    if (power)
        processChain (context);
    else
        whileOff (context.getOutputBlock().getNumSamples());
}

void EffectUnit::parameterChanged (const juce::String& id, float value)
{
    if (setPowerFrom (id, value))
        powerSwitched (power);
    else
        applyParameter (id, value);
}

void EffectUnit::applyStartValues (std::span<const StartValue> values)
{
    for (const auto& start : values)
        parameterChanged (start.id, start.value);
}
} // namespace Effects
