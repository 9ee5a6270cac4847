#include "gear/mixing/Vraksel.h"

#include <cmath>

namespace
{
using namespace Mixing;

constexpr GearTexts::ParameterRow vrakselParameters[] = {
    mixingRows::power,
    { "gain", 0.0f, 32.0f, 0.0f, false, mixingRows::label },
    { "trim", -24.0f, 24.0f, 0.0f, false, mixingRows::label },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
    mixingRows::dvoversampling,
};

constexpr MixingUnitData vraksel {
    .catalogueName = "Vraksel",
    .displayName = "Vraksel",
    .packName = "VRAKSEL",
    .parameters = vrakselParameters,
    .layoutGear = "VrakselProcessor",
    .outputParameter = "trim",
    .hasMeter = true,
    .menu = MixingMenu::oversampling,
    .largestStageCount = 3,
};

// Two state-variable high-passes (type 10) in series, the same on both channels: type, Hz, q, dB, on.
constexpr float subsonicFilters[] = {
    10.0f, 17.494f, 0.6584848f, 0.0f, 1.0f,
    10.0f, 3.249f, 0.4623361f, 0.0f, 1.0f,
};
} // namespace

VrakselProcessor::VrakselProcessor()
    : MixingUnit (vraksel),
      filterBank (subsonicFilters, (int) std::size (subsonicFilters))
{
    // Transient-triggered blend towards a strongly biased curve, with the blend fed back into the bias.
    shapers.setParameter ("attack", 10.93f);
    shapers.setParameter ("release", 1000.0f);
    shapers.setParameter ("gain", 0.6096f);
    shapers.setParameter ("bias", 3.4919f);
    shapers.setParameter ("mixShape", 1.0f);
    shapers.setParameter ("isTransient", 1.0f);
    shapers.setParameter ("isTransientMultiply", 1.0f);
    shapers.setParameter ("feedbackGain", -2.16f);
    shapers.setParameter ("feedbackBias", -0.69f);
    shapers.setParameter ("feedbackBiasEnabled", 1.0f);
}

float VrakselProcessor::driveFor (float gain) noexcept
{
    const double dB = ((double) gain + (double) gain) * 0.75 * 0.68;
    return (float) ModellingDSP::BrastokDSP::dbToGain (dB);
}

void VrakselProcessor::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    filterBank.prepare ((float) spec.sampleRate); // clears the filters' state
}

void VrakselProcessor::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    filterBank.process (block);
}

void VrakselProcessor::prepareOversampled (const juce::dsp::ProcessSpec& spec)
{
    shapers.prepare (spec.sampleRate);
}

void VrakselProcessor::processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept
{
    shapers.process (block);
}

void VrakselProcessor::unitParameterChanged (const juce::String& id, float value)
{
    if (id == "gain")
        shapers.setParameter (ModellingDSP::BrastokDSP::DynamicsShaper::Setting::altGain, driveFor (value));
}

float VrakselProcessor::meterValue (float inputLevel, float outputLevel) const
{
    if (! (inputLevel > 0.0f))
        return 0.0f;

    const float r = juce::jlimit (0.0f, 1.0f, 0.6f * outputLevel / inputLevel);
    return (float) (1.0 - std::sqrt ((double) r));
}
