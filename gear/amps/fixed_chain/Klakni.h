#pragma once

#include "dsp/Drive.h"
#include "gear/amps/fixed_chain/FixedChainUnit.h"
#include "gear/amps/fixed_chain/StandardChannel.h"
#include "gear/effects/RampedGain.h"

namespace FixedChain
{
namespace klakni
{
    // The voicing of each kind (0 red, 1 orange, 2 clean): its table, IR A length, kill bank and the stage
    // constants all three share.
    extern const StandardChannelData kinds[3];
    extern const FixedChainModel model;
} // namespace klakni

// One Klakni channel; its kind (0, 1 or 2) picks the table and kill bank and changes gains, the stages in use
// and parts of the chain. The standard channel's blocks in another order, with a ramped input gain, a
// rectified-harmonic stage ahead of it and a positive-half gain after the power amp (kinds 0 and 1), the tilt
// pairs and the kill bank ahead of the cascade, and tube-stage gains and drive set again in every block.
// Knob ids: "gain", "low", "high", "bass", "mid", "treble", "depth", "presence", "master", "kill", "sweep".
//
// [audio thread] process, parameterChanged (delivered before the block) and setIntMode; prepare while the
// unit is not processing. Nothing here allocates after prepare.
class KlakniChannel final : public StandardChannel
{
public:
    explicit KlakniChannel (int kind);

    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    int getKind() const noexcept { return kind; }
    bool isKillOn() const noexcept { return tight; }
    // Tube stage 1's first input gain in kinds 0 and 1, and in kind 2.
    float getStageGain() const noexcept { return stageGain; }
    float getCleanStageGain() const noexcept { return cleanStageGain; }
    const Effects::RampedGain& getGainStage() const noexcept { return gainStage; }
    const ModellingDSP::BrastokDSP::FilterBank& getKillBank() const noexcept { return *getTightBank(); }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::Scratcher>& getScratcher() const noexcept { return scratcher; }
    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PostBias>& getPostBias() const noexcept { return postBias; }

private:
    bool isClean() const noexcept { return kind == 2; }
    void setGain (float p) noexcept;
    // Stage gains and drive of the kind and the gain knob, and the stages in use. [audio thread]
    void applyTubeSettings() noexcept;

    const int kind;
    float stageGain = 1.5f;
    float cleanStageGain = 1.0f;
    const juce::NormalisableRange<float> cleanGainRange, sweepRange;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PostBias> postBias;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::Scratcher> scratcher;
    Effects::RampedGain gainStage { 0.02 };
};

// Three Klakni channels of kinds 0, 1, 2 behind the channel selector (prefixes none, "_F_", "_C_"), the output
// x 4.16. No "channel" parameter: the radio toggles "RD", "FT" and "CL" request channel 0, 1 or 2 when they go
// to exactly 1, and go no further. "sweep" reaches channel 0 only.
class KlakniProcessor final : public FixedChainUnit
{
public:
    KlakniProcessor();

    // [message thread] "Tonestack Settings", then the "Sweep" slider bound to "sweep" (0 to 10).
    juce::Array<ModuleSettings> getModuleSettings() override;

    KlakniChannel& getKlakniChannel (int index) const { return static_cast<KlakniChannel&> (getChannel (index)); }

protected:
    void routeParameter (const juce::String& id, float value) override;
};
} // namespace FixedChain
