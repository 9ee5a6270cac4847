#pragma once

#include "dsp/FilterBank.h"
#include "gear/mixing/LevelAndMix.h"
#include "gear/mixing/MixingUnit.h"

// The channel filter: a second-order high-pass and a second-order low-pass (cookbook designs, double
// precision, one section per channel), each switchable, then "level" on the filtered signal and "mix"
// against the input. A filter switched off keeps its state and resumes from it. No oversampler, meter or
// menu: power off passes the block unchanged.
class HPLPProcessor : public Mixing::MixingUnit
{
public:
    HPLPProcessor();

    const ModellingDSP::BrastokDSP::StereoBiquad& getHighPass() const noexcept { return highPass; }
    const ModellingDSP::BrastokDSP::StereoBiquad& getLowPass() const noexcept { return lowPass; }
    bool isHighPassOn() const noexcept { return highPassOn; }
    bool isLowPassOn() const noexcept { return lowPassOn; }

protected:
    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;

private:
    bool highPassOn = true, lowPassOn = true;
    ModellingDSP::BrastokDSP::StereoBiquad highPass, lowPass;
    Mixing::LevelAndMix levelAndMix;
};
