#pragma once

#include "core/GearFactory.h"
#include "core/MessageSide.h"
#include "core/ZevoZevevizCommunicator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <optional>

class GraphicsStore;
class PresetManagerHelper;

namespace RadeRedavuvo2
{
// One slot of the chain. It runs its current unit on the audio thread and swaps in a staged one,
// built on the message side by catalogue name, once 60 ms of audio have passed through the slot.
//
// Units live in `processors` (message side only, see MessageSideLock): index 0 is the current unit,
// index 1 the staged unit (swap pending) or the unit swapped out. The audio thread never takes a
// lock: the message side hands a staged unit over through `stagedUnit`, the audio thread takes it
// with one compare-and-swap at the swap and publishes the unit it now plays in `currentUnit`. A unit
// leaves index 0 only through that swap, and is retired (and deleted by the 33 ms timer) only after
// the message side has seen the swap complete, so the audio thread never uses a deleted unit.
class ZevoZeveviz : public juce::Component,
                    private juce::Value::Listener,
                    private juce::Timer
{
public:
    // `requestOutputFade`: asks the processor's output fade to go to silence; called on the message
    // side when a unit is staged (the fade itself only moves on the audio thread). May be empty.
    ZevoZeveviz (std::function<void()> requestOutputFade, bool draggable);
    // [message side] Posted work of this slot does nothing from here on; then the units go.
    ~ZevoZeveviz() override;

    // [audio thread] One block in place through the current unit. Lock-free: a few atomic loads, and
    // one compare-and-swap and two stores on the block of a swap.
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [message side: host's prepare call] Prepares the current and a staged unit; sets the swap delay to 60 ms.
    void prepare (juce::dsp::ProcessSpec spec);

    // [any thread] Starts a gear change: "_empty_" is ignored; a name containing "CAB:" is a cabinet
    // request. Off the message side the whole change is posted to the message thread.
    void setGear (const juce::String& name, const juce::ValueTree* settings, bool keepCurrent);

    // [message side, and the 33 ms timer] A unit whose output block was not finite has been silenced by the
    // audio thread and left out of play since: prepares it again (clearing its state) and lets it play.
    void recoverFaultedUnit();
    bool isUnitFaulted() const noexcept { return unitFaulted.load (std::memory_order_acquire); }

    // [message side] A new unit for a catalogue name; never null. The caller owns it.
    GearProcessor* getGearProcessor (const juce::String& name) const;

    // [message side] The slot's settings text, and setting the gear from one.
    juce::String getSlotState();
    void setGearFromXml (const juce::String& text);
    void setGearFromTree (const juce::ValueTree& tree);

    // [audio thread] Forwards host automation to the unit that plays.
    void setAutomationValue (int automationNumber, float value) noexcept;

    // [message side] Rebuilds the slot's panel from the newest unit (the non-visual half: refreshes
    // guiXml and hasModuleSettings, then calls panelBuilder when the editor installed one).
    void createGUI();
    void updateComponents() { createGUI(); }

    // [message side] The name of the unit that plays: empty until the first swap.
    juce::String getCurrentGearName();
    juce::String getRequestedGearName() const;
    int getNumRetiredProcessors() const { return retiredProcessors.size(); }
    int getSwapDelaySamples() const noexcept { return swapDelaySamples; }
    // [any thread] The unit the audio thread plays now; diagnostics and tests (it may leave at any block).
    GearProcessor* getCurrentProcessor() const noexcept { return currentUnit.load (std::memory_order_acquire); }

    // The table units are built through. The owner sets the catalogue (builtInGearFactory); until
    // then every name gives the empty unit.
    void setGearFactory (const GearFactory* f) noexcept { factory = f != nullptr ? f : &GearFactory::emptyOnly(); }
    const GearFactory& getGearFactory() const noexcept { return *factory; }

    static constexpr int ampSlotKind = 2;
    static constexpr int dropSlotPanelsCommand = 90210;  // sent to the editor on a gear change
    static constexpr int maxOversamplingChoice = 4;

    // Read by others.
    std::atomic<bool> swapPending { false };
    std::atomic<bool> powerOn { true };
    std::atomic<bool> guiRebuildPending { false };
    std::atomic<int> oversamplingChoice { 0 };
    std::atomic<bool> gearAssigned { false };
    GearProcessor* newestProcessor = nullptr;  // message side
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
    PresetManagerHelper* presetManagerHelper = nullptr;  // module presets; may be null

    juce::Value powerValue { juce::var (true) };
    juce::Value localPowerValue { juce::var (true) };

    // Editor hooks. panelCallback is called with -1 by a gear change; editorCommand receives
    // dropSlotPanelsCommand; panelBuilder turns guiXml into widgets; meterSink receives the newest
    // unit's meter value on every timer tick when the unit has a meter.
    std::function<void (float)> panelCallback;
    std::function<void (int)> editorCommand;
    std::function<void()> panelBuilder;
    std::function<void (float)> meterSink;
    // The settings button's click action, and the notification after every panel rebuild (createGUI).
    std::function<void()> settingsAction;
    std::function<void()> onPanelRebuilt;
    // Told the current item name after every panel rebuild; when null, the nearest parent that is a
    // ZevoZevevizCommunicator is told. The amp slot sits in no holder: the editor points this at its footer.
    ZevoZevevizCommunicator* gearNameReceiver = nullptr;

    const bool draggable;

private:
    void timerCallback() override;
    void valueChanged (juce::Value& value) override;

    // What the audio thread needs of a unit besides the unit: resolved on the message side when the
    // unit is staged, so that no block looks a parameter up by name.
    struct UnitBindings
    {
        std::atomic<float>* aux1 = nullptr;  // dB; null without a manager
        std::atomic<float>* aux2 = nullptr;
        bool hasManager = false;
        bool hasPower = false;
    };
    static UnitBindings bindingsFor (GearProcessor& unit);

    // [audio thread] Takes the staged unit over, when the message side still offers it.
    void swapInStagedUnit() noexcept;
    // [message side] Brings `processors` up to date with a swap the audio thread made; waits out the
    // few instructions of a swap in progress. After it, no unit but index 0 is in the audio thread's hands.
    void settleHandOver();
    // [message side] Takes a staged unit back from the audio thread unless it was swapped in already.
    void withholdStagedUnit();

    // [message side] setGear's steps after the name bookkeeping.
    void changeGear (juce::String name, std::optional<juce::ValueTree> settings, bool keepCurrent);
    void runGuiStep (const juce::String& name);
    void runBuildStep (juce::String name, std::optional<juce::ValueTree> settings, bool keepCurrent,
                       juce::String pendingCab, std::uint64_t generation);
    void applySettings (GearProcessor& unit, BrastokGUI::DirtManager& manager, const juce::ValueTree& settings);
    static BrastokGUI::DirtManager* settingsManagerOf (GearProcessor& unit);
    static void prepareTrims (GearProcessor& unit, double sampleRate);

    // Message side.
    juce::OwnedArray<GearProcessor> processors;
    juce::OwnedArray<GearProcessor> retiredProcessors;
    GearProcessor* handedOver = nullptr;  // index 1 while offered to the audio thread, until seen swapped in
    juce::String currentGearName, stagedGearName;

    // Hand-over between the message side and the audio thread.
    std::atomic<GearProcessor*> stagedUnit { nullptr };   // offered; taken by the swap
    std::atomic<GearProcessor*> currentUnit { nullptr };  // published by the audio thread after a swap
    UnitBindings stagedBindings;  // written before stagedUnit is set, read after it is taken

    // Audio thread.
    GearProcessor* playing = nullptr;
    UnitBindings playingBindings;
    GearProcessor* swappedInProcessor = nullptr;
    std::atomic<int> swapCounter { 0 };  // reset by the message side when it stages
    std::atomic<bool> unitFaulted { false };  // set by the audio thread, cleared by the message side
    int swapDelaySamples = 220500;

    juce::String requestedGearName { "_empty_" };
    juce::SpinLock requestedNameLock;
    std::uint64_t buildGeneration = 0;  // message side: the newest build step queued

    juce::NamedValueSet rememberedSettings;
    std::function<void()> requestOutputFade;
    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    const GearFactory* factory = &GearFactory::emptyOnly();
    AliveToken alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZevoZeveviz)
};
} // namespace RadeRedavuvo2
