#pragma once

#include "core/DirtManager.h"
#include "core/PresetManagerHelper.h"

#include <memory>

namespace RadeRedavuvo2 { class ZevoZeveviz; }
namespace vandrel { class FileDialogRunner; }

// The processor's preset manager: the current preset name, the rig it saves and loads (global
// parameters and every slot) and the keep flags of a preset load.
//
// The state is one value tree of type "RadeRedavuvo2": the global "PARAM" children, "version" 129,
// "pedal0".."pedal4", "amp", "fx0".."fx4" (slot settings texts), "cab0"/"cab1" (the cabinet units'
// parameter trees as binary blocks) and "presetName". The host's project data and a ".zqpreset" file
// hold exactly its binary form.
//
// Module presets (one unit's settings text, ".zqpreset", CR LF line ends) live in "Module Presets/<item
// name>/" of the per-user folder (source 0) and of the shared data folder (factory).
class PresetManager : public PresetManagerHelper
{
public:
    using Slots = juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz>;

    PresetManager (BrastokGUI::DirtManager& globalParameters, RadeRedavuvo2::ZevoZeveviz& amp,
                   Slots& pre, Slots& post, Slots& cabs, juce::String presetsFolder);
    ~PresetManager() override;

    // [message side: a host call or the message thread] The state bytes. Built from copies of the
    // parameter trees, so the live trees are never edited here. An empty name keeps the current preset name.
    void saveState (juce::MemoryBlock& destination, const juce::String& presetName);

    // [message side] Reads a binary state, or the sibling product's XML state, and applies it.
    // keepFlags: byte 0 keeps the levels, byte 1 the routing, byte 2 the double tracker.
    // Damaged or hostile bytes change nothing (the keep flags are still stored).
    void loadState (const void* data, int sizeInBytes, const juce::String& presetName, juce::uint32 keepFlags);

    // The tree that state bytes hold as loadState reads them: a "RadeRedavuvo2" tree, the sibling
    // product's "Tessmark2" tree (still to be converted), or an invalid tree for bytes it ignores.
    static juce::ValueTree readState (const void* data, size_t size);

    // [message side] Applies a "RadeRedavuvo2" tree: slot gear changes are requested (they complete later on the
    // message thread), global values take effect at once. The keep flags rewrite values in `state`.
    void applyState (juce::ValueTree& state);

    // The cabinet name a stored cabinet reference stands for; never a path (every folder part is dropped).
    static juce::String resolveCabPackName (juce::String name);

    // Converts the sibling product's state. Mode 0: applies the result; any other mode replaces `state`
    // by the converted tree and touches nothing else.
    void importTessmarkState (juce::ValueTree& state, const juce::String& presetName, int mode);

    // [message thread] Module presets of a gear slot; any other component does nothing. The dialogs of
    // save and load answer later, through `dialogs`.
    void doAction (juce::Component* component, int action) override;
    juce::Array<juce::File> getModulePresets (int source, juce::Component* component) override;
    void loadModulePreset (juce::Component* component, const juce::File& file) override;

    // The folder of an item's module presets under `root` ("Module Presets/" of either folder), made
    // legal as one folder name so that no item name leads outside `root`.
    static juce::File modulePresetFolder (const juce::File& root, const juce::String& itemName);

    // The name a state without a preset name carries, which the header shows as its placeholder.
    static constexpr const char* noPresetName = "PRESETS";
    // The loaded preset's name; empty while no preset is loaded.
    juce::String loadedPresetName() const { return currentPresetName == noPresetName ? juce::String() : currentPresetName; }

    juce::String currentPresetName { noPresetName };
    BrastokGUI::DirtManager& parameterManager;
    RadeRedavuvo2::ZevoZeveviz& ampSlot;
    Slots& preSlots;
    Slots& postSlots;
    Slots& cabSlots;
    bool keepLevels = false, keepRouting = false, keepDoubleTracker = false;
    juce::String presetsFolder;
    int presetFlag = 1;
    vandrel::FileDialogRunner* dialogs = nullptr;  // null: the native dialogs

private:
    vandrel::FileDialogRunner& dialogRunner() const;
    void applyCabinet (RadeRedavuvo2::ZevoZeveviz& slot, const juce::var& stored);

    // Dialog answers arrive later: they check this is still alive.
    std::shared_ptr<bool> lifetime = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
