#pragma once

#include "dsp/Filter.h"
#include "dsp/SingleSampleProcess.h"
#include "gear/amps/fixed_chain/FixedChainUnit.h"
#include "gear/amps/fixed_chain/StandardChannel.h"

namespace FixedChain
{
namespace flotrel
{
    extern const StandardChannelData channel;  // the one channel, "Flotrel"
    extern const FixedChainModel model;
} // namespace flotrel

// FlotrelInput's parameters (its setParameter and getParameter take only these names).
enum class FlotrelInputParam : int
{
    centre = 0, q = 1, boostOn = 2, boostGain = 3, brightOn = 4
};

// The input voicing of Flotrel, one per audio channel: a band-pass whose centre and Q follow "attack" and
// "clarity", then optionally a 9.9 dB dip at 104.767 Hz ("bright") and a low shelf that grows with the gain
// knob above its middle, with a make-up taking back half its gain in level ("_boost").
// Parameters: 0 centre (0..1), 1 Q (0..1), 2 boost on (exactly 1), 3 gain knob position (0..1), 4 bright on
// (exactly 1). [audio thread] processSample and setParameter are allocation-free.
class FlotrelInput : public ModellingDSP::BrastokDSP::NamedParameters<FlotrelInputParam>
{
public:
    FlotrelInput();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;

    bool isBoostOn() const noexcept { return boostOn; }
    bool isBrightOn() const noexcept { return brightOn; }
    float getBoostMakeup() const noexcept { return boostMakeup; }
    const ModellingDSP::BrastokDSP::Filter& getBandFilter() const noexcept { return bandFilter; }
    const ModellingDSP::BrastokDSP::Filter& getBoostShelf() const noexcept { return boostShelf; }
    const ModellingDSP::BrastokDSP::Filter& getBrightFilter() const noexcept { return brightFilter; }

private:
    bool boostOn = false, brightOn = false;
    float boostMakeup = 1.0f;
    juce::NormalisableRange<float> frequencyRange, qRange, boostRange;  // Hz, Q, dB
    ModellingDSP::BrastokDSP::Filter bandFilter, boostShelf, brightFilter;
};

// Flotrel's channel: the standard blocks with the input voicing in place of IR A (the convolver runs only
// IR B), "lead" (8 stages instead of 5, x 4 ahead of the cascade and x 0.85 after the post-tone gain),
// "shift" (shaper 3 on every stage, x 1.75 after the cascade) and knobs that set stage, tone-stack and power
// amp constants; x 4 between IR B and the output gain.
class Flotrel final : public StandardChannel
{
public:
    // `voicing` must outlive the channel; tests pass a copy with another table.
    explicit Flotrel (const StandardChannelData& voicing = flotrel::channel);

    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;
    bool playsIrA() const noexcept override { return false; }

    bool isLead() const noexcept { return lead; }
    bool isShifted() const noexcept { return shift; }
    const ModellingDSP::BrastokDSP::StereoProcessor<FlotrelInput>& getInputVoicing() const noexcept { return inputVoicing; }

    static constexpr float leadInputGain = 4.0f, leadOutputGain = 0.85f, shiftGain = 1.75f, outputBoost = 4.0f;

private:

    bool lead = false, shift = false;  // read once a block
    ModellingDSP::BrastokDSP::StereoProcessor<FlotrelInput> inputVoicing;
};

// One channel behind a selector that hands it every id; the model has no channel switch.
class FlotrelProcessor final : public FixedChainUnit
{
public:
    FlotrelProcessor();
};
} // namespace FixedChain
