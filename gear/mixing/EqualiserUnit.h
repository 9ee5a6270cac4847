#pragma once

#include "dsp/Compressors.h"
#include "gear/mixing/MixingUnit.h"

#include <array>
#include <span>

namespace Mixing
{
// The shaper voicing the Kadun and Livrix units share.
inline constexpr NamedSetting channelShaperVoicing[] = {
    { "attack", 90.38f },   { "release", 24.4f },     { "gain", 0.3122f },
    { "bias", 0.1959f },    { "mixShape", 1.0f },     { "isTransient", 0.0f },
    { "isTransientMultiply", 0.0f }, { "feedbackGain", 0.11f }, { "feedbackBias", 0.65f },
    { "feedbackBiasEnabled", 1.0f },
};

// The frame of the mixing equalisers: one Equaliser per channel at the host rate (channels 0 and 1; a mono
// block runs the first only, further channels are left alone), then a pair of dynamics shapers inside the
// oversampler, voiced by name at construction. Equaliser: processSample (float) and prepare (float rate),
// copyable, allocation-free.
template <typename Equaliser>
class EqualiserUnit : public MixingUnit
{
public:
    const Equaliser& getEqualiser (int channel) const noexcept { return equalisers[channel == 0 ? 0 : 1]; }
    const ModellingDSP::BrastokDSP::DynamicsShaper& getShapers() const noexcept { return shapers; }

protected:
    // `unitData` must outlive the unit (constant data).
    EqualiserUnit (const MixingUnitData& unitData, std::span<const NamedSetting> voicing);

    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void prepareOversampled (const juce::dsp::ProcessSpec& spec) override;
    void processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept override;

    std::array<Equaliser, 2> equalisers;
    ModellingDSP::BrastokDSP::DynamicsShaper shapers;
};
} // namespace Mixing
