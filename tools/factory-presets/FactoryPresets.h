#pragma once

#include "resources/DataFiles.h"

#include <juce_core/juce_core.h>

#include <array>
#include <span>
#include <vector>

// The factory presets: rigs that show the range of the gear, written as ".zqpreset" states into
// "Presets/<folder>/" of a data folder, and the neural model one of them plays, written into "NAMs/Factory/".
namespace vandrel::factory
{
// A parameter of a unit or of the rig, in its plain units.
struct Setting
{
    const char* id;
    float value;
};

// A slot's unit by catalogue name ("" leaves the slot empty) and the settings that differ from its defaults.
struct SlotUnit
{
    const char* unit = "";
    std::vector<Setting> settings {};
};

// A cabinet slot: the cabinet loader playing a cabinet by name, with its microphone and filter settings.
struct CabinetSlot
{
    const char* cabinet = vandrel::resources::defaultCabinetName;  // the loader's compiled-in cabinet
    std::vector<Setting> settings {};
};

struct FactoryPreset
{
    const char* folder;
    const char* name;
    std::array<SlotUnit, 5> pre;
    SlotUnit amp;
    std::array<SlotUnit, 5> post;
    std::array<CabinetSlot, 2> cabinets;
    std::vector<Setting> rig;  // global parameters ("outVolume", "gate", "cabmix", ...)
    bool neuralModel = false;  // the amp is the model player with the factory model
};

std::span<const FactoryPreset> factoryPresets();

// The gear browser's amp categories a folder's presets take their amp from: "Clean", "Crunch", "High-Gain"
// and "Bass" for the folders of those names, the model players' and modelled families' for "Models",
// "Clean" for "Ambient", "Crunch" and "High-Gain" for "Lead", "Full Amps" for "Studio".
juce::StringArray browserCategories (const juce::String& folder);

// Where a preset and the factory model lie below a data folder. A preset names the model by
// neuralModelName, relative to the data folder.
inline constexpr const char* neuralModelName = "NAMs/Factory/Tanh Drive.nam";
juce::File presetFile (const juce::File& dataFolder, const FactoryPreset& preset);
juce::File neuralModelFile (const juce::File& dataFolder);

// The factory model's file text: a small ConvNet in the neural-model format (two tanh blocks, fixed weights).
juce::String neuralModelText();

// [message thread] A preset's state bytes, every unit and parameter checked against the catalogue: a
// name it does not build, a parameter the unit lacks or a value outside its range is a problem (the
// bytes are then empty). Made once per process and kept.
juce::MemoryBlock presetState (const FactoryPreset& preset, juce::String& problem);

// What an install did to files that an earlier bank installed and the user never changed (EarlierBanks.h).
struct InstallUpdates
{
    juce::StringArray updated;  // replaced by this bank's version
    juce::StringArray removed;  // at a name this bank no longer writes (its preset moved to another folder)
    juce::StringArray named;    // an earlier bank's unchanged file at such a name, kept: a scene or favourite names it
};

// [message thread] Writes every preset and the model below `dataFolder`: a missing file is written (whole,
// through a temporary file), an identical one is left, a file an earlier bank installed there that the
// user never changed is replaced (named in `updates.updated`), and any other file is kept (a user's change
// is never overwritten) and named in `kept`. An earlier bank's unchanged file at a name this bank no longer
// writes is removed (`updates.removed`), unless the user's scenes or favourites name it (kept, in
// `updates.named`: they hold the file's path); a user's file there is kept and named. Nothing is written through
// a link, where a link, a folder or a special file stands, or outside `dataFolder`: each such file is a
// problem naming what stands there, and the others are still written. Returns the problems; empty when all
// went well.
juce::StringArray writeFactoryFiles (const juce::File& dataFolder, juce::StringArray& written, juce::StringArray& kept,
                                     InstallUpdates& updates);
juce::StringArray writeFactoryFiles (const juce::File& dataFolder, juce::StringArray& written, juce::StringArray& kept);

// The closing line of an install, presets and other files counted apart, then the updated and removed
// files when there are any: "factory presets: 16 presets written, 1 other file; 0 already there",
// "factory presets: 1 preset written, 0 other files, 15 updated, 1 moved away; 1 already there".
juce::String installSummary (const juce::StringArray& written, const juce::StringArray& problems, const InstallUpdates& updates);
juce::String installSummary (const juce::StringArray& written, const juce::StringArray& problems);
} // namespace vandrel::factory
