#pragma once

#include "dsp/AmpChannel.h"
#include "dsp/Drive.h"
#include "dsp/FilterBank.h"
#include "dsp/FixedIRConvolver.h"
#include "dsp/InputCap.h"
#include "dsp/PowerAmp.h"
#include "dsp/ToneStack.h"
#include "dsp/Tube.h"

#include <array>
#include <optional>
#include <span>

namespace FixedChain
{
// The parameter names of the blocks that the voicings' tables set.
using TubeParam = ModellingDSP::BrastokDSP::TubeParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;

// A knob taper: start + (end - start) x p^(1 / skew) for the knob position p = value / 10, in single
// precision (juce::NormalisableRange without interval or symmetric skew).
struct KnobRange
{
    float start = 0.0f;
    float end = 1.0f;
    float skew = 1.0f;

    juce::NormalisableRange<float> toRange() const { return { start, end, 0.0f, skew }; }
};

// The power amp's output level for a drive: the inverse of the drive held to start + 0.001 .. end, worked
// through decibels (a level of 1000 at drive 0 with start 0).
float powerAmpLevelFor (float drive, float start, float end) noexcept;

// The gain after the power amp: 1 up to the master threshold, then rising in dB to boostDb at master 1.
float levelBoostFor (float master, float threshold, float boostDb) noexcept;

// One setParameter (index, value) call on both blocks of a pair (and on every stage of the cascade), named
// by the block's parameter enum (TubeParam, ToneStackParam, PowerAmpParam, InputCapParam).
template <typename Param>
struct IndexedValue
{
    Param index;
    float value;
};

// One setParameter (index, value) call on both tubes of one cascade stage (numbered from 0).
struct StageValue
{
    int stage;
    TubeParam index;
    float value;
};

// One knob call of a channel's constructor (id, knob value 0..10).
struct KnobCall
{
    const char* id;
    float value;
};

// The constructor's closing knob calls of most voicings: every knob but depth at its middle.
inline constexpr KnobCall middleKnobs[] = { { "gain", 5.0f }, { "bass", 5.0f },     { "mid", 5.0f },
                                            { "treble", 5.0f }, { "presence", 5.0f }, { "master", 5.0f } };

// How the master knob's position p (value / 10) becomes `master`.
enum class MasterCurve
{
    linear,     // p
    lowerHalf,  // below knob 5: 5 x (value / 5)^(1 / skew), then / 10; from knob 5 up: p
    whole,      // p^(1 / skew), p held to 0..1
};

// A filter bank behind the tone stack whose band gains follow a knob: each band's own gain (dB) x
// (scale x p + offset). It starts flat.
struct KnobBank
{
    const char* id = nullptr;         // null: no bank
    std::span<const float> bands {};  // five numbers a band (FilterBank's list)
    float scale = 1.0f;
    float offset = 0.0f;
};

// The knee (tube index 1) of the "ride" knobs: 0.11 .. 5 with 1.11 at the middle, for the position p = value / 10.
inline float rideKnee (float p)
{
    return juce::NormalisableRange<float> (0.11f, 5.0f, 0.0f, 0.4367128f).convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p));
}

// Everything one voicing of the standard channel differs in. Models keep these as constexpr data; the
// start values are the channel class's own.
struct StandardChannelData
{
    const char* name = "empty";          // getName
    const float* table = nullptr;        // 2,049 floats at 44.1 kHz (the convolver's format)
    int irALength = 1024;
    int stageCount = 8;                  // tube stages built, all in use; none: no cascade in the chain

    float inputGain = 1.0f;
    bool inputGainMagnitude = true;      // apply |inputGain| (the standard models store a negative number)
    float outputGain = 1.0f;
    float postToneGain = 1.0f;
    KnobRange gainRange {};

    // Applied in this order: every tube stage, the tone stack, the power amp, the input capacitor.
    std::span<const IndexedValue<TubeParam>> tubeConstants {};
    std::span<const StageValue> stageTubeConstants {};  // after tubeConstants, on the stage named
    std::span<const IndexedValue<ToneStackParam>> toneStackConstants {};
    std::span<const IndexedValue<PowerAmpParam>> powerAmpConstants {};
    std::span<const IndexedValue<InputCapParam>> inputCapConstants {};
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

    // Optional ids, switches and steps of some voicings; each is off unless its data is given.
    const char* gainId = "gain";        // the ids of the gain and master knobs
    const char* masterId = "master";
    const char* midId = "mid";          // the ids of the mid and depth knobs
    const char* depthId = "depth";
    MasterCurve masterCurve = MasterCurve::linear;
    float masterCurveSkew = 1.0f;
    // Gain knob values above 5 are scaled into 5 .. gainKnobTop before the taper (10: no scaling).
    float gainKnobTop = 10.0f;
    // "wide": tube index 2 (ceiling) of every stage, { off, on } (on for any value above 0); zeros: no switch.
    std::array<float, 2> wideCeilings {};
    // "agrr": position n (0, 1, 2, ...) sets tube index 10 of stage 1 to aggressionGains[n]; empty: no switch.
    std::span<const float> aggressionGains {};
    // "low" and "high": two LowHigh pairs between IR A and the cascade. "low" sets the low gain of the first,
    // "high" the high gain of the second; each pair's split frequencies (Hz) in its parameter order 2, 3.
    bool tiltPairs = false;
    std::array<float, 2> lowPairSplits {}, highPairSplits {};
    // "tight": this bank (five numbers a band) ahead of the cascade while the switch is exactly 1.
    std::span<const float> tightBands {};
    // "prepost": exactly 1 moves the tone stack ahead of the cascade (x toneAheadGain into it); behind the
    // cascade the block is then x toneAwayGain in its place.
    bool toneStackSwitch = false;
    float toneAheadGain = 1.0f;
    float toneAwayGain = 1.0f;
    KnobBank knobBank {};
    // "focus" (when focusMid): tone-stack index 2 = focusRange (p); the post-tone gain becomes
    // 1 - focusTrim x (p held to 0.5..1 - 0.5) when focusTrim is above 0.
    bool focusMid = false;
    KnobRange focusRange {};
    float focusTrim = 0.0f;
    std::span<const KnobCall> openingKnobs = middleKnobs;
};

// The standard fixed chain of an amp channel: |input gain|, input capacitor, IR A, oversampled tube cascade,
// tone stack, post-tone gain, power amp with drive-compensated level and master boost, IR B, output gain.
// Knob values arrive as 0..10 under the channel's own ids ("gain", "bass", "mid", "treble", "depth",
// "presence", "master"; a voicing may rename gain, mid, depth and master and add "wide" and "agrr"); any other
// id does nothing. A voicing's data may add steps: tilt pairs and a switchable bank ahead of the cascade, the
// tone stack ahead of it, and a knob-driven bank behind the tone stack.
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
    float getPostToneGain() const noexcept { return postToneGain; }
    bool isTight() const noexcept { return tight; }
    bool isToneStackAhead() const noexcept { return toneStackAhead; }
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
    // The optional steps; null when the voicing has none.
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::LowHigh>* getLowPair() const noexcept { return lowPair ? &*lowPair : nullptr; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::LowHigh>* getHighPair() const noexcept { return highPair ? &*highPair : nullptr; }
    const ModellingDSP::BrastokDSP::FilterBank* getTightBank() const noexcept { return tightBank ? &*tightBank : nullptr; }
    const ModellingDSP::BrastokDSP::FilterBank* getKnobBank() const noexcept { return knobBank ? &*knobBank : nullptr; }
    // False for a chain that never runs the convolver's IR A engine (which then never installs a response).
    virtual bool playsIrA() const noexcept { return true; }

protected:
    // The chain's steps, for channels that rearrange it.
    void applyInputGain (const juce::dsp::AudioBlock<float>& block) noexcept;
    void applyPowerSection (const juce::dsp::AudioBlock<float>& block) noexcept;

    void setMaster (float m);
    // Tube parameter `index` on both blocks of every stage built, running or not.
    void setOnEveryStage (TubeParam index, float value);

    const StandardChannelData& data;
    float master = 0.5f;
    float drive = 0.0065f;
    float postToneGain = 1.0f;
    bool tight = false;           // "tight" and "prepost", read once a block
    bool toneStackAhead = false;

    ModellingDSP::BrastokDSP::TubeCascade tubes;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmp> powerAmp;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack> toneStack;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::InputCap> inputCap;
    ModellingDSP::BrastokDSP::FixedIRConvolver convolver;
    std::optional<ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::LowHigh>> lowPair, highPair;
    std::optional<ModellingDSP::BrastokDSP::FilterBank> tightBank, knobBank;

    const juce::NormalisableRange<float> gainRange, stageGainRange, driveRange, presenceRange, depthRange,
        bassRange, midRange, trebleRange, focusRange, masterCurve;
};
} // namespace FixedChain
