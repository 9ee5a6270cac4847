#pragma once

#include "gear/mixing/ChainCompressor.h"

namespace Effects
{
// The rack compressors "BLK Comp" and "RED Comp": the mixing units' compressor chain inside the linear-phase
// oversampler ("dvoversampling", 0 to 3 stages), then the "level" gain in dB (0.2 s glide). The knobs
// "threshold", "ratio", "attack", "release", "hold" and "knee" reach the chain unchanged; the two units
// differ only in the chain's "model" (0 level domain, 1 gain domain), their names and their panels.
//
//   oversampled:  chain (linked detector, equalisers as the chain builds them)
//   host rate:    output gain
//
// Power off plays the input delayed by the reported latency (the frame's path). The "vu" needle reads the
// chain's gain reduction.
class RackCompressor : public Mixing::ChainCompressor
{
protected:
    // `unitData` must outlive the unit (constant data does); `model` is the chain's "model" setting.
    RackCompressor (const Mixing::MixingUnitData& unitData, float model);

    void prepareOversampled (const juce::dsp::ProcessSpec& spec) override;
    void processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;
};

class RackCompressorProcessor final : public RackCompressor
{
public:
    RackCompressorProcessor();
};

class RedRackCompressorProcessor final : public RackCompressor
{
public:
    RedRackCompressorProcessor();
};
} // namespace Effects
