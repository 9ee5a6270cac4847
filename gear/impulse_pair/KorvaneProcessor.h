#pragma once

#include "core/GearProcessor.h"
#include "gear/impulse_pair/KorvaneRoster.h"

// The gear unit that hosts one second-generation model, chosen once by its display name. Everything but
// the power switch, the pedals' gain floor and the panel choice is the model's.
//
// Parameter changes reach parameterChanged on the audio thread at the start of the next block (the slot
// delivers them); the constructor's own calls stay direct.
class KorvaneProcessor final : public GearProcessor
{
public:
    // [message thread] `displayName` with blanks, as the factory resolves it; the model is the first roster
    // row of that name. A name without a row, or a row without a creator, gives a unit without a model: it
    // passes audio through and still answers every call.
    explicit KorvaneProcessor (const juce::String& displayName,
                               std::span<const Korvane::RosterRow> rosterRows = Korvane::roster());
    ~KorvaneProcessor() override;

    const juce::String getName() const override { return displayName; }
    // [audio thread] The model's chain while the power is on; otherwise the block is left as it is.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // [audio thread] "power" switches on at exactly 1; a pedal's "gain" never goes below 0.8. Every id,
    // these two included, then goes on to the model.
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    BrastokGUI::DirtManager* getDirtManager() override { return &dirtManager; }
    // [message thread] The model's panel; empty for a name outside the second-generation name tables.
    juce::String getGuiXml() override { return layoutText; }
    // [audio thread] Handed to the model every block; the model ignores a repeat.
    void setOversampling (int choice) override;

    bool isPowered() const noexcept { return powerOn; }
    bool isPedal() const noexcept { return pedal; }
    ModellingDSP::AmpChannelGenericProcessor* getModel() const noexcept { return model.get(); }
    const juce::String& getParameterXml() const noexcept { return parameterXml; }

private:
    KorvaneProcessor (const Korvane::RosterRow* row, const juce::String& displayName);

    bool powerOn = true;
    const juce::String displayName;
    const bool pedal;
    const juce::String layoutText;
    // Amps and pedals share one parameter list.
    const juce::String parameterXml;
    // Declared before the manager: the manager (and with it every listener) goes first on teardown.
    const Korvane::ModelPointer model;
    BrastokGUI::DirtManager dirtManager;
};
