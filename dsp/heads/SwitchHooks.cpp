/*
 * Applies switch moves to a head, either by writing a constant through a pointer or by turning a
 * fixed biquad on and off. Each hook compares the id with its own and truncates the switch value
 * to an integer before acting. Two hooks are compared with inStepWith before one takes the other's
 * state.
 */
#include "dsp/heads/SwitchHooks.h"

#include "dsp/heads/HeadBiquadStep.h"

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
    // Truncation gives each position a span: 1.0 up to just below 2.0 reads as 1, and -0.5 reads
    // as 0.
    return (int) value;
}

void PreampModifier::parameterChanged (const juce::String& id, float switchValue)
{
    // A value other than the trigger leaves the member as it was, so one modifier alone cannot
    // undo its write.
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

float FilterProcessStatic::processSample (float x)
{
    return isEnabled ? filter.process (x) : x;
}

void FilterProcessStatic::processBlock (float* x, int n)
{
    if (! isEnabled)
        return;
    // The copy carries the delay values as well as the coefficients, so it must be stored back
    // after the loop or the next block would resume from old history.
    auto local = filter;
    for (int i = 0; i < n; ++i)
        x[i] = local.process (x[i]);
    filter = local;
}

void FilterProcessStatic::parameterChanged (const juce::String& id, float switchValue)
{
    if (id == parameterId)
        isEnabled = switchValueToInt (switchValue) == 1;
}

// The modifiers' only state is the head member they write, which the head compares itself.
bool PreampModifier::inStepWith (const SpecialProcess& other) const noexcept
{
    const auto* o = dynamic_cast<const PreampModifier*> (&other);
    // The targets are left out because each points at a member of its own head.
    return o != nullptr && sameSwitchAs (*o) && o->value == value && o->triggerValue == triggerValue;
}

bool TonestackModifier::inStepWith (const SpecialProcess& other) const noexcept
{
    const auto* o = dynamic_cast<const TonestackModifier*> (&other);
    return o != nullptr && sameSwitchAs (*o) && o->valueOff == valueOff && o->valueOn == valueOn;
}

bool FilterProcessStatic::inStepWith (const SpecialProcess& other) const noexcept
{
    const auto* o = dynamic_cast<const FilterProcessStatic*> (&other);
    // This compares the delay values too, by exact float equality, so a NaN in the state means not
    // in step.
    return o != nullptr && sameSwitchAs (*o) && o->filter == filter;
}

void FilterProcessStatic::takeStateOf (const SpecialProcess& other) noexcept
{
    // The id and isPost are not copied; they already match once inStepWith has returned true.
    if (const auto* o = dynamic_cast<const FilterProcessStatic*> (&other))
    {
        filter = o->filter;
        isEnabled = o->isEnabled;
    }
}
} // namespace ModellingDSP::BrastokDSP
