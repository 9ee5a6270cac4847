#pragma once

#include "dsp/Gates.h"
#include "dsp/LevelMeter.h"
#include "gear/mixing/LevelAndMix.h"
#include "gear/mixing/MixingUnit.h"

// The channel noise gate: a key (the channel's own input, or the slot's dry input with "dvsidechain" on)
// through the side-chain high-pass and low-pass, against the threshold with attack, hold and release; the
// gain opens and closes both channels, then "level" and "mix" follow. "key" plays the filtered key
// instead, without level, mix or meter. No oversampler: power off passes the block unchanged.
//
// The external key is read only up to the length of the dry input; past its end (or with none) the key is
// silence, and key listen leaves those samples as they are. The lamp shows the output level raised to
// 5/12 and keeps its last value while power is off.
class GateProcessor : public Mixing::MixingUnit
{
public:
    GateProcessor();

    // [message thread] Output level^(5/12), 0..1.
    float getMeterValue() override;
    bool hasMeter() override { return true; }
    // [message thread] "Gate", a separator, "SideChain", then "Internal Sidechain" and "External Sidechain"
    // with the tick on the choice; an item moves "dvsidechain" inside one change gesture.
    void makeDrovaskMenu (juce::PopupMenu& menu) override;

    const ModellingDSP::BrastokDSP::SimpleGate& getGate() const noexcept { return gate; }
    const Mixing::LevelAndMix& getLevelAndMix() const noexcept { return levelAndMix; }
    bool isKeyListening() const noexcept { return keyListen; }
    bool usesExternalKey() const noexcept { return externalSideChain; }

protected:
    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;

private:
    // One piece of the block; `offset` is where it starts in the block (and in the dry input).
    void processPiece (const juce::dsp::AudioBlock<float>& piece, size_t offset) noexcept;
    void redesign (ModellingDSP::BrastokDSP::MatchedBiquad& filter, float frequency) noexcept;

    bool externalSideChain = false;
    bool keyListen = false;
    ModellingDSP::BrastokDSP::SimpleGate gate;
    Mixing::LevelAndMix levelAndMix;
    ModellingDSP::BrastokDSP::LevelMeter meter;
};
