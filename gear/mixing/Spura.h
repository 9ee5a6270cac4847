#pragma once

#include "dsp/FilterBank.h"
#include "dsp/TubeChannel.h"
#include "gear/mixing/ChainCompressor.h"

// The Spura levelling compressor: "peakreduction" lowers the threshold, "gain" sets the make-up level,
// "limit" steepens the ratio and narrows the knee, "mix" blends against the dry input. The chain is voiced
// for slow levelling (RMS detector, a second 1 s / 2 s envelope blended in, release following the gain,
// feedback into the detector); its equalisers are flat.
//
//   oversampled:  chain -> two gentle shelves -> x66 -> make-up gain (0.02 s ramp) -> tube channel
//   host rate:    blend with the dry copy, delayed by the oversampler's latency
class SpuraProcessor : public Mixing::ChainCompressor
{
public:
    SpuraProcessor();

    // Threshold in dB of "peakreduction" (0..100): -50 x p^0.55152 for p = value / 100.
    float thresholdFor (float peakReduction) const noexcept;
    // Linear make-up level of "gain" (0..100): -30.34 dB at 30, 0 dB at 100, silence at 0.
    float makeUpFor (float gain) const noexcept;

    const ModellingDSP::BrastokDSP::LinearRamp& getMakeUpGain() const noexcept { return makeUpGain; }
    const ModellingDSP::BrastokDSP::TubeChannel& getTubeChannel() const noexcept { return tubeChannel; }
    const Mixing::AlignedDryWet& getDryWet() const noexcept { return dryWet; }

protected:
    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void prepareOversampled (const juce::dsp::ProcessSpec& spec) override;
    void processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void processAfterOversampler (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;

private:
    juce::NormalisableRange<float> gainRange { 0.0f, 100.0f };
    juce::NormalisableRange<float> peakReductionRange { 0.0f, 100.0f };
    Mixing::AlignedDryWet dryWet;
    ModellingDSP::BrastokDSP::FilterBank shelves;
    ModellingDSP::BrastokDSP::LinearRamp makeUpGain; // linear, 0.02 s
    ModellingDSP::BrastokDSP::TubeChannel tubeChannel;
};
