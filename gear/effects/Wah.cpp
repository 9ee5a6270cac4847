/*
 * Runs a resonant band-pass filter whose centre follows a pedal position, and lets two pedals
 * differ in what they make of the band. The shared base takes position and level; its sweep loop
 * glides the position, retunes the filter and hands each dry sample with its band to a voice
 * function. One pedal outputs the band alone, the other clips it and adds back the rest of the
 * signal. prepare must run first, because it sets up the filter's channel states, the glide time
 * and the first cutoff.
 */
#include "gear/effects/Wah.h"

#include "dsp/LinearRampStep.h"
#include "gear/effects/EffectPedalLayouts.h"

#include <cmath>

namespace Effects
{
namespace
{
    constexpr GearTexts::ParameterRow wahParameters[] = {
        { "wah", 0.0f, 10.0f, 10.0f, false, GearTexts::commonLabel },
        GearTexts::knobRow ("range"),
        GearTexts::knobRow ("level"),
        powerParameter,
    };

    constexpr GearTexts::ParameterRow vrurniParameters[] = {
        { "wah", 0.0f, 10.0f, 10.0f, false, GearTexts::commonLabel },
        GearTexts::knobRow ("gain"),
        GearTexts::knobRow ("level"),
        powerParameter,
    };

    constexpr GearModel wah { "Wah", "Wah", "", true, wahParameters, &EffectPedalLayouts::texts };
    constexpr GearModel vrurni { "Vrurni", "Wah", "VRURNI", true, vrurniParameters, &EffectPedalLayouts::texts };

    constexpr float resonance = 3.3f;
    // The filter's band output peaks at a gain equal to its resonance, so bandGain must stay the
    // inverse for the clipping voice to get a peak gain of 1.
    static_assert (VrurniProcessor::bandGain == 1.0f / resonance);
    constexpr StartValue wahStartValues[] = { { "wah", 0.5f } };
} // namespace

WahPedal::WahPedal (const GearModel& unitModel)
    : EffectUnit (unitModel)
{
    filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    filter.setResonance (resonance);
}

// Range 0 sweeps 200 to 2000 Hz and range 1 only 400 to 800 Hz. With r = 0 the middle lies 400 /
// 1800 of the way up, which makes the skew about 0.461; 0.5 to the power 1 / 0.461 gives that
// fraction back.
float WahPedal::sweepFrequency (float p, float r) noexcept
{
    // The clamp keeps start below 600 Hz and end above it, so the logarithm for the skew gets a
    // fraction between 0 and 1.
    r = juce::jlimit (0.0f, 1.0f, r);
    const float start = 200.0f + 200.0f * r, end = 2000.0f - 1200.0f * r;
    // The skew that puts the middle of the pedal at 600 Hz.
    const float skew = -std::log (2.0f) / std::log ((600.0f - start) / (end - start));
    p = juce::jlimit (0.0f, 1.0f, p);
    // The logarithm of 0 is not finite, so p = 0 yields start directly.
    return start + (end - start) * (p > 0.0f ? std::exp (std::log (p) / skew) : 0.0f);
}

void WahPedal::prepare (juce::dsp::ProcessSpec spec)
{
    level.prepare (spec.sampleRate);
    filter.prepare (spec);
    position.reset (spec.sampleRate, 0.02);
    filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    filter.setResonance (resonance);
    // sweep retunes only on a change, so a pedal at rest needs its cutoff set here, once the
    // filter knows the rate.
    filter.setCutoffFrequency (sweepFrequency (position.getCurrent(), rangeValue));
    numChannels = spec.numChannels;
}

template <typename Voice>
void WahPedal::sweep (const Context& context, Voice&& voice) noexcept
{
    const auto& block = context.getOutputBlock();
    // Bounded by the block, by the channels the filter was prepared for and by the two pointers
    // below.
    const auto channels = std::min<size_t> ({ block.getNumChannels(), numChannels, 2 });
    if (channels == 0)
        return;

    float* left = block.getChannelPointer (0);
    float* right = channels > 1 ? block.getChannelPointer (1) : nullptr;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // Retuned only while the pedal glides (its last step included) or after the range moved.
        const float before = position.getCurrent();
        // Advanced once per sample, not per channel, so both sides share one cutoff.
        const float p = position.next();
        if (p != before || rangeValue != previousRangeValue)
        {
            filter.setCutoffFrequency (sweepFrequency (p, rangeValue));
            previousRangeValue = rangeValue;
        }

        left[i] = voice (left[i], filter.processSample (0, left[i]));
        if (right != nullptr)
            right[i] = voice (right[i], filter.processSample (1, right[i]));
    }

    // Comes after the voice, so "level" does not change how hard the voice clips.
    level.process (block);
}

// Returns true when it used the id, so that a pedal tries its own knob only on false.
bool WahPedal::applyPedalParameter (const juce::String& id, float value) noexcept
{
    if (id == "wah")
        position.setTarget (knobPosition (value));
    else if (id == "level")
        level.setTarget (levelGain (value));
    else
        return false;
    return true;
}

void WahPedal::setRange (float r) noexcept
{
    previousRangeValue = rangeValue;
    rangeValue = r;
}

// Wah.

WahProcessor::WahProcessor()
    : WahPedal (wah)
{
    applyStartValues (wahStartValues);
}

void WahProcessor::processChain (const Context& context) noexcept
{
    sweep (context, [] (float, float band) noexcept { return band; });
}

void WahProcessor::applyParameter (const juce::String& id, float value)
{
    if (! applyPedalParameter (id, value) && id == "range")
        setRange (knobPosition (value));
}

// Vrurni.

VrurniProcessor::VrurniProcessor()
    : WahPedal (vrurni)
{
    applyStartValues (wahStartValues);
}

void VrurniProcessor::processChain (const Context& context) noexcept
{
    sweep (context, [this] (float x, float resonant) noexcept
    {
        // At the centre frequency y settles to x, so x - y cancels there and the clipped band
        // takes its place.
        const float y = bandGain * resonant;
        return (x - y + std::tanh (k * y)) * outputScale;
    });
}

void VrurniProcessor::applyParameter (const juce::String& id, float value)
{
    if (applyPedalParameter (id, value) || id != "gain")
        return;

    drive = value * value;
    k = 10.0f * drive;
    // tanh (k) is what a band sample of 1 becomes. At "gain" 0 the clipped band vanishes and the
    // scale is 1; as k grows the scale nears 0.5.
    outputScale = 1.0f / (1.0f + std::tanh (k));
}
} // namespace Effects
