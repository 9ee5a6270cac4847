#include "dsp/heads/SwitchHooks.h"

#include <cmath>
#include <limits>

namespace ModellingDSP::BrastokDSP
{
int switchValueToInt (float value) noexcept
{
    if (std::isnan (value))
        return 0;

    // 2^31 is exact in float; anything at or beyond it would overflow the conversion.
    constexpr float limit = 2147483648.0f;
    if (value >= limit)
        return std::numeric_limits<int>::max();
    if (value <= -limit)
        return std::numeric_limits<int>::min();
    return (int) value;
}

void PreampModifier::parameterChanged (const juce::String& id, float switchValue)
{
    if (target != nullptr && id == parameterId && switchValueToInt (switchValue) == triggerValue)
        *target = value;
}

void TonestackModifier::parameterChanged (const juce::String& id, float switchValue)
{
    if (target != nullptr && id == parameterId)
        *target = switchValueToInt (switchValue) == 1 ? valueOn : valueOff;
}

FilterProcessStatic::FilterProcessStatic (const juce::String& id, int type, float frequency, float q, float gainDb)
    : SpecialProcess (id)
{
    filter.type = type;
    filter.frequency = frequency;
    filter.q = q;
    filter.gainDb = gainDb;
}

void FilterProcessStatic::prepare (float sampleRate)
{
    filter.design (sampleRate);
}

void FilterProcessStatic::parameterChanged (const juce::String& id, float switchValue)
{
    if (id == parameterId)
        isEnabled = switchValueToInt (switchValue) == 1;
}
} // namespace ModellingDSP::BrastokDSP
