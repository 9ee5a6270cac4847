#pragma once

#include "dsp/Compressors.h"
#include "dsp/StereoProcessor.h"
#include "gear/mixing/ChainCompressor.h"

// The Savper compressor: "threshold" in dB, "compression" from 1:1 to beyond limiting, "output", and "mix" as
// the compressor's own wet proportion. The chain's input equaliser takes 3 dB off at 80 Hz and 8 dB off a
// 7.6 kHz shelf before the compressor and its output equaliser puts both back, so the compressor reacts
// mostly to the middle.
//
//   oversampled:  chain -> output gain (0.02 s ramp) -> dynamics-shaper pair (transient saturation)
//   host rate:    DC blocker pair
class SavperProcessor : public Mixing::ChainCompressor
{
public:
    SavperProcessor();

    // The chain's "ratio" for "compression" c (1..24): -(23 ((c - 1) / 23)^0.78351486 + 1). Negative: the
    // steeper slope at the top.
    static float chainRatioFor (float compression) noexcept;

    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::DCBlocker>& getDcBlockers() const noexcept { return dcBlockers; }
    const ModellingDSP::BrastokDSP::LinearRamp& getUnitOutputGain() const noexcept { return outputGain; }

protected:
    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void prepareOversampled (const juce::dsp::ProcessSpec& spec) override;
    void processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void processAfterOversampler (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;

private:
    ModellingDSP::BrastokDSP::LinearRamp outputGain; // linear, 0.02 s
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::DCBlocker> dcBlockers;
    ModellingDSP::BrastokDSP::DynamicsShaper shapers;
};
