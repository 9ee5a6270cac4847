/*
 * Connects a unit's constant strip data to the MixingUnit hooks: the filter bank runs at the host
 * rate, then the shapers at the oversampled rate. Only "gain" is handled here, through driveFor.
 */
#include "gear/mixing/ShaperStrip.h"

namespace Mixing
{
// The filter size is the count of floats, not of bands: four bands are passed as 20.
ShaperStrip::ShaperStrip (const ShaperStripData& stripData)
    : MixingUnit (stripData.unit),
      strip (stripData),
      filterBank (stripData.filters.data(), (int) stripData.filters.size())
{
    for (const auto& setting : strip.voicing)
        shapers.setParameter (setting.name, setting.value);
}

float ShaperStrip::driveFor (float gain) const noexcept
{
    // At a driveScale of 1, gain 0 gives 0 dB (factor 1), 10 gives 15 dB (about 5.62) and 32 gives
    // 48 dB (about 251).
    const double dB = (double) (gain + gain) * 0.75 * strip.driveScale;
    return (float) ModellingDSP::BrastokDSP::dbToGain (dB);
}

void ShaperStrip::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    filterBank.reset();
    filterBank.prepare ((float) spec.sampleRate);
}

void ShaperStrip::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    filterBank.process (block);
}

void ShaperStrip::prepareOversampled (const juce::dsp::ProcessSpec& spec)
{
    shapers.prepare (spec.sampleRate);
}

void ShaperStrip::processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept
{
    shapers.process (block);
}

void ShaperStrip::unitParameterChanged (const juce::String& id, float value)
{
    if (id == "gain")
        shapers.setParameter (ModellingDSP::BrastokDSP::DynamicsShaper::Setting::altGain, driveFor (value));
}

float ShaperStrip::meterValue (float inputLevel, float outputLevel) const
{
    return outputOverInputMeter (inputLevel, outputLevel);
}
} // namespace Mixing
