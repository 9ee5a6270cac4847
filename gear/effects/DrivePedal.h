#pragma once

#include "dsp/Drive.h"
#include "dsp/FilterBank.h"
#include "dsp/FixedIRConvolver.h"
#include "dsp/LinearRamp.h"
#include "dsp/ToneStack.h"
#include "gear/effects/EffectUnit.h"
#include "gear/effects/RampedGain.h"

#include <memory>
#include <span>
#include <vector>

namespace Effects
{
// Filter lists: five floats per filter (type code of Filter, frequency in Hz, Q, gain in dB,
// enabled when exactly 1).
using BandList = std::span<const float>;

// A filter group's two banks: bank 1 acts above the middle of its knob, bank 2 below.
struct GroupBands
{
    BandList bank1, bank2;
};

// One step of a pedal's chain, applied in place to the whole block.
enum class StepKind
{
    multiply,  // every channel x `factor`
    bank,      // filter bank `index`
    group,     // filter group `index`: bank 1, then bank 2
    clipper,   // the clipping stage at the slot's oversampling factor
    impulseA,  // IR A of the impulse pair, x sqrt (44100 / rate)
    impulseB,  // IR B of the impulse pair, x sqrt (44100 / rate) x 0.425
    ramp,      // ramped gain `index`
    gain,      // plain gain `index`: a new value applies from the next block, without a ramp
    toneStack, // the passive tone stack, per channel and sample
    keepDry,   // copy of the block as it stands, for a later dryMix
    dryMix,    // out x m + dry x (1 - m) per sample, m the mix ramp's next value, on the channels copied
    highCut,   // one-pole low-pass pair `index`, per channel and sample
};

struct Step
{
    StepKind kind;
    int index = 0;
    float factor = 1.0f;
    int onlyWhile = -1; // the step runs only while switch `onlyWhile` is on; -1: always
};

constexpr Step multiply (float factor) { return { StepKind::multiply, 0, factor }; }
constexpr Step bankStep (int index) { return { StepKind::bank, index }; }
constexpr Step groupStep (int index) { return { StepKind::group, index }; }
constexpr Step rampStep (int index) { return { StepKind::ramp, index }; }
constexpr Step gainStep (int index) { return { StepKind::gain, index }; }
constexpr Step clipperStep { StepKind::clipper };
constexpr Step impulseAStep { StepKind::impulseA };
constexpr Step impulseBStep { StepKind::impulseB };
constexpr Step toneStackStep { StepKind::toneStack };
constexpr Step keepDryStep { StepKind::keepDry };
constexpr Step dryMixStep { StepKind::dryMix };
constexpr Step highCutStep (int index) { return { StepKind::highCut, index }; }

constexpr Step onlyWhile (int switchIndex, Step step)
{
    step.onlyWhile = switchIndex;
    return step;
}

// Where a parameter's value goes once its law has mapped it.
enum class Target
{
    groupAmount, // FilterGroup::setAmount of group `index` (0..1, 0.5 flat)
    bankAmount,  // the gain factor of every filter of bank `index`
    clipper,     // parameter `index` of both clipping blocks
    ramp,        // the target of ramped gain `index`
    gain,        // plain gain `index`
    toggle,      // switch `index`: on when the law gives anything but 0
    toneStack,   // parameter `index` of both tone-stack blocks (each change re-prepares them)
    bankFrequency, // the frequency (Hz) of every filter of bank `index`
    mix,         // the target of the mix ramp (wet share 0..1)
    highCut,     // the cutoff (Hz) of one-pole low-pass pair `index`
};

// One effect of a parameter. An id may have several, applied in table order. The clipping blocks' and the
// tone stacks' parameters are named by the blocks' own names.
struct Binding
{
    constexpr Binding (const char* parameterId, Target effect, int effectIndex, Law valueLaw) noexcept
        : id (parameterId), target (effect), index (effectIndex), law (valueLaw) {}
    constexpr Binding (const char* parameterId, ModellingDSP::BrastokDSP::ScreamerParam clipperParameter, Law valueLaw) noexcept
        : id (parameterId), target (Target::clipper), index (static_cast<int> (clipperParameter)), law (valueLaw) {}
    constexpr Binding (const char* parameterId, ModellingDSP::BrastokDSP::ToneStackParam toneStackParameter, Law valueLaw) noexcept
        : id (parameterId), target (Target::toneStack), index (static_cast<int> (toneStackParameter)), law (valueLaw) {}

    const char* id;
    Target target;
    int index;
    Law law;
};

// "tone", "level" and "drive" at 5, in this order: where every drive pedal's constructor leaves it.
inline constexpr StartValue driveStartValues[] = { { "tone", 5.0f }, { "level", 5.0f }, { "drive", 5.0f } };

// The output level of the drive pedals: one ramped gain of 20 ms.
inline constexpr double levelRampSeconds[] = { 0.02 };

// A drive pedal: its identity, its processing members with their constant configuration, its chain, what
// each parameter drives, and the values its constructor starts from.
struct DrivePedalModel
{
    GearModel unit;
    std::span<const BandList> banks {};
    std::span<const GroupBands> groups {};
    std::span<const BlockSetting<ModellingDSP::BrastokDSP::ScreamerParam>> clipperSettings {}; // given to both blocks in this order
    std::span<const double> rampSeconds = levelRampSeconds; // one ramped gain per entry, starting at 1
    int numGains = 0;                                   // plain gains, starting at 1
    int numSwitches = 0;                                // starting off
    const float* impulseTable = nullptr;                // 2,049 floats at 44.1 kHz (FixedIRConvolver), or none
    bool hasToneStack = false;
    std::span<const BlockSetting<ModellingDSP::BrastokDSP::ToneStackParam>> toneStackSettings {};
    std::span<const Step> chain {};
    std::span<const Binding> bindings {};
    std::span<const StartValue> startValues = driveStartValues;
    std::span<const float> highCuts {};                 // one-pole low-pass pairs by their starting cutoff (Hz)
};

// The mix ramp of a chain with a dry copy: 20 ms, starting fully wet.
inline constexpr double mixRampSeconds = 0.02;

// The mapping of juce::NormalisableRange<float>::convertFrom0to1 with a skew and no interval: start +
// (end - start) x p^(1 / skew), p clamped to 0..1.
struct SkewedRange
{
    float start, end, skew;

    float fromProportion (float proportion) const noexcept;
    // The skew that puts `centre` at the middle of the travel (the parameter parser's rule).
    static SkewedRange withCentre (float start, float end, float centre) noexcept;
};

// The unit of the drive pedals and the bass units: its members built from a DrivePedalModel, its chain run step by step, and each
// parameter change applied through the model's bindings (on the audio thread, without allocating: filter
// redesigns happen in place). setOversampling hands the slot's choice to the clipping stage, whose
// OversamplingHost clamps it to 0..4 and switches with its 50 ms fade; an unchanged choice costs nothing.
//
// A chain with a keepDry step holds a dry copy sized by prepare: a block longer than the prepared maximum
// runs through the whole chain in pieces of that maximum, channels beyond the prepared count stay wet, and
// before the first prepare the block passes untouched.
class DrivePedal : public EffectUnit
{
public:
    using Clipper = ModellingDSP::BrastokDSP::ScreamerOversampled;
    using ToneStacks = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack>;
    using HighCut = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::OnePoleLP>;

    explicit DrivePedal (const DrivePedalModel& model);
    ~DrivePedal() override;

    // [host's prepare thread, or message thread for a unit being built] Every member at the rate: the
    // clipping stage at the rate times its factor, the impulse pair resampled, the ramps' lengths.
    void prepare (juce::dsp::ProcessSpec spec) override;
    // [audio thread]
    void setOversampling (int factorIndex) override { clipper.setFactorIndex (factorIndex); }

    const DrivePedalModel& getPedalModel() const noexcept { return pedal; }
    const Clipper& getClipper() const noexcept { return clipper; }
    const ModellingDSP::BrastokDSP::FilterBank& getBank (int index) const { return *banks[index]; }
    const ModellingDSP::BrastokDSP::FilterGroup& getGroup (int index) const { return *groups[index]; }
    const RampedGain& getRamp (int index) const { return ramps.at ((size_t) index); }
    float getGain (int index) const { return gains.at ((size_t) index); }
    bool isSwitchOn (int index) const { return switches.at ((size_t) index) != 0; }
    const ModellingDSP::BrastokDSP::FixedIRConvolver* getImpulsePair() const noexcept { return impulsePair.get(); }
    const ToneStacks* getToneStack() const noexcept { return toneStack.get(); }
    const HighCut& getHighCut (int index) const { return *highCuts[index]; }
    const ModellingDSP::BrastokDSP::LinearRamp& getMix() const noexcept { return mix; }
    const juce::AudioBuffer<float>& getDryCopy() const noexcept { return dry; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    void runChain (const Context& context) noexcept;
    void keepDry (const juce::dsp::AudioBlock<float>& block) noexcept;
    void mixWithDry (const juce::dsp::AudioBlock<float>& block) noexcept;

    const DrivePedalModel& pedal;
    Clipper clipper;
    juce::OwnedArray<ModellingDSP::BrastokDSP::FilterGroup> groups;
    juce::OwnedArray<ModellingDSP::BrastokDSP::FilterBank> banks;
    std::unique_ptr<ModellingDSP::BrastokDSP::FixedIRConvolver> impulsePair;
    std::unique_ptr<ToneStacks> toneStack;
    std::vector<RampedGain> ramps;
    std::vector<float> gains;
    std::vector<char> switches;
    juce::OwnedArray<HighCut> highCuts;
    const bool usesDryCopy;
    juce::AudioBuffer<float> dry;
    ModellingDSP::BrastokDSP::LinearRamp mix;
};
} // namespace Effects
