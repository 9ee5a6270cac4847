#pragma once

#include "core/ModelledGearUnit.h"
#include "dsp/FilterBank.h"
#include "dsp/FixedIRConvolver.h"
#include "dsp/PowerAmp.h"
#include "dsp/Drive.h"
#include "dsp/Tube.h"

#include <span>

namespace FixedChain
{
template <typename Param>
struct IndexedValue;

// The three-channel Klanma amp. The unit holds every block of its red, orange and green channels and runs
// the chosen one itself: "orangeRedChannel" at exactly 1 plays red, otherwise "greenChannel" at exactly 1
// plays green and anything else orange. The choice is made anew every block, with no fade. Red has its own
// knob row ("red..."); orange and green share the orange row, green taking its drive from "orangeGain"
// through a taper of its own. Tone controls are filter groups; the master works through fixed gains, a
// low-shelf bank, the power amp's asymmetry and a tanh factor ahead of IR B. "diode", "spongy", "test1",
// "test2", "6l6", "funkgain" and "clean" are stored with the unit's state but read by nothing.
//
// [audio thread] process, parameterChanged (delivered before the block) and setOversampling; prepare while
// the unit is not processing. Nothing here allocates after prepare.
class KlanmaProcessor final : public ModelledGearUnit
{
public:
    using Bank = ModellingDSP::BrastokDSP::FilterBank;
    using Group = ModellingDSP::BrastokDSP::FilterGroup;
    using Cascade = ModellingDSP::BrastokDSP::TubeCascade;
    using PowerAmps = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmp>;
    using Scratchers = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::Scratcher>;
    using PostBiases = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PostBias>;
    using Convolver = ModellingDSP::BrastokDSP::FixedIRConvolver;

    KlanmaProcessor();
    ~KlanmaProcessor() override;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    void parameterChanged (const juce::String& id, float value) override;
    // Both convolvers at the host rate, then every bank, group, cascade and block of all three channels.
    void prepare (juce::dsp::ProcessSpec spec) override;
    // [message thread] The six items of the rear panel: channel voicings, impedance and tube.
    juce::Array<ModuleSettings> getModuleSettings() override;
    // Choice 0..4 to both cascades; the one not playing switches when its channel next runs.
    void setOversampling (int choice) override;

    // The tube values every stage of the red and orange cascades gets when built, in the order applied.
    static std::span<const IndexedValue<ModellingDSP::BrastokDSP::TubeParam>> cascadeConstantTable() noexcept;

    enum class Channel
    {
        red,
        orange,
        green
    };
    // The channel the next block plays.
    Channel getPlayingChannel() const noexcept { return redFlag ? Channel::red : (green ? Channel::green : Channel::orange); }

    float getRedDrive() const noexcept { return redDrive; }
    float getOrangeDrive() const noexcept { return orangeDrive; }
    float getGreenDrive() const noexcept { return greenDrive; }
    float getRedMaster() const noexcept { return redMaster; }
    float getOrangeMaster() const noexcept { return orangeMaster; }
    float getRedLevel() const noexcept { return redLevel; }
    float getOrangeLevel() const noexcept { return orangeLevel; }
    float getImpedanceGain() const noexcept { return impedanceGain; }
    bool isRedVintage() const noexcept { return redVintage; }
    bool isOrangeVintage() const noexcept { return orangeVintage; }

    // The gain the master gives ahead of its bank (0 at 0, 1 at 3) and the tanh factor ahead of IR B.
    static float masterGain (float m) noexcept;
    static float masterTanh (float m) noexcept;
    // The orange scratcher's amount for an orange drive: 0 up to orangeGain 3, 5.82 x 2/3 from 5 on.
    float orangeScratchAmount() const noexcept;

    const Bank& getImpedanceBank() const noexcept { return impedanceBank; }
    const Bank& getRedVintageBank() const noexcept { return redVintageBank; }
    const Bank& getOrangeVintageBank() const noexcept { return orangeVintageBank; }
    const Bank& getRedGainBank() const noexcept { return redGainBank; }
    const Bank& getGreenGainBank() const noexcept { return greenGainBank; }
    const Bank& getRedMasterBank() const noexcept { return redMasterBank; }
    const Bank& getOrangeMasterBank() const noexcept { return orangeMasterBank; }
    const Bank& getRedPostCascadeBank() const noexcept { return redPostCascadeBank; }
    const Bank& getOrangePostCascadeBank() const noexcept { return orangePostCascadeBank; }
    // Bass, mid, treble, presence.
    std::array<const Group*, 4> getRedGroups() const noexcept { return { &redBass, &redMid, &redTreble, &redPresence }; }
    std::array<const Group*, 4> getOrangeGroups() const noexcept { return { &orangeBass, &orangeMid, &orangeTreble, &orangePresence }; }
    const Cascade& getRedCascade() const noexcept { return redCascade; }
    const Cascade& getOrangeCascade() const noexcept { return orangeCascade; }
    const Scratchers& getRedScratcher() const noexcept { return redScratcher; }
    const Scratchers& getOrangeScratcher() const noexcept { return orangeScratcher; }
    const PowerAmps& getRedPowerAmp() const noexcept { return redPowerAmp; }
    const PowerAmps& getOrangePowerAmp() const noexcept { return orangePowerAmp; }
    const PostBiases& getRedPostBias() const noexcept { return redPostBias; }
    const PostBiases& getOrangePostBias() const noexcept { return orangePostBias; }
    const Convolver& getMainConvolver() const noexcept { return mainConvolver; }
    const Convolver& getGreenConvolver() const noexcept { return greenConvolver; }

private:
    void processRed (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void processOrangeOrGreen (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Channel choice and voicing, read once a block.
    int redFlag = 1;
    bool green = false;
    float redDrive = 9.3f;
    float redMaster = 0.3f;   // knob / 10
    float redLevel = 1.0f;    // linear
    bool redVintage = false;
    float orangeDrive = 3.78f;
    float greenDrive = 13.43f;
    float orangeMaster = 0.3f;
    float orangeLevel = 1.0f;
    bool orangeVintage = false;
    float impedanceGain = 1.0f;

    Bank impedanceBank, redVintageBank;
    Group redPresence, redMid, redBass, redTreble;
    Bank redGainBank, redPostCascadeBank, redMasterBank;
    PostBiases redPostBias, orangePostBias;
    Bank orangeVintageBank, greenGainBank;
    Group orangeTreble, orangeMid, orangeBass;
    Bank orangePostCascadeBank;
    Group orangePresence;
    Bank orangeMasterBank;
    const juce::NormalisableRange<float> redGainTaper;
    Convolver mainConvolver;
    Cascade redCascade;
    Scratchers redScratcher;
    PowerAmps redPowerAmp;
    const juce::NormalisableRange<float> orangeGainTaper, greenGainTaper;
    Convolver greenConvolver;
    Cascade orangeCascade;
    Scratchers orangeScratcher;
    PowerAmps orangePowerAmp;
};
} // namespace FixedChain
