#pragma once

#include "dsp/FixedIRConvolver.h"
#include "dsp/PowerAmp.h"
#include "dsp/StereoProcessor.h"
#include "dsp/ToneStack.h"
#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/LambdaChannel.h"

namespace CoreBased
{
// Everything one Mutzel channel differs in.
struct MutzelChannelData
{
    const float* table = nullptr;        // 2,049 floats at 44.1 kHz: IR A (1024 floats) and IR B
    CoreVoicing core {};
    float inputLevel = 1.0f;             // before IR A
    float postToneLevel = 1.0f;          // after the tone stack
    float masterBoostDb = 60.5f;         // the power amp's boost at full master (its index 0)
    bool masterMovesPowerAmp = false;    // "master" sets the power amp's master; otherwise the level stage's level
    Taper levelTaper { 0.0f, 4.5f, 1.0f, 1.0f };  // knob -> level; centre 1
    Taper midTaper { 0.2f, 1.0f, 0.70669508f };   // knob -> tone-stack mid; 0.5 -> 0.5
    float dryPerMaster = 0.12f;          // tone-stack dry amount = 2 x this x (master above half)
    float biasPerMaster = 0.0f;          // when > 0: power-amp bias = 0.1 + 2 x this x (master above half)
    bool unlimitedLevelReturn = false;   // after the power amp: 1 / level instead of 1 / min (level, 3)
};

// One channel of a Mutzel amp: input level, IR A (x sqrt (44100 / rate)), the amp-core pair at the
// oversampling factor, tone stack, post-tone level, level stage (level^0.4 up to 1, the level itself above),
// single-ended power amp, the level given back above 1, then IR B (x sqrt (44100 / rate) x 0.425).
//
// Knob ids (values 0..10): "gain", "bass", "mid", "treble", "presence", "depth", "master"; any other id does
// nothing. Constructed with every knob at 5.
class MutzelChannel final : public LambdaChannel
{
public:
    explicit MutzelChannel (const MutzelChannelData& data);

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // [audio thread; direct from the constructor]
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    float getLevel() const noexcept { return level; }
    // The level stage's gains before and after the power amp.
    float getLevelGain() const noexcept { return levelGain; }
    float getLevelReturn() const noexcept { return levelReturn; }
    const MutzelChannelData& getData() const noexcept { return data; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack>& getToneStack() const noexcept { return toneStack; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmpSingle>& getPowerAmp() const noexcept { return powerAmp; }
    const ModellingDSP::BrastokDSP::FixedIRConvolver& getConvolver() const noexcept { return convolver; }

private:
    void setLevel (float newLevel) noexcept;

    const MutzelChannelData& data;
    float level = 0.5f;
    float levelGain = 1.0f, levelReturn = 1.0f;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack> toneStack;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmpSingle> powerAmp;
    const juce::NormalisableRange<float> levelRange, bassRange, midRange, trebleRange;
    ModellingDSP::BrastokDSP::FixedIRConvolver convolver;
};

namespace mutzel
{
    // Channel 0 (prefix "lead") and channel 1 (prefix "rhythm") of each unit.
    extern const MutzelChannelData strusnarLead, strusnarRhythm;
    extern const MutzelChannelData lutwenLead, lutwenRhythm;
    extern const MutzelChannelData slisperLead, slisperRhythm;
    extern const Amps::AmpModel strusnar, lutwen, slisper;
} // namespace mutzel

// The three Mutzel amps ("MUTZEL AMP"): a lead and a rhythm channel behind the channel selector, x 0.315 in
// front of it and the unit's output level after it.
class StrusnarProcessor final : public Amps::AmpUnit
{
public:
    StrusnarProcessor();
};

class LutwenProcessor final : public Amps::AmpUnit
{
public:
    LutwenProcessor();
};

class SlisperProcessor final : public Amps::AmpUnit
{
public:
    SlisperProcessor();
};
} // namespace CoreBased
