#include "gear/effects/Wah.h"

#include <cmath>

namespace Effects
{
namespace
{
    constexpr GearTexts::ParameterRow parameters[] = {
        { "wah", 0.0f, 10.0f, 10.0f, false, GearTexts::commonLabel },
        GearTexts::knobRow ("range"),
        GearTexts::knobRow ("level"),
        powerParameter,
    };

    constexpr GearModel wah { "Wah", "Wah", "", true, parameters, "WahProcessor" };

    constexpr float resonance = 3.3f;
    constexpr StartValue startValues[] = { { "wah", 0.5f } };
} // namespace

WahProcessor::WahProcessor()
    : EffectUnit (wah)
{
    filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    filter.setResonance (resonance);
    applyStartValues (startValues);
}

float WahProcessor::sweepFrequency (float p, float r) noexcept
{
    r = juce::jlimit (0.0f, 1.0f, r);
    const float start = 200.0f + 200.0f * r, end = 2000.0f - 1200.0f * r;
    // The skew that puts the middle of the pedal at 600 Hz.
    const float skew = -std::log (2.0f) / std::log ((600.0f - start) / (end - start));
    p = juce::jlimit (0.0f, 1.0f, p);
    return start + (end - start) * (p > 0.0f ? std::exp (std::log (p) / skew) : 0.0f);
}

void WahProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    level.prepare (spec.sampleRate);
    filter.prepare (spec);
    position.reset (spec.sampleRate, 0.02);
    filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    filter.setResonance (resonance);
    filter.setCutoffFrequency (sweepFrequency (position.getCurrent(), rangeValue));
    numChannels = spec.numChannels;
}

void WahProcessor::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const auto channels = std::min<size_t> ({ block.getNumChannels(), numChannels, 2 });
    if (channels == 0)
        return;

    float* left = block.getChannelPointer (0);
    float* right = channels > 1 ? block.getChannelPointer (1) : nullptr;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // Retuned only while the pedal glides or after "range" moved.
        const float before = position.getCurrent();
        const float p = position.next();
        if (p != before || rangeValue != previousRangeValue)
        {
            filter.setCutoffFrequency (sweepFrequency (p, rangeValue));
            previousRangeValue = rangeValue;
        }

        left[i] = filter.processSample (0, left[i]);
        if (right != nullptr)
            right[i] = filter.processSample (1, right[i]);
    }

    level.process (block);
}

void WahProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "wah")
        position.setTarget (knobPosition (value));
    else if (id == "range")
    {
        previousRangeValue = rangeValue;
        rangeValue = knobPosition (value);
    }
    else if (id == "level")
        level.setTarget (levelGain (value));
}
} // namespace Effects
