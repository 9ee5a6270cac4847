#pragma once

#include "dsp/CompressorsV2.h"
#include "dsp/FilterBank.h"
#include "dsp/LevelMeter.h"
#include "gear/mixing/MixingUnit.h"

// The de-esser: a stereo compressor keyed by a band ("hz", "q") of the channels' mean, so that both channels
// are turned down together on sibilant peaks; "key" plays the band itself. Then "level" (dB, 0.02 s ramp) and
// "mix" against the dry input (0.05 s glide). No oversampler, no latency; power off passes the block.
//
// The one-lamp meter compares the output after the compressor (before "level" and "mix") with the input.
class DeessProcessor : public Mixing::MixingUnit
{
public:
    DeessProcessor();

    bool hasMeter() override { return true; }
    // [message thread] 1 - sqrt (0.6 output / input), limited; 0 while power is off or the input is silent.
    float getMeterValue() override;

    const ModellingDSP::BrastokDSP::StereoSidechainCompressor& getCompressor() const noexcept { return compressor; }
    const ModellingDSP::BrastokDSP::StereoBiquad& getBand() const noexcept { return band; }
    bool isKeyListening() const noexcept { return keyListen; }

protected:
    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;

private:
    bool keyListen = false;
    ModellingDSP::BrastokDSP::StereoSidechainCompressor compressor;
    ModellingDSP::BrastokDSP::StereoBiquad band;  // type 3 band-pass, 0 dB peak
    ModellingDSP::BrastokDSP::LinearRamp level;   // linear
    juce::AudioBuffer<float> keyBuffer, dryBuffer;
    juce::dsp::DryWetMixer<float> dryWet;
    ModellingDSP::BrastokDSP::LevelMeter inputMeter, outputMeter;
};
