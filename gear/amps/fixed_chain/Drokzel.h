#pragma once

#include "dsp/FilterBank.h"
#include "dsp/FixedIRConvolver.h"
#include "dsp/LinearRamp.h"
#include "dsp/PowerAmp.h"
#include "dsp/ToneStack.h"
#include "dsp/Tube.h"
#include "gear/amps/fixed_chain/FixedChainUnit.h"

namespace FixedChain
{
// One Drokzel channel, built as the drive (highGain) or the clean variant: a smoothed input gain, IR A, a
// switchable bright peak, the inverted tube cascade (7 or 4 stages), tone stack, power amp with
// drive-compensated level and master boost, IR B and fixed output gains (the clean variant x 0.1 more).
// The drive variant's convolver normalises both responses when it loads them.
//
// [audio thread] process, parameterChanged (delivered before the block) and setIntMode; prepare while the
// unit is not processing. Nothing here allocates after prepare.
class DrokzelChannel : public ModellingDSP::AmpChannelGenericProcessor
{
public:
    explicit DrokzelChannel (bool highGain);

    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // Knob values 0..10: "gain", "bass", "mid", "treble", "depth", "presence", "master"; switches "bright",
    // "shift", "boost". Anything else does nothing.
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;
    // Oversampling choice 0..4 (1x..16x) for the tube cascade.
    void setIntMode (int choice) override;

    bool isHighGain() const noexcept { return highGain; }
    bool isBright() const noexcept { return bright; }
    float getMaster() const noexcept { return master; }
    float getDrive() const noexcept { return drive; }
    const ModellingDSP::BrastokDSP::LinearRamp& getGainStage() const noexcept { return gainStage; }
    float getPowerAmpLevel() const noexcept;
    float getLevelBoost() const noexcept;
    // The fixed gain after IR B.
    float getOutputGain() const noexcept;
    const ModellingDSP::BrastokDSP::FilterBank& getBrightBank() const noexcept { return brightBank; }
    const ModellingDSP::BrastokDSP::TubeCascade& getTubes() const noexcept { return tubes; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmp>& getPowerAmp() const noexcept { return powerAmp; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack>& getToneStack() const noexcept { return toneStack; }
    const ModellingDSP::BrastokDSP::FixedIRConvolver& getConvolver() const noexcept { return convolver; }

    // The constant tables both variants apply when built, in the order the constructor applies them.
    struct ConstantTables
    {
        std::span<const IndexedValue<ToneStackParam>> toneStack;
        std::span<const IndexedValue<TubeParam>> tubes;
        std::span<const IndexedValue<PowerAmpParam>> powerAmp;
    };
    static ConstantTables constantTables() noexcept;

private:
    const bool highGain;
    ModellingDSP::BrastokDSP::LinearRamp gainStage;  // linear gain, 20 ms ramp once prepared
    ModellingDSP::BrastokDSP::FilterBank brightBank;
    float master = 0.5f;      // "master" / 10
    float drive = 0.0065f;    // the power amp's drive from the master
    bool bright = false;      // read once a block
    ModellingDSP::BrastokDSP::TubeCascade tubes;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmp> powerAmp;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack> toneStack;
    ModellingDSP::BrastokDSP::FixedIRConvolver convolver;
    const juce::NormalisableRange<float> trebleRange, driveRange;
};

namespace drokzel
{
    extern const FixedChainModel model;
}

// Two Drokzel channels behind the channel selector: 0 the clean channel (ids with the prefix "clean"),
// 1 the drive channel (plain ids, the default).
class DrokzelProcessor final : public FixedChainUnit
{
public:
    DrokzelProcessor();

    DrokzelChannel& getDrokzelChannel (int index) const { return dynamic_cast<DrokzelChannel&> (getChannel (index)); }
};
} // namespace FixedChain
