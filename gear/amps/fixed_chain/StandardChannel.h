#pragma once

#include "dsp/AmpChannel.h"
#include "dsp/FixedIRConvolver.h"
#include "dsp/InputCap.h"
#include "dsp/PowerAmp.h"
#include "dsp/ToneStack.h"
#include "dsp/Tube.h"

#include <span>

namespace FixedChain
{
// A knob taper: start + (end - start) x p^(1 / skew) for the knob position p = value / 10, in single
// precision (juce::NormalisableRange without interval or symmetric skew).
struct KnobRange
{
    float start = 0.0f;
    float end = 1.0f;
    float skew = 1.0f;

    juce::NormalisableRange<float> toRange() const { return { start, end, 0.0f, skew }; }
};

// One setParameter (index, value) call on both blocks of a pair (and on every stage of the cascade).
struct IndexedValue
{
    int index;
    float value;
};

// Everything one voicing of the standard channel differs in. Models keep these as constexpr data; the
// start values are the channel class's own.
struct StandardChannelData
{
    const char* name = "empty";          // getName
    const float* table = nullptr;        // 2,049 floats at 44.1 kHz (the convolver's format)
    int irALength = 1024;
    int stageCount = 8;                  // tube stages built, all in use

    float inputGain = 1.0f;
    bool inputGainMagnitude = true;      // apply |inputGain| (the standard models store a negative number)
    float outputGain = 1.0f;
    float postToneGain = 1.0f;
    KnobRange gainRange {};

    // Applied in this order: every tube stage, the tone stack, the power amp, the input capacitor.
    std::span<const IndexedValue> tubeConstants {};
    std::span<const IndexedValue> toneStackConstants {};
    std::span<const IndexedValue> powerAmpConstants {};
    std::span<const IndexedValue> inputCapConstants {};
    bool toneStackEnabled = true;
    bool powerAmpEnabled = true;

    KnobRange bassRange {}, trebleRange {}, midRange {};
    KnobRange presenceRange {}, depthRange {};
    KnobRange driveRange { 0.0f, 0.045f, 1.0f };
    float levelThreshold = 0.5f;         // master position above which the boost and the tone-stack dry begin
    float levelBoostDb = 7.8f;           // boost at master 1
    float toneDryAmount = 0.0f;          // tone-stack dry amount at master 1; 0 leaves it alone

    KnobRange stageGainRange { 1.0f, 1.000002f, 1.0f };
    float stageGainThreshold = 0.5f;
    int stageGainIndex = 1;
    bool stageGainEnabled = false;
};

// The standard fixed chain of an amp channel: |input gain|, input capacitor, IR A, oversampled tube cascade,
// tone stack, post-tone gain, power amp with drive-compensated level and master boost, IR B, output gain.
// Knob values arrive as 0..10 under the channel's own ids ("gain", "bass", "mid", "treble", "depth",
// "presence", "master"); any other id does nothing.
//
// [audio thread] process, parameterChanged (delivered before the block) and setIntMode; prepare while the
// unit is not processing. Nothing here allocates after prepare.
class StandardChannel : public ModellingDSP::AmpChannelGenericProcessor
{
public:
    explicit StandardChannel (const StandardChannelData& data);

    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;
    // Oversampling choice 0..4 (1x..16x) for the tube cascade; a new one fades out, switches, fades in.
    void setIntMode (int choice) override;
    juce::String getName() override { return data.name; }

    // Read-only views of the channel's state.
    float getMaster() const noexcept { return master; }
    float getDrive() const noexcept { return drive; }
    int getStagesInUse() const noexcept { return tubes.stagesInUse; }
    // Gain after the power amp at the current master (1 at or below the threshold).
    float getLevelBoost() const noexcept;
    // The power amp's output level for the current drive: the inverse of the clamped drive.
    float getPowerAmpLevel() const noexcept;
    const StandardChannelData& getData() const noexcept { return data; }
    const ModellingDSP::BrastokDSP::TubeCascade& getTubes() const noexcept { return tubes; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmp>& getPowerAmp() const noexcept { return powerAmp; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack>& getToneStack() const noexcept { return toneStack; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::InputCap>& getInputCap() const noexcept { return inputCap; }
    const ModellingDSP::BrastokDSP::FixedIRConvolver& getConvolver() const noexcept { return convolver; }

protected:
    // The chain's steps, for channels that rearrange it.
    void applyInputGain (const juce::dsp::AudioBlock<float>& block) noexcept;
    void applyPowerSection (const juce::dsp::AudioBlock<float>& block) noexcept;

    const StandardChannelData& data;
    float master = 0.5f;
    float drive = 0.0065f;

    ModellingDSP::BrastokDSP::TubeCascade tubes;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmp> powerAmp;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack> toneStack;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::InputCap> inputCap;
    ModellingDSP::BrastokDSP::FixedIRConvolver convolver;

    const juce::NormalisableRange<float> gainRange, stageGainRange, driveRange, presenceRange, depthRange,
        bassRange, midRange, trebleRange;
};
} // namespace FixedChain
