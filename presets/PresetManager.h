#pragma once

#include "core/DirtManager.h"

namespace RadeRedavuvo2 { class ZevoZeveviz; }

// The processor's preset manager: the current preset name, the rig it saves and loads (global
// parameters and every slot) and the keep flags of a preset load.
//
// The state is one value tree of type "RadeRedavuvo2": the global "PARAM" children, "version" 129,
// "pedal0".."pedal4", "amp", "fx0".."fx4" (slot settings texts), "cab0"/"cab1" (the cabinet units'
// parameter trees as binary blocks) and "presetName". The host's project data and a ".zqpreset" file
// hold exactly its binary form.
class PresetManager
{
public:
    using Slots = juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz>;

    PresetManager (BrastokGUI::DirtManager& globalParameters, RadeRedavuvo2::ZevoZeveviz& amp,
                   Slots& pre, Slots& post, Slots& cabs, juce::String presetsFolder);
    virtual ~PresetManager() = default;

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

    juce::String currentPresetName { "PRESETS" };
    BrastokGUI::DirtManager& parameterManager;
    RadeRedavuvo2::ZevoZeveviz& ampSlot;
    Slots& preSlots;
    Slots& postSlots;
    Slots& cabSlots;
    bool keepLevels = false, keepRouting = false, keepDoubleTracker = false;
    juce::String presetsFolder;
    int presetFlag = 1;

private:
    void applyCabinet (RadeRedavuvo2::ZevoZeveviz& slot, const juce::var& stored);

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
