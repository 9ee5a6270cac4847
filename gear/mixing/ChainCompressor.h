#pragma once

#include "dsp/CompressorChain.h"
#include "gear/mixing/MixingUnit.h"

namespace Mixing
{
// The "vu" needle of the mixing compressors for the chain's gain-reduction reading (1 - linear gain):
// 0.7 with no reduction, falling along a 5/3-power curve of the reduction in dB to 0.1 at 20 dB or more.
float compressorNeedle (float reduction) noexcept;

// The dry/wet blend behind a unit's oversampler: the dry input is delayed by the oversampler's latency, so
// a "mix" below 100 blends two aligned signals (no comb filter) and "mix" 0 plays what the power-off path
// plays. Linear rule; the two volumes glide over 0.05 s.
//
// [audio thread] pushDry with the block's input before any processing, then mixWet with the processed
// block of the same length, at most the prepared maximum (the owner splits longer host blocks). Channels
// beyond the prepared count pass wet only.
class AlignedDryWet
{
public:
    AlignedDryWet();

    // [prepare thread] Sizes the dry store and its delay for the prepared block size; the volumes land on their targets.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Wet proportion 0..1 (clamped); the volumes glide to it.
    void setWetProportion (float proportion) noexcept;
    // `latency`: the wet path's delay in host samples, up to LinearPhaseOversampler::maxDelaySamples.
    void pushDry (const juce::dsp::AudioBlock<float>& block, float latency) noexcept;
    void mixWet (const juce::dsp::AudioBlock<float>& block) noexcept;

    float getWetProportion() const noexcept { return wetProportion; }
    float getWetLatency() const noexcept { return wetLatency; }

private:
    juce::dsp::AudioBlock<float> preparedChannels (const juce::dsp::AudioBlock<float>& block) const noexcept;

    juce::dsp::DryWetMixer<float> mixer;
    float wetProportion = 1.0f;
    float wetLatency = 0.0f;
    size_t numChannels = 0;
};

// A mixing unit around the compressor chain (Trekmar, Spura, Savper, Trusdar): the frame's block flow and
// the needle meter read from the chain (no level meters run).
class ChainCompressor : public MixingUnit
{
public:
    bool hasMeter() override { return true; }
    // [message thread] compressorNeedle of the chain's reading; 0 while power is off.
    float getMeterValue() override;

    const ModellingDSP::BrastokDSP::CompressorChain& getChain() const noexcept { return chain; }

protected:
    // `unitData` must outlive the unit; its hasMeter stays false (the needle does not use level meters).
    explicit ChainCompressor (const MixingUnitData& unitData);

    // The oversampler's delay in host samples (0 before the first prepare).
    float wetLatency() const noexcept;

    ModellingDSP::BrastokDSP::CompressorChain chain;
};
} // namespace Mixing
