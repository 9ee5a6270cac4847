#pragma once

#include "dsp/Compressors.h"
#include "dsp/FilterBank.h"
#include "gear/mixing/MixingUnit.h"

// The Vraksel channel strip: two fixed high-pass filters at the host rate take out sub-sonic content, a pair
// of dynamics shapers saturates at the oversampled rate ("gain" drives them and divides the drive back
// out, so it sets the amount of saturation, not the level), "trim" sets the output level, and a one-lamp
// meter shows how hard the strip works.
class VrakselProcessor : public Mixing::MixingUnit
{
public:
    VrakselProcessor();

    const ModellingDSP::BrastokDSP::DynamicsShaper& getShapers() const noexcept { return shapers; }

    // Linear drive of "gain" g (0..32): 1.02 g dB.
    static float driveFor (float gain) noexcept;

protected:
    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void prepareOversampled (const juce::dsp::ProcessSpec& spec) override;
    void processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;
    // 1 - sqrt (0.6 output / input), limited to 0..1; 0 for a silent input.
    float meterValue (float inputLevel, float outputLevel) const override;

private:
    ModellingDSP::BrastokDSP::DynamicsShaper shapers;
    ModellingDSP::BrastokDSP::FilterBank filterBank;
};
