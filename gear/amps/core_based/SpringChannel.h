#pragma once

#include "dsp/Chorus.h"
#include "dsp/FilterBank.h"
#include "dsp/SpringReverb.h"
#include "gear/amps/core_based/ToneAndPowerChannel.h"

#include <array>
#include <optional>
#include <span>

namespace CoreBased
{
// A channel's spring reverb and the law of its "reverb" knob: with q = (value / 10)^levelExponent the reverb's
// wet gain is 0.2 q and its dry gain 1 - dryDepth x q^(4/3).
struct SpringVoicing
{
    std::array<float, 15> settings {};  // the engine's construction values
    float levelExponent = 1.0f;
    float dryDepth = 1.0f;
};

// A spring reverb fed x 0.2 and given back x 5, so that the stage passes dry x s + r, r being the reverb's wet
// path for 0.2 s. While the wet gain is 0 the stage does nothing at all and the tanks keep their state, which
// a later level above 0 resumes from.
class SpringStage
{
public:
    explicit SpringStage (const SpringVoicing& voicing);

    // [audio thread; direct from constructors] The "reverb" knob, 0..10.
    void setLevel (float value) noexcept;
    // Allocates (the engine's lines): not on the audio thread.
    void prepare (double sampleRate);
    // [audio thread] In place; a mono block runs the first reverb channel only.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    bool isRunning() const noexcept { return reverb.wetGain > 0.0f; }
    const ModellingDSP::BrastokDSP::SpringReverb& getReverb() const noexcept { return reverb; }

private:
    const SpringVoicing& voicing;
    ModellingDSP::BrastokDSP::SpringReverb reverb;
};

// Everything the spring-reverb channels (Tultis, Stimlex Velvor and Stimlex Klomban) differ in.
struct SpringChannelData
{
    std::span<const ModellingDSP::BrastokDSP::BiquadBand> pre {}, post {};
    bool reverbInFront = false;  // in front of the pre list; else between the tone stack and the power amp
    SpringVoicing spring {};
    bool chorus = false;         // a chorus pair after the post list, driven by "chorus"
    std::span<const float> outputLevels {};  // applied one after the other
    ToneAndPowerVoicing voicing {};
};

// A core-based channel with a spring reverb: [reverb], pre list, the amp-core pair at the oversampling factor,
// tone stack, [reverb], power amp, post list, chorus, the output levels. Only the cores run oversampled.
// The reverb runs only while "reverb" is above 0 and the chorus only while "chorus" is; each keeps its state
// while it is off.
//
// Ids (0..10): "gain", "bass", "mid", "treble", "presence", "depth", "master", "reverb" and, with a chorus,
// "chorus"; any other id does nothing. Constructed with gain, tone and power knobs at 5, reverb and chorus at 0.
class SpringChannel : public ToneAndPowerChannel
{
public:
    using ChorusPair = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::Chorus>;

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // [audio thread; direct from the constructor]
    void parameterChanged (const juce::String& id, float value) override;
    // Allocates (reverb and chorus lines): not on the audio thread.
    void prepare (double sampleRate, int maximumBlockSize) override;

    const SpringChannelData& getData() const noexcept { return data; }
    const SpringStage& getSpring() const noexcept { return spring; }
    const ChorusPair* getChorus() const noexcept { return chorus ? &*chorus : nullptr; }
    float getChorusAmount() const noexcept { return chorusAmount; }

protected:
    // `data` must outlive the channel (constexpr model data does).
    explicit SpringChannel (const SpringChannelData& data);

private:
    const SpringChannelData& data;
    ModellingDSP::BrastokDSP::BiquadList preList, postList;
    SpringStage spring;
    std::optional<ChorusPair> chorus;
    float chorusAmount = 0.0f;  // the raw "chorus" value
};
} // namespace CoreBased
