#pragma once

#include "core/AudioWakeUp.h"
#include "core/ModelledGearUnit.h"
#include "dsp/FilterBank.h"
#include "dsp/FixedIRConvolver.h"
#include "dsp/OversamplingHost.h"
#include "dsp/PowerAmp.h"
#include "dsp/Tube.h"

#include <atomic>

namespace ModellingDSP::BrastokDSP
{
// The oversampling host of one Brenvi channel, its steps open to the channel's chain, which runs its own
// host-rate steps between them. The prepare callback re-prepares the tubes at the oversampled rate.
class BrenviOversampling : public OversamplingHost
{
public:
    using OversamplingHost::applyFade;
    using OversamplingHost::applyPendingFactor;
    using OversamplingHost::processChunks;

    void setPrepareCallback (std::function<void()> callback) { innerPrepare = std::move (callback); }
};

// What both Brenvi channels hold: the oversampled tube cascade, the knob state, the tone controls and the
// power amp. Members are plain values written by the unit's parameter handler on the audio thread.
struct BrenviChannelParts
{
    static constexpr int numStages = 8;

    BrenviChannelParts (const float* highToneLower, int highToneLowerCount, const float* toneBankList, int toneBankCount);

    // [oversampling host's prepare] Both tubes of every stage at the oversampled rate.
    void prepareTubes();

    // Both tubes of every stage, or of one.
    void setTubes (TubeParam index, float value) noexcept;
    void setStageTubes (int stage, TubeParam index, float value) noexcept;

    // The tone banks at the host rate.
    void prepareToneFilters (float hostRate);

    // Steps shared by the chains: the tone groups, upper then lower bank of low, mid and high; the power amp
    // with this block's level and compensation; the cascade at the oversampled rate.
    void processToneGroups (const juce::dsp::AudioBlock<float>& block) noexcept;
    void processPowerAmp (const juce::dsp::AudioBlock<float>& block) noexcept;
    void processCascade (const juce::dsp::AudioBlock<float>& block) noexcept;

    // [audio thread] Knob handlers (v = knob / 10).
    void setLow (float v);
    void setMid (float v);
    void setHigh (float v);
    void setPost (float v);
    void setResonance (float v);
    void setPresence (float v);
    void updateMidHigh();

    BrenviOversampling oversampling;
    float preDrive = 0.58f;
    float midValue = 0.5f;
    float highValue = 0.5f;
    FilterGroup lowTone, midTone, highTone;
    FilterBank toneBank;
    FilterBank preBank;
    PlainTubeCascade cascade { numStages };
    StereoProcessor<PowerAmp> powerAmp;
    float postLevel = 1.0f;
    float postCompensation = 1.0f;
};

// The red channel: one impulse pair, a two-stage pre knob law, impedance voicing after the power amp and
// an optional overload stage.
class RedChannelBrenvi : public BrenviChannelParts
{
public:
    RedChannelBrenvi();

    // [host's prepare thread] Convolver, oversampling host (and so the tubes) and every filter.
    void prepare (const juce::dsp::ProcessSpec& spec);
    // [audio thread] The red chain in place.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    // [audio thread] "preRed" (v = knob / 10).
    void setPre (float v);

    FilterBank normalImpedanceBank;
    FilterBank betaImpedanceBank;
    juce::NormalisableRange<float> preCurve, preUpperCurve, preLowerCurve;
    StereoProcessor<PostBias> overloadStage;
    FixedIRConvolver convolver;
    bool betaImpedance = false;
    bool overload = false;
};

// The green channel: crunch picks its impulse pair and how much of the cascade runs; bright adds a shelf.
class GreenChannelBrenvi : public BrenviChannelParts
{
public:
    GreenChannelBrenvi();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    void setPre (float v);

    bool crunch = true;
    bool bright = false;
    FilterBank brightBank;
    // Set by "impedance" like the red banks, but no chain runs it.
    FilterBank impedanceBank;
    FixedIRConvolver crunchConvolver;
    FixedIRConvolver cleanConvolver;
};
} // namespace ModellingDSP::BrastokDSP

// The two-channel Brenvi amp ("_Brenvi"): "ch" at exactly 1 plays the red channel, otherwise the green one;
// the silent channel keeps its state and takes its knob changes at once. "power" at 0 passes the block
// untouched. The channel lamps "preRedPower" and "preGreenPower" follow "ch" on the message thread.
class BrenviProcessor final : public ModelledGearUnit
{
public:
    BrenviProcessor();
    ~BrenviProcessor() override;

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // [audio thread]
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    // [audio thread] Clamped to 0..4, to both channels; the silent one switches when it next plays.
    void setOversampling (int choice) override;
    juce::Array<ModuleSettings> getModuleSettings() override;

    // [message thread] Sets the lamp parameters from the last "ch" the audio thread saw, if any is new.
    void publishLamps();

    bool playsRedChannel() const noexcept { return redSelected; }
    ModellingDSP::BrastokDSP::RedChannelBrenvi& getRedChannel() noexcept { return redChannel; }
    ModellingDSP::BrastokDSP::GreenChannelBrenvi& getGreenChannel() noexcept { return greenChannel; }

private:
    bool redSelected = true;
    ModellingDSP::BrastokDSP::RedChannelBrenvi redChannel;
    ModellingDSP::BrastokDSP::GreenChannelBrenvi greenChannel;
    // -1: nothing new; 0 or 1: the red lamp's value to publish. Audio thread writes, message thread takes.
    std::atomic<int> pendingRedLamp { -1 };
    RadeRedavuvo2::AudioWakeUp lampWake { [this] { publishLamps(); } };
};
