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
class ZevoZeveviz;
class SlotTicker;

// The widget half of a slot's panel build, which lives above this layer (editor/slots): one object
// serves every slot of the process and is installed by the editor. Without it a slot shows only its
// unit's custom panel. [message thread]
class SlotPanelLayer
{
public:
    virtual ~SlotPanelLayer() = default;
    // Widgets from slot.guiXml into the displayed unit's panelComponents, their images and meters, the
    // placement at the slot's size and, on the amp slot, the helper strip.
    virtual void updateComponents (ZevoZeveviz& slot) = 0;
    // Binds the displayed unit's widgets to its parameters.
    virtual void bindWidgets (ZevoZeveviz& slot) = 0;
    // Meter i of slot.meters shows the displayed unit's meter value i.
    virtual void feedMeters (ZevoZeveviz& slot) = 0;
    // Whether updateComponents would find every picture of the displayed unit's panel decoded. When not,
    // their decoding goes on off the message thread and the slot asks again on a later tick, so that a
    // tick never waits for a picture.
    virtual bool picturesDecoded (ZevoZeveviz&) { return true; }
};

// One slot of the chain. It runs its current unit on the audio thread and swaps in a staged one,
// built on the message side by catalogue name, once 60 ms of audio have passed through the slot.
//
// Units live in `processors` (message side only, see MessageSideLock): index 0 is the current unit,
// index 1 the staged unit (swap pending) or the unit swapped out. The audio thread never takes a
// lock: the message side hands a staged unit over through `stagedUnit`, the audio thread takes it
// with one compare-and-swap at the swap and publishes the unit it now plays in `currentUnit`. A unit
// leaves index 0 only through that swap, and is retired (and deleted by the next tick of the shared
// SlotTicker) only after the message side has seen the swap complete, so the audio thread never uses
// a deleted unit.
class ZevoZeveviz : public juce::Component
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

    // [audio thread] For a slot the processor leaves out of its mix while its unit is switched off (a
    // cabinet): takes a staged unit over when its time has come, hands the playing unit its parameter changes
    // and answers whether the unit is switched on (powerOn, as the unit plays). A slot left out counts the
    // block toward its swap; one played gets processBlock next, which delivers nothing more in that block, so
    // the unit plays with the power the answer saw.
    bool startBlock (int numSamples) noexcept;

    // [message side: host's prepare call] Prepares the current and a staged unit; sets the swap delay to 60 ms.
    void prepare (juce::dsp::ProcessSpec spec);

    // [any thread] Starts a gear change: "_empty_" is ignored; a name containing "CAB:" is a cabinet
    // request. Off the message side the whole change is posted to the message thread.
    void setGear (const juce::String& name, const juce::ValueTree* settings, bool keepCurrent);

    // [message side, and the SlotTicker] A unit whose output block was not finite has been silenced by the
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

    // [message thread] Tells the holder (or the footer) the unit's item name; unless the panel is built,
    // builds it for the displayed unit (newestProcessor) from guiXml: widgets placed over the background,
    // the unit's custom panel over the whole slot, the amp strip; then deletes the panel of the unit
    // no longer shown, binds the widgets and names the unit again.
    void createGUI();
    // [message thread] The layout step of createGUI.
    void updateComponents();
    // [message thread] The displayed unit's custom panel, if it has one, shown over the whole slot.
    juce::Component* addCustomPanel();

    // [message thread] The module preset menu of the unit: none for the empty unit. Its items do
    // nothing once the slot's unit was replaced.
    std::optional<juce::PopupMenu> makeModulePresetMenu();
    void modulePresetMenu (juce::PopupMenu::Options options);

    // Counts the units the slot has shown: an action made for one unit compares it before it runs.
    std::uint64_t getUnitGeneration() const noexcept { return unitGeneration; }

    // The widget layer every slot builds its panel with; null: none.
    static void setPanelLayer (SlotPanelLayer* layer) noexcept;
    static SlotPanelLayer* getPanelLayer() noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    // The dragging hand while the slot is draggable and holds gear (named neither "None" nor empty), else
    // the normal cursor.
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override {}
    // Pixels a press must move before it drags the slot.
    static constexpr int dragThreshold = 10;

    // [message thread] A tick's work: the panel's rebuild once the slot shows in its window and its pictures
    // are decoded (when `mayBuild`: a tick builds one panel), meters while it shows, deletion of retired
    // units, preparing a silenced unit again. The shared SlotTicker runs it while hasPendingWork holds.
    // True when it built the panel.
    bool runPendingWork (bool mayBuild = true);
    // [message thread] The slot and every component above it, up to the top one (the window's content,
    // which its window shows), are visible: a panel built now would show.
    bool showsInItsWindow() const;
    // [message thread] A panel to build for a slot that shows: it waits for the next tick or its pictures.
    bool waitsToBuild() const;
    bool hasPendingWork() const noexcept;
    // [message thread] What the audio thread handed over: a silenced unit to prepare again, a unit
    // parameter change to tell the owner of. SlotTicker runs it when woken (wakeFromAudio) and on each tick.
    void serveAudioHandOver();
    void parentHierarchyChanged() override;

    // [message side] The name of the unit that plays: empty until the first swap.
    juce::String getCurrentGearName();
    juce::String getRequestedGearName() const;
    int getNumRetiredProcessors() const { return retiredProcessors.size(); }
    int getSwapDelaySamples() const noexcept { return swapDelaySamples; }
    // [the thread that runs the blocks, between them] No gear change is queued or being built, and the
    // playing unit has no load or analysis of its own in flight.
    bool isSettled() const noexcept;
    // [any thread] No gear change is queued or being built: every requested unit is staged or playing.
    bool hasChangesInFlight() const noexcept { return changesInFlight.load (std::memory_order_acquire) != 0; }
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
    // Whether the playing unit is switched on as it played its last block: its own "power" as it took it (the
    // slot's own switch for a unit without one). Written on the audio thread only.
    std::atomic<bool> powerOn { true };
    std::atomic<bool> unitParameterChangePending { false };  // a unit's parameter changed off the message thread
    std::atomic<bool> guiRebuildPending { true };  // the first unit's panel too, once the slot has a parent
    std::atomic<int> oversamplingChoice { 0 };
    std::atomic<bool> gearAssigned { false };
    GearProcessor* newestProcessor = nullptr;  // message side
    bool hasModuleSettings = false;
    juce::String guiXml;

    // Written by the processor.
    std::atomic<bool> nonRealtime { false };  // passed on to the playing unit at each block
    int slotKind = -1;
    int tempo = 120;
    juce::dsp::ProcessContextReplacing<float>* dryContext = nullptr;
    // A slot whose unit plays its block just before this one's, on the same thread: this unit's input
    // convolver follows the leader unit's (IRConvolver::leader).
    ZevoZeveviz* leader = nullptr;

private:
    // What the audio thread needs of a unit besides the unit: resolved on the message side when the
    // unit is staged, so that no block looks a parameter up by name.
    struct UnitBindings
    {
        std::atomic<float>* aux1 = nullptr;  // dB; null without a manager
        std::atomic<float>* aux2 = nullptr;
        const BrastokGUI::DirtManager* manager = nullptr;
        int powerIndex = -1;  // of "power" in the manager's ids; -1: none
        bool hasManager = false;
        bool hasPower = false;
        bool empty = false;  // the empty unit: it plays nothing and keeps no state
    };

    // Audio thread. Beside the fields above that every block reads: a block of a slot whose unit is
    // empty touches these few cache lines and no memory of the unit.
    GearProcessor* playing = nullptr;
    UnitBindings playingBindings;
    GearProcessor* swappedInProcessor = nullptr;
    std::atomic<int> swapCounter { 0 };  // reset by the message side when it stages
    std::atomic<bool> unitFaulted { false };  // set by the audio thread, cleared by the message side
    bool changesDelivered = false;  // startBlock delivered the playing unit's changes for this block
    int swapDelaySamples = 220500;
    bool prepared = false; // [message side] processSpec holds the host's rate

public:
    juce::AudioProcessor* hostProcessor = nullptr;
    juce::String changeParameterId;
    std::function<void()> onUnitParameterChanged;
    std::function<void (const juce::NamedValueSet&)> onUnitProperties;
    GraphicsStore* graphicsStore = nullptr;
    PresetManagerHelper* presetManagerHelper = nullptr;  // module presets; may be null

    // [message thread] The slot's power switch, whichever unit it holds: what the holder's switch binds to.
    // Its value is the newest unit's "power" (the slot's own switch for a unit without one), as the slot
    // last showed it: the slot reads the unit's value at every tick of its ticker while it has a parent (an
    // open editor), at every gear change and when it is placed in a parent, and tells the value's listeners
    // when it changed. Setting it switches the newest unit (and the slot's own switch).
    juce::Value powerValue;

    // The editor's callbacks: panelCallback with -1 when a change begins and 240 after a build,
    // panelBuiltCallback after the widgets are in place, editorCommand with dropSlotPanelsCommand.
    std::function<void (float)> panelCallback;
    std::function<void()> panelBuiltCallback;
    std::function<void (int)> editorCommand;

    // The panel (message thread). Its widgets, custom panel and amp strip are owned by the displayed
    // unit (panelComponents); the slot shows them as its children.
    bool panelBuilt = false;
    juce::Rectangle<int> backgroundRectangle;          // layout units, then slot pixels after a build
    juce::Array<juce::Rectangle<int>> widgetRectangles; // layout units, parallel to panelComponents
    float panelScale = 1.0f;                            // slot pixels per layout unit
    juce::ImageComponent backgroundView;
    juce::Image backgroundImage;
    juce::Array<juce::Component*> meters;               // the panel's level meters, panel order
    juce::Component* valuePopup = nullptr;              // the editor's value pop-up (a PopupManager)
    // The settings button the amp strip shows ("CogIcon.png"), made by the panel layer; its click runs
    // onSettingsButton.
    std::unique_ptr<juce::Component> settingsButton;
    std::function<void()> onSettingsButton;
    // Told the current item name after every panel rebuild; when null, the nearest parent that is a
    // ZevoZevevizCommunicator is told. The amp slot sits in no holder: the editor points this at its footer.
    ZevoZevevizCommunicator* gearNameReceiver = nullptr;

    const bool draggable;

private:
    bool showsHandCursor = false;                // message thread: set by each gear change's first step
    std::uint64_t namedUnit = 0;                 // message thread: the unitGeneration last named to the holder
    void tellGearName();
    std::optional<juce::MouseCursor> handCursor;  // message thread

    // The power switch. The source of powerValue shows what showPower read; newestPower is the newest
    // unit's "power" (null: the unit has none), resolved when the unit becomes the newest.
    class PowerSource;
    juce::ReferenceCountedObjectPtr<PowerSource> powerSource;
    std::atomic<float>* newestPower = nullptr;              // message thread
    juce::RangedAudioParameter* newestPowerParameter = nullptr;  // message thread
    std::atomic<bool> ownPower { true };  // the switch of a unit without "power"; the audio thread reads it
    // [message thread] newestProcessor changed: its "power" is looked up, and shown.
    void followNewestUnit();
    // [message thread] Reads the newest unit's power and shows it (telling the switch when it changed).
    void showPower();
    // [message thread] The switch was set: the newest unit's "power" and the slot's own switch take `on`.
    void switchPower (bool on);
    // [audio thread] Publishes in powerOn whether the playing unit is switched on, as it took its parameters.
    bool publishPower() noexcept;
    // [audio thread] Counts a block toward a staged unit's swap.
    void countSamples (int numSamples) noexcept;

    static UnitBindings bindingsFor (GearProcessor& unit);

    // [audio thread] One block of the playing unit (not the empty one), with its trims and notices.
    void playUnit (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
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
    // `oversampling` gets the settings' oversampling choice.
    void applySettings (GearProcessor& unit, BrastokGUI::DirtManager& manager, const juce::ValueTree& settings,
                        int& oversampling);
    // [message side, before the unit is staged] See the definition.
    void warmUp (GearProcessor& unit, int oversampling);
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

    juce::String requestedGearName { "_empty_" };
    juce::SpinLock requestedNameLock;
    std::uint64_t buildGeneration = 0;  // message side: the newest build step queued
    std::atomic<int> changesInFlight { 0 };  // setGear calls whose build step has not ended
    std::uint64_t unitGeneration = 0;   // message side: counts the units that became newestProcessor

    juce::NamedValueSet rememberedSettings;
    juce::AudioBuffer<float> warmUpBuffer;  // message side
    std::function<void()> requestOutputFade;
    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    const GearFactory* factory = &GearFactory::emptyOnly();
    juce::SharedResourcePointer<SlotTicker> ticker;  // declared before `alive`, which goes first
    AliveToken alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZevoZeveviz)
};
} // namespace RadeRedavuvo2
