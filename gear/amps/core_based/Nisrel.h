#pragma once

#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/ToneAndPowerChannel.h"

namespace CoreBased
{
// Everything the Nisrel Metal and Nisrel Funk channels differ in.
struct NisrelChannelData
{
    std::span<const ModellingDSP::BrastokDSP::BiquadBand> input {}, preCore {}, post {};  // lists A, B and C
    bool mixesDry = false;      // the block after list A goes back in under the core (x 0.03)
    bool gainDrivesInput = false; // "gain" sets a gain in front of the core (-24..+24 dB); else the core's gain
    float outputLevel = 1.0f;   // last, in every case
    CoreVoicing core {};
};

// One Nisrel channel: list A, list B, the amp-core pair at the oversampling factor, a three-band tone stack
// (649 Hz and 280 Hz splits), list C, the master gain (ramped over 20 ms) and the switchable limiter
// (-3 dB, 500 ms release, a clip at +-1, then x 0.5). A mixing channel adds the block after list A, kept
// in a buffer sized by prepare, to the core's output x 0.03; a driving one scales its core input by the gain
// x 0.003 instead.
//
// A block is run in chunks of at most the prepared length, and only the prepared channels are copied and
// limited; before the first prepare the block passes untouched.
//
// Ids (values 0..10 but "limiter"): "gain", "bass", "mid", "treble", "master", "limiter"; others do nothing.
class NisrelChannel final : public LambdaChannel
{
public:
    explicit NisrelChannel (const NisrelChannelData& data);

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // [audio thread; direct from the constructor]
    void parameterChanged (const juce::String& id, float value) override;
    // Two channels.
    void prepare (double sampleRate, int maximumBlockSize) override;
    void prepare (const juce::dsp::ProcessSpec& spec);

    const NisrelChannelData& getData() const noexcept { return data; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack>& getToneStack() const noexcept { return toneStack; }
    const juce::dsp::Gain<float>& getMaster() const noexcept { return master; }
    bool isLimiterOn() const noexcept { return limiterOn; }
    float getInputGain() const noexcept { return inputGain; }
    const juce::AudioBuffer<float>& getDryBuffer() const noexcept { return dry; }

private:
    void processChunk (const juce::dsp::AudioBlock<float>& block) noexcept;

    const NisrelChannelData& data;
    juce::AudioBuffer<float> dry;
    juce::dsp::Limiter<float> limiter;
    bool limiterOn = false;
    int preparedLength = 0, preparedChannels = 0;  // 0 until the first prepare
    float inputGain = 1.0f;
    ModellingDSP::BrastokDSP::BiquadList inputList, preCoreList, postList;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack> toneStack;
    const juce::NormalisableRange<float> bandRange;
    juce::dsp::Gain<float> master;
};

namespace nisrel
{
    extern const NisrelChannelData metal, funk;
    extern const Amps::AmpModel nisrelMetal, nisrelFunk;
} // namespace nisrel

// The Nisrel units: one channel each; "channel" is stored but changes nothing.
class NisrelUnit : public Amps::AmpUnit
{
public:
    const NisrelChannel& getNisrelChannel() const { return dynamic_cast<const NisrelChannel&> (getChannel (0)); }

protected:
    NisrelUnit (const Amps::AmpModel& model, const NisrelChannelData& data);
    // The channel with the prepared channel count.
    void prepareChannels (const juce::dsp::ProcessSpec& spec) override;
};

class NisrelMetalProcessor final : public NisrelUnit
{
public:
    NisrelMetalProcessor();
};

class NisrelFunkProcessor final : public NisrelUnit
{
public:
    NisrelFunkProcessor();
};
} // namespace CoreBased
