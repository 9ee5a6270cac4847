/*
 * Runs ten peaking bands in series and then a ramped output level, in place. The tables
 * bandFrequencies and bandFaders are read by the same index: the constructor fixes each band's
 * frequency from the first, and applyParameter finds the bands a fader drives through the second.
 * The fader "31" is taken out before that search, because it sets the output level and not a band.
 */
#include "gear/effects/Drenmar.h"

#include "gear/effects/EffectPedalLayouts.h"

#include <cmath>

using ProportionalQParam = ModellingDSP::BrastokDSP::ProportionalQParam;

namespace Effects
{
namespace
{
    constexpr GearTexts::ParameterRow drenmarFader (const char* id) { return { id, -10.0f, 10.0f, 0.0f, false, GearTexts::commonLabel }; }

    constexpr GearTexts::ParameterRow drenmarParameters[] = {
        drenmarFader ("31"), drenmarFader ("63"), drenmarFader ("125"), drenmarFader ("250"), drenmarFader ("500"),
        drenmarFader ("1k"), drenmarFader ("2k"), drenmarFader ("4k"), drenmarFader ("8k"), drenmarFader ("16k"),
        powerParameter, GearTexts::switchRow ("q", 1.0f),
    };

    constexpr GearModel drenmar { "Drenmar", "Drenmar", "", true, drenmarParameters, &EffectPedalLayouts::texts };

    // The fader that sets each band's gain; "63" also drives the 31 Hz band.
    constexpr const char* bandFaders[] = { "63", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k" };
} // namespace

PedalEQProcessor::PedalEQProcessor()
    : EffectUnit (drenmar)
{
    for (size_t i = 0; i < bands.size(); ++i)
        bands[i].setParameter (ProportionalQParam::frequency, bandFrequencies[i]);
}

void PedalEQProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    for (auto& band : bands)
        band.prepare ((float) spec.sampleRate);
    output.prepare (spec.sampleRate);
}

void PedalEQProcessor::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    for (auto& band : bands)
        band.process (block);
    output.process (block);
}

void PedalEQProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "31")
    {
        // Decibels to linear gain: 0 gives 1, +10 about 3.16 and -10 about 0.316. The ramp glides
        // there, while a band takes its new gain directly.
        output.setTarget (std::pow (10.0f, value / 20.0f));
        return;
    }

    // The search doesn't stop at the first match, because "63" stands at both index 0 and index 1.
    for (size_t i = 0; i < bands.size(); ++i)
        if (id == bandFaders[i])
            bands[i].setParameter (ProportionalQParam::gain, value);
}
} // namespace Effects
