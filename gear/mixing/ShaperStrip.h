#pragma once

#include "dsp/Compressors.h"
#include "dsp/FilterBank.h"
#include "gear/mixing/MixingUnit.h"

#include <span>

namespace Mixing
{
struct ShaperStripData
{
    MixingUnitData unit;
    std::span<const float> filters;        // the host-rate voicing: FilterBank bands, five numbers each
    std::span<const NamedSetting> voicing; // the shapers' settings by name, in order
    double driveScale = 1.0;               // "gain" g drives the shapers by (2 g x 0.75) x driveScale dB
};

// A channel strip on a pair of dynamics shapers: a fixed filter voicing at the host rate, then at the
// oversampled rate one shaper per channel (a mono block runs the first only), voiced for the unit. "gain"
// sets the shapers' drive, which multiplies the signal before their curves and is divided out after them,
// so it sets the amount of saturation, not the level (0.02 s ramp inside the shapers). The one-lamp meter
// compares the output peak with the input peak (outputOverInputMeter).
class ShaperStrip : public MixingUnit
{
public:
    const ModellingDSP::BrastokDSP::DynamicsShaper& getShapers() const noexcept { return shapers; }
    const ModellingDSP::BrastokDSP::FilterBank& getFilterBank() const noexcept { return filterBank; }

    // Linear drive of "gain" g (0..32); -100 dB or below is 0.
    float driveFor (float gain) const noexcept;

protected:
    // `stripData` must outlive the unit (constant data).
    explicit ShaperStrip (const ShaperStripData& stripData);

    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void prepareOversampled (const juce::dsp::ProcessSpec& spec) override;
    void processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;
    float meterValue (float inputLevel, float outputLevel) const override;

private:
    const ShaperStripData& strip;
    ModellingDSP::BrastokDSP::DynamicsShaper shapers;
    ModellingDSP::BrastokDSP::FilterBank filterBank;
};
} // namespace Mixing
