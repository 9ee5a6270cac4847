#pragma once

#include "core/GearFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <optional>

class GraphicsStore;

namespace RadeRedavuvo2
{
// One slot of the chain. It runs its current unit on the audio thread and swaps in a staged one,
// built on the message thread by catalogue name, once 60 ms of audio have passed through the slot.
//
// Units live in `processors`: index 0 is current, index 1 the staged unit (swap pending) or the unit
// swapped out. The slot lock (processors' critical section) guards every read and edit of that array;
// the audio thread holds it only for pointer work (and the one gearRemoved call of a swap), never
// while a unit processes. Units leave through `retiredProcessors`, emptied by the 33 ms timer.
class ZevoZeveviz : public juce::Component,
                    private juce::Value::Listener,
                    private juce::Timer
{
public:
    // `requestOutputFade`: asks the processor's output fade to go to silence; called on the message
    // thread when a unit is staged (the fade itself only moves on the audio thread). May be empty.
    ZevoZeveviz (std::function<void()> requestOutputFade, bool draggable);
    ~ZevoZeveviz() override;

    // [audio thread] One block in place through the current unit.
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [host's prepare thread] Prepares the current and a staged unit; sets the swap delay to 60 ms.
    void prepare (juce::dsp::ProcessSpec spec);

    // [any thread] Starts a gear change: "_empty_" is ignored; a name containing "CAB:" is a cabinet
    // request. Off the message thread the whole change is posted to the message thread.
    void setGear (const juce::String& name, const juce::ValueTree* settings, bool keepCurrent);

    // [message thread] A new unit for a catalogue name; never null. The caller owns it.
    GearProcessor* getGearProcessor (const juce::String& name) const;

    // [message thread] The slot's settings text, and setting the gear from one.
    juce::String getSlotState();
    void setGearFromXml (const juce::String& text);
    void setGearFromTree (const juce::ValueTree& tree);

    // [any thread] Forwards host automation to the current unit. Holds the slot lock for the few
    // parameter stores so the unit cannot leave meanwhile.
    void setAutomationValue (int automationNumber, float value);

    // [message thread] Rebuilds the slot's panel from the newest unit (the non-visual half: refreshes
    // guiXml and hasModuleSettings, then calls panelBuilder when the editor installed one).
    void createGUI();
    void updateComponents() { createGUI(); }

    juce::String getCurrentGearName() const;
    juce::String getRequestedGearName() const;
    int getNumRetiredProcessors() const;
    int getSwapDelaySamples() const noexcept { return swapDelaySamples; }
    GearProcessor* getCurrentProcessor() const;  // element 0; message-thread diagnostics and tests

    // The table units are built through. The owner sets the catalogue (builtInGearFactory); until
    // then every name gives the empty unit.
    void setGearFactory (const GearFactory* f) noexcept { factory = f != nullptr ? f : &GearFactory::emptyOnly(); }

    static constexpr int ampSlotKind = 2;
    static constexpr int dropSlotPanelsCommand = 90210;  // sent to the editor on a gear change
    static constexpr int maxOversamplingChoice = 4;

    // Read by others.
    std::atomic<bool> swapPending { false };
    std::atomic<bool> powerOn { true };
    std::atomic<bool> guiRebuildPending { false };
    std::atomic<int> oversamplingChoice { 0 };
    std::atomic<bool> gearAssigned { false };
    GearProcessor* newestProcessor = nullptr;  // message thread
    bool hasModuleSettings = false;
    juce::String guiXml;

    // Written by the processor.
    int slotKind = -1;
    int tempo = 120;
    juce::dsp::ProcessContextReplacing<float>* dryContext = nullptr;
    juce::AudioProcessor* hostProcessor = nullptr;
    juce::String changeParameterId;
    std::function<void()> onUnitParameterChanged;
    std::function<void (const juce::NamedValueSet&)> onUnitProperties;
    GraphicsStore* graphicsStore = nullptr;

    juce::Value powerValue { juce::var (true) };
    juce::Value localPowerValue { juce::var (true) };

    // Editor hooks. panelCallback is called with -1 by a gear change; editorCommand receives
    // dropSlotPanelsCommand; panelBuilder turns guiXml into widgets; meterSink receives the newest
    // unit's meter value on every timer tick when the unit has a meter.
    std::function<void (float)> panelCallback;
    std::function<void (int)> editorCommand;
    std::function<void()> panelBuilder;
    std::function<void (float)> meterSink;

    const bool draggable;

private:
    void timerCallback() override;
    void valueChanged (juce::Value& value) override;

    // [message thread] setGear's steps after the name bookkeeping.
    void changeGear (juce::String name, std::optional<juce::ValueTree> settings, bool keepCurrent);
    void runGuiStep (const juce::String& name);
    void runBuildStep (juce::String name, std::optional<juce::ValueTree> settings, bool keepCurrent,
                       juce::String pendingCab, std::uint64_t generation);
    void applySettings (GearProcessor& unit, BrastokGUI::DirtManager& manager, const juce::ValueTree& settings);
    static BrastokGUI::DirtManager* settingsManagerOf (GearProcessor& unit);
    static void prepareTrims (GearProcessor& unit, double sampleRate);

    juce::OwnedArray<GearProcessor, juce::CriticalSection> processors;
    juce::OwnedArray<GearProcessor, juce::CriticalSection> retiredProcessors;
    GearProcessor* swappedInProcessor = nullptr;  // audio thread
    std::atomic<int> swapCounter { 0 };
    int swapDelaySamples = 220500;

    // Names: the staged unit's name is prepared at staging and swapped into currentGearName by the
    // audio thread, both under the slot lock, so publishing neither allocates nor frees.
    juce::String currentGearName;
    juce::String stagedGearName;
    juce::String requestedGearName { "_empty_" };
    juce::SpinLock requestedNameLock;
    std::atomic<std::uint64_t> requestGeneration { 0 };

    juce::NamedValueSet rememberedSettings;
    std::function<void()> requestOutputFade;
    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    const GearFactory* factory = &GearFactory::emptyOnly();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZevoZeveviz)
};
} // namespace RadeRedavuvo2
