#pragma once

// The runtime of the second-generation amp and pedal models: one class template over the shape, filled by a
// per-model constexpr descriptor. A model is declared as a distinct type over its descriptor:
//
//     namespace Korvane::Amps { using Flalsor = Model<Data::flalsor>; }
//
// where Data::flalsor is a constexpr ModelDescriptor with static storage (see ModelDescriptor). The bodies
// are compiled once per shape in KorvaneModel.cpp.

#include "dsp/AmpChannel.h"
#include "dsp/FixedIRConvolver.h"
#include "dsp/InputCap.h"
#include "dsp/PowerAmp.h"
#include "dsp/ToneStack.h"
#include "dsp/Tube.h"
#include "gear/impulse_pair/KorvaneModelList.h"

#include <array>
#include <span>
#include <type_traits>
#include <utility>

namespace Korvane
{
namespace Blocks = ModellingDSP::BrastokDSP;
// The parameter names of the blocks that the model data set.
using TubeParam = Blocks::TubeParam;
using ToneStackParam = Blocks::ToneStackParam;
using PowerAmpParam = Blocks::PowerAmpParam;
using InputCapParam = Blocks::InputCapParam;

enum class Block
{
    tube,
    toneStack,
    powerAmp,
    inputCap
};

inline constexpr int allStages = -1;

// One voicing constant: the block's parameter number `index` set to `value` on both blocks of a pair,
// channel 0 first; a tube constant goes to both blocks of every stage or of one stage (0-based). Constants
// are applied in list order, so a later value on the same index wins. A stage the cascade does not have is
// skipped. The helpers below build them from each block's parameter names.
struct BlockConstant
{
    Block block = Block::tube;
    int index = 0;
    float value = 0.0f;
    int stage = allStages;
};

constexpr BlockConstant tubeConstant (TubeParam index, float value, int stage = allStages) noexcept
{
    return { Block::tube, static_cast<int> (index), value, stage };
}
constexpr BlockConstant toneStackConstant (ToneStackParam index, float value) noexcept
{
    return { Block::toneStack, static_cast<int> (index), value };
}
constexpr BlockConstant powerAmpConstant (PowerAmpParam index, float value) noexcept
{
    return { Block::powerAmp, static_cast<int> (index), value };
}
constexpr BlockConstant inputCapConstant (InputCapParam index, float value) noexcept
{
    return { Block::inputCap, static_cast<int> (index), value };
}

// A knob range: a position p in 0..1 maps to start + (end - start) x p^(1 / skew) (juce::NormalisableRange
// without symmetric skew); the interval is kept but never snaps a value.
struct RangeSpec
{
    float start = 0.0f;
    float end = 1.0f;
    float interval = 0.001f;
    float skew = 1.0f;
};

// A range as the model data give it: start to end, with the skew that puts the knob's middle where wanted.
constexpr RangeSpec knobRange (float start, float end, float skew = 1.0f) noexcept
{
    return { start, end, 0.001f, skew };
}

// Everything that makes one model: written once per model as constexpr data, read once by the constructor.
// Fields keep their defaults where a model leaves the runtime's own value.
struct ModelDescriptor
{
    const char* name = "";
    Shape shape = Shape::full;

    // Impulse-pair shapes: 2,049 floats recorded at 44.1 kHz (IR A in 0 .. irALength - 1, IR B in
    // 1024 .. 2047, an unused gain value in 2048). Models that share a table point at the same one.
    const float* impulseTable = nullptr;
    int irALength = 1024;
    // Cascade shapes: the number of tube stages, 0 to 8.
    int stageCount = 0;

    float inputGain = 1.0f; // the data give it negative; its magnitude scales the input
    float outputGain = 1.0f;
    float preampOutputGain = 1.0f;
    int toneStackEnabled = 1; // on only at exactly 1
    int powerAmpEnabled = 1;  // on only at exactly 1
    float masterBoostThreshold = 0.5f; // master position where the boost and the tone-stack path start; below 1
    float masterBoostDb = 7.8f;        // boost at master position 1
    float masterToneAmount = 0.0f;     // tone-stack direct share at master position 1; 0 leaves it alone
    // 0: no taper. Otherwise a "master" value v above 5 plays as 5 + (v - 5) x masterTaper / 5.
    float masterTaper = 0.0f;

    RangeSpec gainRange { 0.0f, 0.0f, 0.001f, 1.0f }; // no default: every model sets it
    RangeSpec masterRange { 0.0f, 0.045f, 0.001f, 1.0f };
    RangeSpec presenceRange {};
    RangeSpec depthRange {};
    RangeSpec bassRange {};
    RangeSpec midRange {};
    RangeSpec trebleRange {};

    std::span<const BlockConstant> constants {};
};

namespace detail
{
    constexpr int parameterCount (Block block) noexcept
    {
        switch (block)
        {
            case Block::tube: return 18;
            case Block::toneStack: return 19;
            case Block::powerAmp: return 37;
            case Block::inputCap: return 8;
        }
        return 0;
    }

    // Set by the knobs (or, for the power amp's drive and makeup, by every block), never by data.
    constexpr bool isKnobDriven (const BlockConstant& c) noexcept
    {
        switch (c.block)
        {
            case Block::inputCap: return c.index == 4;
            case Block::toneStack: return c.index >= 11 && c.index <= 14;
            case Block::powerAmp: return c.index == 1 || c.index == 2 || c.index == 9 || c.index == 12 || c.index == 13;
            case Block::tube: return false;
        }
        return false;
    }

    constexpr bool isValidRange (const RangeSpec& r) noexcept
    {
        return r.start < r.end && r.skew > 0.0f && r.interval >= 0.0f;
    }
} // namespace detail

// The first invariant a descriptor breaks, or null. The chain divides by 1 - masterBoostThreshold and the
// convolver holds at most 1024 IR-A taps, so data that break these are refused when a model is built
// (at compile time for a Model<D>).
constexpr const char* descriptorProblem (const ModelDescriptor& d) noexcept
{
    if (d.name == nullptr || d.name[0] == '\0')
        return "the model has no name";

    if (! (d.masterBoostThreshold < 1.0f))
        return "masterBoostThreshold must lie below 1";

    // A table's address is compared only at run time: while compiling, the address of an inline (weak)
    // array cannot be compared with null.
    if (hasImpulsePair (d.shape))
    {
        if (! std::is_constant_evaluated() && d.impulseTable == nullptr)
            return "an impulse-pair shape needs its impulse table";
        if (d.irALength < 1 || d.irALength > Blocks::FixedIRConvolver::irBOffset)
            return "the IR-A length must lie in 1..1024";
    }
    else if (! std::is_constant_evaluated() && d.impulseTable != nullptr)
    {
        return "an impulse table given to a shape without an impulse pair";
    }

    if (hasTubeCascade (d.shape))
    {
        if (d.stageCount < 0 || d.stageCount > 8)
            return "the stage count must lie in 0..8";
    }
    else if (d.stageCount != 0)
    {
        return "a stage count given to a shape without a tube cascade";
    }

    const std::pair<const RangeSpec&, const char*> ranges[] = {
        { d.gainRange, "gainRange needs start below end, a positive skew and an interval of at least 0" },
        { d.masterRange, "masterRange needs start below end, a positive skew and an interval of at least 0" },
        { d.presenceRange, "presenceRange needs start below end, a positive skew and an interval of at least 0" },
        { d.depthRange, "depthRange needs start below end, a positive skew and an interval of at least 0" },
        { d.bassRange, "bassRange needs start below end, a positive skew and an interval of at least 0" },
        { d.midRange, "midRange needs start below end, a positive skew and an interval of at least 0" },
        { d.trebleRange, "trebleRange needs start below end, a positive skew and an interval of at least 0" },
    };
    for (const auto& [range, problem] : ranges)
        if (! detail::isValidRange (range))
            return problem;

    for (const auto& c : d.constants)
    {
        if (c.index < 0 || c.index >= detail::parameterCount (c.block))
            return "a block constant's index lies outside the block's parameters";
        if (detail::isKnobDriven (c))
            return "a block constant on a parameter that the knobs or the chain set";
        if (c.stage < allStages || (c.stage != allStages && c.block != Block::tube))
            return "a stage given to a constant that is not a tube's";
    }

    return nullptr;
}

// One model object: the chain input scale -> input cap -> IR A -> tube cascade -> tone stack -> scale ->
// power amp with master drive, makeup and boost -> IR B -> output scale, over the members of its shape.
//
// Threads: constructed and destroyed on the message thread; prepare outside the audio callback; process,
// setIntMode and parameterChanged on the audio thread (the hosting unit hands parameter changes over at the
// start of its next block). Nothing but prepare allocates.
template <Shape S>
class ModelRuntime : public ModellingDSP::AmpChannelGenericProcessor
{
public:
    static constexpr Shape shape = S;
    static constexpr bool withImpulsePair = hasImpulsePair (S);
    static constexpr bool withTubeCascade = hasTubeCascade (S);
    static constexpr int tableSize = Blocks::FixedIRConvolver::tableSize;

    // Builds every member, applies the descriptor (its shape must be S) and ends with the knob middles:
    // "gain", "bass", "mid", "treble", "presence" and "master" at 5, in that order. "depth" keeps the power
    // amp's built-in value until its first change.
    explicit ModelRuntime (const ModelDescriptor& descriptor);

    // [audio thread] The whole chain, in place. Only the convolution engines read the bypass flag; the
    // scale steps act on every channel, the block pairs and the cascade on channels 0 and 1.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;

    // [audio thread] One knob of the hosting unit on its 0..10 scale; ids other than "bass", "mid",
    // "treble", "gain", "depth", "presence" and "master" change nothing. Equal values are sent again.
    void parameterChanged (const juce::String& id, float value) override;

    // Outside the audio callback: a stereo spec of this rate and block size.
    void prepare (double sampleRate, int maximumBlockSize) override;
    // Resamples both impulse responses, sizes the oversampling engines (fade length 50 ms) and prepares
    // every block. Allocates.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // [audio thread] The slot's oversampling choice, clamped to 0..4 (1x .. 16x): a new one starts the
    // cascade's click-free change (fade out, switch, fade in). Shapes without a cascade ignore it.
    void setIntMode (int mode) override;

    juce::String getName() override;

    // Read-only views for owners and tests.
    float getMasterPosition() const noexcept { return masterPosition; }
    float getMasterDrive() const noexcept { return masterDrive; }
    float getMasterBoostThreshold() const noexcept { return masterBoostThreshold; }
    float getMasterBoostDb() const noexcept { return masterBoostDb; }
    float getMasterToneAmount() const noexcept { return masterToneAmount; }
    int getToneStackEnabled() const noexcept { return toneStackEnabled; }
    int getPowerAmpEnabled() const noexcept { return powerAmpEnabled; }
    float getInputGain() const noexcept { return inputGain; }
    float getPreampOutputGain() const noexcept { return preampOutputGain; }
    float getOutputGain() const noexcept { return outputGain; }
    float getMasterTaper() const noexcept { return masterTaper; }

    const auto& getImpulseTable() const noexcept { return impulseTable; }
    const auto& getTubeCascade() const noexcept { return tubeCascade; }
    const auto& getIrConvolver() const noexcept { return irConvolver; }
    const Blocks::StereoProcessor<Blocks::PowerAmp>& getPowerAmp() const noexcept { return powerAmp; }
    const Blocks::StereoProcessor<Blocks::ToneStack>& getToneStack() const noexcept { return toneStack; }
    const Blocks::StereoProcessor<Blocks::InputCap>& getInputCap() const noexcept { return inputCap; }

    const juce::NormalisableRange<float>& getGainRange() const noexcept { return gainRange; }
    const juce::NormalisableRange<float>& getMasterRange() const noexcept { return masterRange; }
    const juce::NormalisableRange<float>& getPresenceRange() const noexcept { return presenceRange; }
    const juce::NormalisableRange<float>& getDepthRange() const noexcept { return depthRange; }
    const juce::NormalisableRange<float>& getBassRange() const noexcept { return bassRange; }
    const juce::NormalisableRange<float>& getMidRange() const noexcept { return midRange; }
    const juce::NormalisableRange<float>& getTrebleRange() const noexcept { return trebleRange; }

protected:
    // Stands in for a member that the shape does not have.
    struct Absent
    {
    };

    using ImpulseTable = std::conditional_t<withImpulsePair, std::array<float, tableSize>, Absent>;
    using Cascade = std::conditional_t<withTubeCascade, Blocks::TubeCascade, Absent>;
    using Convolver = std::conditional_t<withImpulsePair, Blocks::FixedIRConvolver, Absent>;

    static ImpulseTable copyTable (const float* source);
    static Cascade makeCascade (int stageCount);
    static Convolver makeConvolver (const ImpulseTable& table, int irALength);

    void applyConstant (const BlockConstant& constant);
    void setMaster (float value);
    void runPowerSection (const juce::dsp::AudioBlock<float>& block) noexcept;

    // Declaration order is construction order (and the reverse is teardown order).
    ImpulseTable impulseTable;
    float masterPosition = 0.5f; // "master" / 10, not clamped
    float masterDrive = 0.0065f; // masterRange (masterPosition): the power amp's "ingain"
    float masterBoostThreshold = 0.5f;
    float masterBoostDb = 7.8f;
    float masterToneAmount = 0.0f;
    juce::int32 toneStackEnabled = 1;
    juce::int32 powerAmpEnabled = 1;
    float inputGain = 1.0f;
    float preampOutputGain = 1.0f;
    float outputGain = 1.0f;
    Cascade tubeCascade;
    Blocks::StereoProcessor<Blocks::PowerAmp> powerAmp;
    Blocks::StereoProcessor<Blocks::ToneStack> toneStack;
    Blocks::StereoProcessor<Blocks::InputCap> inputCap;
    Convolver irConvolver;
    juce::NormalisableRange<float> gainRange;
    juce::NormalisableRange<float> masterRange { 0.0f, 0.045f, 0.001f, 1.0f };
    juce::NormalisableRange<float> presenceRange { 0.0f, 1.0f, 0.001f, 1.0f };
    juce::NormalisableRange<float> depthRange { 0.0f, 1.0f, 0.001f, 1.0f };
    juce::NormalisableRange<float> bassRange { 0.0f, 1.0f, 0.001f, 1.0f };
    juce::NormalisableRange<float> midRange { 0.0f, 1.0f, 0.001f, 1.0f };
    juce::NormalisableRange<float> trebleRange { 0.0f, 1.0f, 0.001f, 1.0f };

private:
    float masterTaper = 0.0f;
    const char* name = "";
};

extern template class ModelRuntime<Shape::full>;
extern template class ModelRuntime<Shape::pairOnly>;
extern template class ModelRuntime<Shape::cascadeOnly>;
extern template class ModelRuntime<Shape::bare>;

// One model as a type of its own, over its descriptor; its data are checked when it is compiled.
template <const ModelDescriptor& D>
class Model final : public ModelRuntime<D.shape>
{
public:
    static_assert (descriptorProblem (D) == nullptr, "the model's data break an invariant: see descriptorProblem");

    Model() : ModelRuntime<D.shape> (D) {}
};
} // namespace Korvane
