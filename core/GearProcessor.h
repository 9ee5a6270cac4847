#pragma once

#include "core/DirtManager.h"

#include <array>
#include <functional>

namespace juce
{
class Component;
class PopupMenu;
class Slider;
} // namespace juce

class IRConvolver;

namespace ModellingDSP
{
// A framework processor with one stereo "Input" and one stereo "Output" bus that answers the
// framework's required operations with empty answers. Gear units derive from it only so that a
// value-tree parameter state can hang their parameters on them; the host never sees them.
class ProcessorBase : public juce::AudioProcessor
{
public:
    ProcessorBase();
    ~ProcessorBase() override = default;

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace ModellingDSP

// One item of a unit's settings list, shown by the editor's settings view.
struct ModuleSettings
{
    juce::Value value;          // usually refers to one of the unit's parameter values
    juce::String name;
    juce::String type;          // "Label", "Slider", "Option" or "Text"
    juce::StringArray choices;  // texts of an "Option" item
    double minimum = 0.0;
    double maximum = 0.0;
    float defaultValue = 0.0f;
    float interval = 0.01f;
    juce::String extraText;
};

// Base of every gear unit. A slot runs process() on the audio thread and everything else on the
// message thread, except where a method says otherwise.
//
// Parameter changes: a unit built with a DirtManager calls attachParameterListeners() in its
// constructor; from then on its parameterChanged() runs on the audio thread, from
// deliverPendingParameterChanges(), which the slot calls before every process().
class GearProcessor : public ModellingDSP::ProcessorBase,
                      public juce::AudioProcessorValueTreeState::Listener
{
public:
    GearProcessor() = default;
    ~GearProcessor() override;

    const juce::String getName() const override { return "Gain"; }

    // [audio thread] One block in place.
    virtual void process (const juce::dsp::ProcessContextReplacing<float>&) noexcept {}
    // [audio thread, via deliverPendingParameterChanges; directly from the unit's own constructor]
    void parameterChanged (const juce::String&, float) override {}
    // [host's prepare thread, or message thread for a unit being built]
    virtual void prepare (juce::dsp::ProcessSpec) {}
    // Null: the unit has no parameters for the slot (no settings text, automation or power link).
    virtual BrastokGUI::DirtManager* getDirtManager() { return nullptr; }
    virtual juce::String getGuiXml() { return {}; }
    // [thread of the host's automation] Forwards to the unit's manager when it has one.
    virtual void setAutomationValue (int automationNumber, float value);
    virtual juce::Array<ModuleSettings> getModuleSettings() { return {}; }
    // [audio thread] The slot's oversampling choice, every block.
    virtual void setOversampling (int) {}
    // [audio thread] BPM, every block.
    virtual void setTempo (int bpm) { tempo = bpm; }
    virtual bool getStateFlag() { return true; }
    // The unit's graphics-pack name ("HOVDAR"); empty for units that keep the base.
    virtual juce::String getPackName() { return {}; }
    virtual juce::Component* createCustomComponent() { return nullptr; }
    virtual void customComponentHook() {}
    // [audio thread] Once, just before the slot swaps the unit out.
    virtual void gearRemoved() {}
    // [any thread] A load or analysis of the unit's own runs off the audio thread, or waits for it.
    virtual bool isWorking() const noexcept { return false; }
    virtual juce::Value getEditorProperty (int) { return {}; }
    virtual void reservedOperation() {}
    // [audio thread] The convolver a unit plays its block through first (a cabinet's), else null.
    virtual IRConvolver* inputConvolver() noexcept { return nullptr; }
    virtual void loadCab (const juce::String&) {}
    // [message side] The cabinet cache was written: a cabinet asked for before it existed loads now.
    virtual void cabinetCacheReady() {}
    virtual juce::String getCurrentItemName() { return getName(); }
    virtual void saveExtraState (juce::ValueTree&) {}
    virtual void loadExtraState (const juce::ValueTree&) {}
    virtual float getMeterValue() { return 0.0f; }
    // Meter `index` of the panel (0 to 1); every meter shows getMeterValue() unless the unit says otherwise.
    virtual float getMeterValueAt (int index) { juce::ignoreUnused (index); return getMeterValue(); }
    virtual bool hasMeter() { return false; }
    virtual bool hasDrovaskMenu() { return false; }
    virtual bool hasVandrelMenu() { return false; }
    virtual void makeDrovaskMenu (juce::PopupMenu&) {}
    virtual void makeVandrelMenu (juce::PopupMenu&) {}
    virtual int getLatencySamples() { return 0; }
    virtual void specialConvertSlider (juce::Slider*) {}
    virtual void guiCreated() {}
    virtual std::array<float, 4> getGuiScale() { return { 1.0f, 1.0f, 0.0f, 0.0f }; }

    // [message thread, unit constructor] Routes every parameter change of `manager` to this unit's
    // parameterChanged on the audio thread, and the manager's host notification.
    void attachParameterListeners (BrastokGUI::DirtManager& manager);

    // [audio thread] Applies the parameter changes recorded since the last block. The slot calls it
    // before every process(); a unit without attached parameters does nothing here.
    void deliverPendingParameterChanges() noexcept;

    int guiRebuildRequest = 0;  // set to 1 by the unit when its panel layout changed
    bool warmingUp = false;     // [message side] during the block of silence a slot runs before staging the unit
    int tempo = 120;            // BPM
    std::function<void (const juce::NamedValueSet&)> setPropertiesCallback;
    juce::dsp::ProcessContextReplacing<float>* dryContext = nullptr;  // rig's dry input, or null
    juce::OwnedArray<juce::Component> panelComponents;
    juce::dsp::Gain<float> inputTrim;   // "aux1", applied by the amp slot
    juce::dsp::Gain<float> outputTrim;  // "aux2", applied by the amp slot
    float lastAux1 = 0.0f;              // dB
    float lastAux2 = 0.0f;              // dB

private:
    BrastokGUI::DirtManager* listenedManager = nullptr;
};

// The empty unit that stands in every slot without gear. Its manager exists but getDirtManager()
// is null, so the slot treats it as a unit without parameters.
class BlankFXProcessor : public GearProcessor
{
public:
    BlankFXProcessor();
    ~BlankFXProcessor() override;

    const juce::String getName() const override { return "None"; }
    juce::String getGuiXml() override;

    const juce::String parameterXml;
    BrastokGUI::DirtManager dirtManager;
};
