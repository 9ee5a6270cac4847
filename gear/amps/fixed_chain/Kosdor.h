#pragma once

#include "core/ModelledGearUnit.h"
#include "dsp/FilterBank.h"
#include "dsp/FixedIRConvolver.h"
#include "dsp/PowerAmp.h"
#include "dsp/ToneStack.h"
#include "dsp/Tube.h"

namespace FixedChain
{
// Kosdor's one channel: its blocks, knob state and knob mapping, and the chain it runs with the whole middle
// (five tube stages, tone stack, master gains, power amp, presence shelf) at the oversampled rate between IR A
// and IR B. The oversampling host re-prepares the middle at a factor switch on the audio thread; that only
// redesigns coefficients and clears state, since everything was sized in prepare for factor 16.
class KosdorChannel : public ModellingDSP::BrastokDSP::OversamplingHost
{
public:
    static constexpr int stagesBuilt = 8;
    static constexpr int stagesRun = 5;

    KosdorChannel();

    // [audio thread; direct from the constructor] Knob values 0..10: "gain", "bass", "mid", "treble",
    // "presence", "master"; anything else does nothing.
    void parameterChanged (const juce::String& id, float value);

    // [host's prepare thread] The convolver at the host rate, then the oversampling host and the middle.
    void prepareChain (const juce::dsp::ProcessSpec& spec);

    // [audio thread] The whole chain in place.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    float getInputGain() const noexcept { return inputGain; }
    float getMasterGain() const noexcept { return masterGain; }
    float getMasterCompensation() const noexcept { return masterCompensation; }
    const ModellingDSP::BrastokDSP::FilterBank& getPresence() const noexcept { return presence; }
    const ModellingDSP::BrastokDSP::PlainTubeCascade& getTubes() const noexcept { return tubes; }
    ModellingDSP::BrastokDSP::PlainTubeCascade& getTubes() noexcept { return tubes; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack>& getToneStack() const noexcept { return toneStack; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmp>& getPowerAmp() const noexcept { return powerAmp; }
    const ModellingDSP::BrastokDSP::FixedIRConvolver& getConvolver() const noexcept { return convolver; }

private:
    void prepareMiddle() noexcept;
    void processMiddle (const juce::dsp::AudioBlock<float>& inner) noexcept;

    const juce::NormalisableRange<float> gainTaper;
    float inputGain = 0.0f;
    ModellingDSP::BrastokDSP::FilterBank presence;
    const juce::NormalisableRange<float> masterTaper;  // dB
    float masterGain = 1.0f;
    float masterCompensation = 1.0f;
    ModellingDSP::BrastokDSP::PlainTubeCascade tubes { stagesBuilt };
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmp> powerAmp;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack> toneStack;
    ModellingDSP::BrastokDSP::FixedIRConvolver convolver;
};

// "Kosdor1959": one channel, no selector; "power" bypasses.
class KosdorProcessor final : public ModelledGearUnit
{
public:
    KosdorProcessor();
    ~KosdorProcessor() override;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    void setOversampling (int choice) override { channel.setFactorIndex (choice); }

    const KosdorChannel& getChannel() const noexcept { return channel; }
    KosdorChannel& getChannel() noexcept { return channel; }

private:
    KosdorChannel channel;
};
} // namespace FixedChain
