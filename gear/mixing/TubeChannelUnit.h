#pragma once

#include "dsp/FilterBank.h"
#include "dsp/TubeChannel.h"
#include "gear/mixing/MixingUnit.h"

#include <span>

namespace Mixing
{
// A mixing unit around the console tube channel, run at the oversampled rate. The channel is prepared at
// 44100 Hz on construction and voiced by name with the unit's fixed list; "gain" g (0..32) drives it by
// 0.75 g dB (0..24 dB, 0.02 s ramp). The one-lamp meter compares the output peak with the input peak
// (outputOverInputMeter): the output meter sits after the tube channel and before "trim".
class TubeChannelUnit : public MixingUnit
{
public:
    const ModellingDSP::BrastokDSP::TubeChannel& getTubeChannel() const noexcept { return tubeChannel; }

    // The tube channel's drive in dB for "gain" g.
    static float driveDbFor (float gain) noexcept { return gain * 0.75f; }

protected:
    // `unitData` and `voicing` must outlive the unit (constant data).
    TubeChannelUnit (const MixingUnitData& unitData, std::span<const NamedSetting> voicing);

    void prepareOversampled (const juce::dsp::ProcessSpec& spec) override;
    void processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept override;
    // "gain"; other ids change nothing here.
    void unitParameterChanged (const juce::String& id, float value) override;
    float meterValue (float inputLevel, float outputLevel) const override;

    ModellingDSP::BrastokDSP::TubeChannel tubeChannel;
};

struct TubePreampData
{
    MixingUnitData unit;
    std::span<const float> filters;        // the host-rate voicing: FilterBank bands, five numbers each
    std::span<const NamedSetting> voicing; // the tube channel's settings by name, in order
};

// A console preamp channel: a fixed filter voicing at the host rate, then the voiced tube channel; "gain"
// drives the tube, "trim" sets the output level.
class TubePreamp : public TubeChannelUnit
{
public:
    const ModellingDSP::BrastokDSP::FilterBank& getVoicingFilters() const noexcept { return voicingFilters; }

protected:
    // `preampData` must outlive the unit (constant data).
    explicit TubePreamp (const TubePreampData& preampData);

    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;

private:
    ModellingDSP::BrastokDSP::FilterBank voicingFilters;
};
} // namespace Mixing
