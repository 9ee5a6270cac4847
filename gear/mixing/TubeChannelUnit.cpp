/*
 * Runs a tube channel inside the unit's oversampled stage and, for the preamp, a filter bank at
 * the host rate. The constructor sends the voicing once; afterwards only "gain" reaches the
 * channel, converted to dB. Each prepare call passes on the rate its own stage runs at, so the two
 * stages are set up separately.
 */
#include "gear/mixing/TubeChannelUnit.h"

namespace Mixing
{
using ModellingDSP::BrastokDSP::TubeChannel;

TubeChannelUnit::TubeChannelUnit (const MixingUnitData& unitData, std::span<const NamedSetting> voicing)
    : MixingUnit (unitData)
{
    // Preparation comes before the voicing, so the settings go to a channel that already has a
    // sample rate. They are sent in list order.
    tubeChannel.prepare ({ 44100.0, 512, 1 });

    for (const auto& setting : voicing)
        tubeChannel.setParameter (setting.name, setting.value);
}

void TubeChannelUnit::prepareOversampled (const juce::dsp::ProcessSpec& spec)
{
    tubeChannel.prepare (spec);
}

void TubeChannelUnit::processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept
{
    tubeChannel.process (block);
}

void TubeChannelUnit::unitParameterChanged (const juce::String& id, float value)
{
    if (id == "gain")
        tubeChannel.setParameter (TubeChannel::Setting::gain, driveDbFor (value));
}

float TubeChannelUnit::meterValue (float inputLevel, float outputLevel) const
{
    return outputOverInputMeter (inputLevel, outputLevel);
}

//==============================================================================
TubePreamp::TubePreamp (const TubePreampData& preampData)
    : TubeChannelUnit (preampData.unit, preampData.voicing),
      voicingFilters (preampData.filters.data(), (int) preampData.filters.size())
{
}

void TubePreamp::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    // Filter state from an earlier run is cleared before the new rate is set.
    voicingFilters.reset();
    voicingFilters.prepare ((float) spec.sampleRate);
}

void TubePreamp::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    voicingFilters.process (block);
}
} // namespace Mixing
