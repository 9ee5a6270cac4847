#include "tools/factory-presets/FactoryPresets.h"

#include "tools/factory-presets/EarlierBanks.h"

#include "core/DirtManager.h"
#include "core/FileReading.h"
#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"
#include "gear/GearCatalogue.h"

#include <juce_data_structures/juce_data_structures.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace vandrel::factory
{
namespace
{
// Each rig's amp comes from the gear browser's category for its folder (browserCategories); the knobs are
// set for the preset's name, both cabinet slots play the loader's cabinet through their own microphones,
// and the output levels bring the whole DI phrase to within a few dB of the bank's median, below -1 dBFS
// there and on any held note (vandrel-factory-bank prints the figures). The cleans play two amps' clean
// channels with little gain, microphones off the cone's centre for body and a compressor that holds a hard
// pick's level without breaking up; an Ambient preset rings on for seconds after the last note.
const FactoryPreset presets[] = {
    { .folder = "Clean", .name = "Glass Clean",
      .pre = { { { "ChorusTrolnor", { { "level", 5.0f }, { "eq", 6.5f }, { "rate", 3.0f }, { "depth", 4.0f } } } } },
      .amp = { "Zevros", { { "chan", 0.0f }, { "gainClean", 0.5f }, { "bass", 4.0f }, { "mid", 3.0f }, { "treble", 6.0f } } },
      .post = { { { "Compressor", { { "threshold", -35.0f }, { "ratio", 6.0f }, { "attack", 3.0f }, { "release", 250.0f }, { "knee", 6.0f } } },
                  { "ZQVerb", { { "decay", 35.0f }, { "size", 50.0f }, { "blend", 25.0f }, { "tone", 65.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 3.0f }, { "x", 0.45f }, { "y", 0.45f } } },
                      { .settings = { { "mic", 2.0f }, { "x", 0.45f }, { "y", 0.45f } } } } },
      .rig = { { "outVolume", 12.0f } } },
    { .folder = "Clean", .name = "Spring Surf",
      .amp = { "StimlexClean", { { "gain", 1.0f }, { "bass", 10.0f }, { "mid", 4.0f }, { "treble", 7.0f }, { "reverb", 5.0f }, { "master", 7.0f } } },
      .post = { { { "Compressor", { { "threshold", -30.0f }, { "ratio", 4.0f }, { "attack", 1.0f }, { "release", 250.0f }, { "knee", 6.0f } } },
                  { "Plunli", { { "dwell", 7.0f }, { "mix", 6.0f }, { "drip", 6.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 10.0f }, { "x", 0.45f }, { "y", 0.45f } } },
                      { .settings = { { "mic", 3.0f }, { "x", 0.4f }, { "y", 0.4f } } } } },
      .rig = { { "outVolume", 8.0f } } },
    { .folder = "Crunch", .name = "Plexi Crunch",
      .pre = { { { "Screamer", { { "drive", 2.0f }, { "tone", 5.0f }, { "level", 7.0f } } } } },
      .amp = { "Kosdor1959", { { "gain", 6.0f }, { "bass", 5.0f }, { "mid", 7.0f }, { "treble", 7.0f }, { "presence", 6.5f }, { "master", 6.0f } } },
      .cabinets = { { { .settings = { { "mic", 1.0f }, { "x", 0.25f }, { "y", 0.25f } } },
                      { .settings = { { "mic", 10.0f }, { "x", 0.3f }, { "y", 0.3f } } } } },
      .rig = { { "outVolume", -11.0f } } },
    { .folder = "Crunch", .name = "British Edge",
      .amp = { "StimlexCrunch", { { "gain", 5.0f }, { "bass", 4.0f }, { "mid", 6.0f }, { "treble", 7.0f }, { "presence", 7.0f }, { "master", 5.0f } } },
      .post = { { { "Grilen", { { "delay", 120.0f }, { "feedback", 10.0f }, { "mix", 15.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 0.0f }, { "x", 0.15f }, { "y", 0.15f } } },
                      { .settings = { { "mic", 6.0f }, { "x", 0.3f }, { "y", 0.2f } } } } },
      .rig = { { "outVolume", -2.0f } } },
    { .folder = "Crunch", .name = "Blues Drive",
      .pre = { { { "Pruksor", { { "sensitivity", 6.0f }, { "output", 7.0f } } } } },
      .amp = { "Hovdar", { { "gain", 4.0f }, { "bass", 5.5f }, { "mid", 7.0f }, { "treble", 3.5f }, { "master", 5.0f } } },
      .post = { { { "ZQVerb", { { "decay", 30.0f }, { "size", 40.0f }, { "blend", 20.0f }, { "tone", 40.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 3.0f }, { "x", 0.3f }, { "y", 0.3f } } },
                      { .settings = { { "mic", 2.0f }, { "x", 0.4f }, { "y", 0.4f }, { "lowpass", 6000.0f } } } } },
      .rig = { { "outVolume", -9.0f } } },
    { .folder = "High Gain", .name = "Modern Metal",
      .pre = { { { "Gate", { { "threshold", -55.0f } } } } },
      .amp = { "Tovnis", { { "channel", 0.0f }, { "_LD_gain", 10.0f }, { "_LD_bass", 4.0f }, { "_LD_mid", 4.0f }, { "_LD_treble", 7.0f }, { "_LD_presence", 7.0f }, { "_LD_resonance", 4.0f } } },
      .cabinets = { { { .settings = { { "mic", 0.0f }, { "x", 0.2f }, { "y", 0.2f }, { "highpass", 70.0f } } },
                      { .settings = { { "mic", 7.0f }, { "x", 0.25f }, { "y", 0.25f }, { "highpass", 70.0f } } } } },
      .rig = { { "outVolume", -8.0f }, { "gate", -70.0f } } },
    { .folder = "High Gain", .name = "Lead Solo",
      .pre = { { { "Screamer", { { "drive", 3.0f }, { "tone", 5.5f }, { "level", 7.0f } } } } },
      .amp = { "Skokzor", { { "_LD_gain", 8.5f }, { "_LD_mid", 7.0f }, { "_LD_bass", 4.5f }, { "_LD_treble", 5.5f }, { "_LD_master", 5.0f } } },
      .post = { { { "Grilen", { { "delay", 380.0f }, { "feedback", 30.0f }, { "mix", 25.0f } } }, { "ZQVerb", { { "decay", 45.0f }, { "blend", 25.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 1.0f }, { "x", 0.3f }, { "y", 0.3f } } },
                      { .settings = { { "mic", 10.0f }, { "x", 0.35f }, { "y", 0.35f } } } } },
      .rig = { { "outVolume", -7.5f }, { "gate", -70.0f } } },
    { .folder = "Bass", .name = "Bass Growl",
      .amp = { "SLEKUS", { { "drive", 6.0f }, { "mix", 6.0f }, { "bass", 6.5f }, { "mid", 6.0f }, { "tre", 5.0f }, { "level", 5.0f } } },
      .post = { { { "Trekmar", { { "ratio", 1.0f }, { "mix", 100.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 3.0f }, { "x", 0.4f }, { "y", 0.4f }, { "lowpass", 5000.0f } } },
                      { .settings = { { "mic", 2.0f }, { "x", 0.45f }, { "y", 0.45f }, { "lowpass", 4000.0f } } } } },
      .rig = { { "outVolume", -15.0f } } },
    { .folder = "Bass", .name = "Bass Round",
      .amp = { "REMNEL", { { "drive", 0.0f }, { "bass", 5.5f }, { "lowmid", 5.0f }, { "highmid", 3.5f }, { "treble", 3.0f } } },
      .post = { { { "Trekmar", { { "ratio", 3.0f }, { "input", -25.0f }, { "attack", 2.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 3.0f }, { "x", 0.45f }, { "y", 0.45f }, { "lowpass", 3500.0f } } },
                      { .settings = { { "mic", 2.0f }, { "x", 0.45f }, { "y", 0.45f }, { "lowpass", 3000.0f } } } } },
      .rig = { { "outVolume", -16.0f } } },
    { .folder = "Models", .name = "Neural Drive",
      .amp = { "NAMPlayer", { { "gain", 8.0f }, { "bass", 7.0f }, { "mid", 5.5f }, { "treble", 3.0f } } },
      .post = { { { "ZQVerb", { { "decay", 30.0f }, { "blend", 20.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 1.0f }, { "x", 0.25f }, { "y", 0.25f } } },
                      { .settings = { { "mic", 5.0f }, { "x", 0.3f }, { "y", 0.3f } } } } },
      .rig = { { "outVolume", -10.5f } }, .neuralModel = true },
    { .folder = "Models", .name = "Snapshot Razel",
      .amp = { "Razel", { { "gain", 6.0f }, { "bass", 5.0f }, { "mid", 6.0f }, { "treble", 6.0f } } },
      .cabinets = { { { .settings = { { "mic", 0.0f }, { "x", 0.2f }, { "y", 0.2f } } },
                      { .settings = { { "mic", 8.0f }, { "x", 0.3f }, { "y", 0.3f } } } } },
      .rig = { { "outVolume", -6.5f } } },
    { .folder = "Models", .name = "Snapshot Player",
      .amp = { "SnapshotPlayer" },
      .cabinets = { { { .settings = { { "mic", 2.0f }, { "x", 0.3f }, { "y", 0.3f } } },
                      { .settings = { { "mic", 9.0f }, { "x", 0.25f }, { "y", 0.25f } } } } },
      .rig = { { "outVolume", -2.5f } } },
    { .folder = "Models", .name = "Skanfen Crunch",
      .pre = { { { "Screamer", { { "drive", 5.0f }, { "tone", 5.0f }, { "level", 8.0f } } } } },
      .amp = { "Skanfen", { { "gain", 7.0f }, { "bass", 4.5f }, { "mid", 7.0f }, { "treble", 8.0f }, { "presence", 7.0f } } },
      .cabinets = { { { .settings = { { "mic", 6.0f }, { "x", 0.2f }, { "y", 0.25f } } },
                      { .settings = { { "mic", 3.0f }, { "x", 0.35f }, { "y", 0.3f } } } } },
      .rig = { { "outVolume", -4.0f } } },
    { .folder = "Ambient", .name = "Shimmer Pad",
      .pre = { { { "ChorusTrolnor", { { "level", 5.0f }, { "rate", 2.0f }, { "depth", 6.0f } } } } },
      .amp = { "StimlexClean", { { "gain", 2.5f }, { "bass", 6.0f }, { "mid", 5.0f }, { "treble", 6.0f } } },
      .post = { { { "Grilen", { { "delay", 450.0f }, { "feedback", 45.0f }, { "mix", 30.0f } } },
                  { "Grisfis", { { "shimmer", 6.0f }, { "decay", 8.0f }, { "mix", 5.0f } } },
                  { "ZQVerb", { { "decay", 85.0f }, { "size", 80.0f }, { "blend", 45.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 7.0f }, { "x", 0.3f }, { "y", 0.3f } } },
                      { .settings = { { "mic", 8.0f }, { "x", 0.35f }, { "y", 0.35f }, { "room", 30.0f } } } } },
      .rig = { { "outVolume", 1.5f } } },
    { .folder = "Lead", .name = "Harmony Lead",
      .pre = { { { "Skiswen", { { "shift", 4.0f }, { "tone", 4.0f } } } } },
      .amp = { "Drokzel", { { "gain", 6.0f }, { "bass", 4.5f }, { "mid", 6.5f }, { "treble", 5.5f }, { "master", 2.5f } } },
      .post = { { { "Delay", { { "delay", 400.0f }, { "feedback", 30.0f }, { "mix", 25.0f } } }, { "ZQVerb", { { "decay", 55.0f }, { "blend", 30.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 1.0f }, { "x", 0.3f }, { "y", 0.3f } } },
                      { .settings = { { "mic", 10.0f }, { "x", 0.3f }, { "y", 0.3f } } } } },
      .rig = { { "outVolume", -23.5f } } },
    { .folder = "Studio", .name = "Mixing Chain",
      .amp = { "Brovel", { { "channel", 1.0f }, { "crunchgain", 4.0f }, { "crunchbass", 5.0f }, { "crunchmid", 6.0f }, { "crunchtreble", 6.0f } } },
      .post = { { { "BarlumEQ", { { "db1", -0.2f }, { "frequency1", 90.0f }, { "db3", 0.25f }, { "frequency3", 2500.0f } } },
                  { "Trekmar", { { "ratio", 1.0f }, { "mix", 60.0f } } },
                  { "GrorvenTape", { { "gain", 6.0f } } } } },
      .cabinets = { { { .settings = { { "mic", 0.0f }, { "x", 0.2f }, { "y", 0.2f } } },
                      { .settings = { { "mic", 4.0f }, { "x", 0.25f }, { "y", 0.25f } } } } },
      .rig = { { "outVolume", -4.0f } } },
};

// The model's weights, in the file's order: block 1 (one input; per output channel the taps on x[t - 1]
// and x[t], then the two biases), block 2 (dilation 4; per output channel and input channel the taps
// on y[t - 4] and y[t], then the biases), the head's two weights and its bias. Channel 0 drives hard,
// channel 1 takes a softer, slightly darker copy; the second block mixes them with a short echo of the
// dark one.
constexpr float modelWeights[] = { 0.0f, 4.0f, 2.0f, 2.0f, 0.0f, 0.0f,
                                   0.0f, 1.2f, 0.0f, 0.3f, 0.2f, 0.0f, 0.0f, 0.6f, 0.0f, 0.0f,
                                   0.5f, 0.35f, 0.0f };

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// The unit's settings tree, every setting checked against the catalogue's unit: a name it does not build,
// a parameter the unit lacks or a value outside its range is a problem.
juce::ValueTree unitTree (const char* unitName, const std::vector<Setting>& settings, juce::String& problem)
{
    const auto& catalogue = RadeRedavuvo2::builtInGearFactory();
    if (catalogue.resolve (unitName).key.isEmpty())
    {
        problem = juce::String ("the catalogue builds no unit named ") + unitName;
        return {};
    }
    const auto unit = catalogue.create (unitName);
    auto* manager = unit->getDirtManager();
    juce::ValueTree tree (unitName);
    for (const auto& setting : settings)
    {
        auto* parameter = manager != nullptr ? manager->parameterState.getParameter (setting.id) : nullptr;
        if (parameter == nullptr)
        {
            problem = juce::String (unitName) + " has no parameter " + setting.id
                      + (manager != nullptr ? " (it has " + manager->parameterIds.joinIntoString (", ") + ")" : juce::String());
            return {};
        }
        if (! parameter->getNormalisableRange().getRange().contains (setting.value) && parameter->getNormalisableRange().end != setting.value)
        {
            problem = juce::String (unitName) + "'s " + setting.id + " has no value " + juce::String (setting.value);
            return {};
        }
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", setting.id }, { "value", setting.value } }), nullptr);
    }
    return tree;
}

// A slot's settings text; empty for an empty slot.
juce::String unitText (const SlotUnit& slot, const juce::String& modelPath, juce::String& problem)
{
    if (juce::String (slot.unit).isEmpty())
        return {};
    auto tree = unitTree (slot.unit, slot.settings, problem);
    if (problem.isNotEmpty())
        return {};
    if (modelPath.isNotEmpty())
        tree.setProperty ("filename", modelPath, nullptr);
    return tree.toXmlString();
}

// A cabinet slot's block: the cabinet loader's tree naming its cabinet, as the loader saves it.
juce::MemoryBlock cabinetBlock (const CabinetSlot& slot, juce::String& problem)
{
    auto tree = unitTree ("CabLoader", slot.settings, problem);
    if (problem.isNotEmpty())
        return {};
    tree.setProperty ("cabfile", slot.cabinet, nullptr);
    return bytesOf (tree);
}

// What stands at `path`, a link not followed: empty for nothing, else "a file", "a folder", "a symbolic
// link" or "a special file".
juce::String whatStandsAt (const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    switch (fs::symlink_status (path, error).type())
    {
        case fs::file_type::not_found: return {};
        case fs::file_type::regular: return "a file";
        case fs::file_type::directory: return "a folder";
        case fs::file_type::symlink: return "a symbolic link";
        case fs::file_type::none: return "something that cannot be examined";
        default: return "a special file";
    }
}

// Why `file` may not be written below `dataFolder`: it lies outside, a folder on the way is a link or no
// folder, or something other than a regular file stands at its name. Empty when the write may go ahead.
// No link below the data folder is followed, so the write stays inside it.
juce::String refusalFor (const juce::File& file, const juce::File& dataFolder)
{
    if (! file.isAChildOf (dataFolder))
        return "it lies outside the data folder";
    const auto parts = juce::StringArray::fromTokens (file.getRelativePathFrom (dataFolder), "/", {});
    std::filesystem::path path (dataFolder.getFullPathName().toStdString());
    for (int i = 0; i < parts.size(); ++i)
    {
        path /= parts[i].toStdString();
        const auto found = whatStandsAt (path);
        if (i == parts.size() - 1)
            return found.isEmpty() || found == "a file" ? juce::String() : found + " stands at its name";
        if (found.isNotEmpty() && found != "a folder")
            return juce::String (path.string()) + " is " + found + ", not a folder";
    }
    return {};
}

// What an install finds at a factory file's name: this bank's file, `thisBanks` (left), a file a bank
// installed there that the user never changed (replaced or removed) or a file the user changed or made
// (kept). `thisBanks` is null at a name this bank no longer writes.
enum class Found
{
    thisBanks,
    unchangedFactoryFile,
    usersFile
};

Found whatIsAt (const juce::File& file, const juce::File& dataFolder, const juce::MemoryBlock* thisBanks)
{
    juce::MemoryBlock existing;
    if (readFileBytes (file, maxFactoryFileBytes, existing) != ReadStatus::ok)
        return Found::usersFile;
    if (thisBanks != nullptr && existing == *thisBanks)
        return Found::thisBanks;
    return isFactoryFile (file.getRelativePathFrom (dataFolder), existing, dataFolder) ? Found::unchangedFactoryFile : Found::usersFile;
}

// Writes `bytes` to `file` when nothing is at its name or an unchanged factory file of an earlier bank is
// (then named in `updated`); leaves an identical file and keeps a user's (named in `kept`). Refuses, naming
// what stands there, a name taken by a link (dangling or not), a folder or a special file, and a file
// behind a link or outside `dataFolder`.
void place (const juce::File& file, const juce::File& dataFolder, const juce::MemoryBlock& bytes, juce::StringArray& written,
            juce::StringArray& kept, InstallUpdates& updates, juce::StringArray& problems)
{
    if (const auto refusal = refusalFor (file, dataFolder); refusal.isNotEmpty())
    {
        problems.add ("not written: " + file.getFullPathName() + ": " + refusal);
        return;
    }
    const auto found = isFreeName (file) ? std::optional<Found>() : whatIsAt (file, dataFolder, &bytes);
    if (found == Found::thisBanks || found == Found::usersFile)
    {
        if (found == Found::usersFile)
            kept.add (file.getFullPathName());
        return;
    }
    // Through the folders' descriptors, none a link: a folder swapped since the checks above cannot
    // move the write outside the data folder.
    if (! replaceFileBelow (dataFolder, file, bytes.getData(), bytes.getSize()))
        problems.add ("cannot write " + file.getFullPathName());
    else
        (found.has_value() ? updates.updated : written).add (file.getFullPathName());
}

// Removes an earlier bank's file at a name this bank no longer writes (a preset moved to another folder)
// when the user never changed it (named in `removed`); keeps a user's file there (named in `kept`) and
// leaves anything but a regular file reached without a link.
// Whether the user's scene list ("scenes.ini": "path;program;" entries) or favourites ("presets.ini": a tree
// of "favdata" elements with a "filename") name `file`. Both keep absolute paths, so a file they name stays
// where it is. Only reads; a list that is missing or cannot be read names nothing.
bool namedByScenesOrFavourites (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto configHome = vandrel::xdgConfigHome();
    const auto textOf = [] (const juce::File& list) {
        juce::MemoryBlock bytes;
        if (readFileBytes (list, vandrel::state::maxStateBytes, bytes) != ReadStatus::ok)
            return juce::String();
        return vandrel::state::textFromBytes (bytes.getData(), bytes.getSize());
    };

    const auto scenesText = textOf (configHome.getChildFile ("Vandrel/scenes.ini"));  // the reader points into it
    vandrel::state::FieldReader scenes (scenesText);
    for (juce::String scenePath, program; scenes.next (scenePath) && scenes.next (program);)
        if (scenePath == path)
            return true;

    if (const auto favourites = vandrel::state::parseXml (textOf (configHome.getChildFile ("Brastok/Vandrel/presets.ini"))))
        for (const auto* entry : favourites->getChildWithTagNameIterator ("favdata"))
            if (entry->getStringAttribute ("filename") == path)
                return true;
    return false;
}

void retire (const juce::File& file, const juce::File& dataFolder, juce::StringArray& kept, InstallUpdates& updates,
             juce::StringArray& problems)
{
    if (refusalFor (file, dataFolder).isNotEmpty() || isFreeName (file))
        return;
    if (whatIsAt (file, dataFolder, nullptr) == Found::usersFile)
        kept.add (file.getFullPathName());
    else if (namedByScenesOrFavourites (file))
        updates.named.add (file.getFullPathName());
    else if (! removeFileBelow (dataFolder, file))  // through the folders' descriptors, as place writes
        problems.add ("cannot remove " + file.getFullPathName());
    else
        updates.removed.add (file.getFullPathName());
}
} // namespace

std::span<const FactoryPreset> factoryPresets() { return presets; }

juce::StringArray browserCategories (const juce::String& folder)
{
    if (folder == "High Gain")
        return { "High-Gain" };
    if (folder == "Lead")
        return { "Crunch", "High-Gain" };
    if (folder == "Models")
        return { "Captures", "Tessmark 2", "Tessmark2 +" };
    if (folder == "Ambient")
        return { "Clean" };
    if (folder == "Studio")
        return { "Full Amps" };
    return { folder };
}

juce::File presetFile (const juce::File& dataFolder, const FactoryPreset& preset)
{
    return dataFolder.getChildFile ("Presets").getChildFile (preset.folder).getChildFile (juce::String (preset.name) + ".zqpreset");
}

juce::File neuralModelFile (const juce::File& dataFolder)
{
    return dataFolder.getChildFile (neuralModelName);
}

juce::String neuralModelText()
{
    juce::StringArray weights;
    for (float w : modelWeights)
        weights.add (juce::String (w, 2));
    return "{ \"version\": \"0.5.4\", \"architecture\": \"ConvNet\", \"config\": { \"channels\": 2, \"dilations\": [1, 4], "
           "\"batchnorm\": false, \"activation\": \"Tanh\" }, \"weights\": [" + weights.joinIntoString (", ") + "], "
           "\"sample_rate\": 48000, \"metadata\": { \"name\": \"Tanh Drive\", \"modeled_by\": \"Brastok\" } }\n";
}

static juce::MemoryBlock makePresetState (const FactoryPreset& preset, juce::String& problem)
{
    juce::ValueTree state ("RadeRedavuvo2");
    state.setProperty ("version", 129, nullptr);
    for (const auto& setting : preset.rig)
        state.appendChild (juce::ValueTree ("PARAM", { { "id", setting.id }, { "value", setting.value } }), nullptr);

    // Named relative to the data folder: a preset still plays its model once the folder has moved.
    const auto modelPath = preset.neuralModel ? juce::String (neuralModelName) : juce::String();
    for (int i = 0; i < 5 && problem.isEmpty(); ++i)
        state.setProperty ("pedal" + juce::String (i), unitText (preset.pre[(size_t) i], {}, problem), nullptr);
    if (problem.isEmpty())
        state.setProperty ("amp", unitText (preset.amp, modelPath, problem), nullptr);
    for (int i = 0; i < 5 && problem.isEmpty(); ++i)
        state.setProperty ("fx" + juce::String (i), unitText (preset.post[(size_t) i], {}, problem), nullptr);
    for (int i = 0; i < 2 && problem.isEmpty(); ++i)
        state.setProperty ("cab" + juce::String (i), cabinetBlock (preset.cabinets[(size_t) i], problem), nullptr);
    state.setProperty ("presetName", preset.name, nullptr);
    if (problem.isNotEmpty())
    {
        problem = juce::String (preset.name) + ": " + problem;
        return {};
    }
    return bytesOf (state);
}

juce::MemoryBlock presetState (const FactoryPreset& preset, juce::String& problem)
{
    // The bank and the catalogue are compiled in, so a preset's state (or its problem) is the same every
    // time: made once per process, since making it builds a unit for every slot to check its settings.
    static std::mutex lock;
    static std::map<const FactoryPreset*, std::pair<juce::MemoryBlock, juce::String>> made;
    const std::lock_guard<std::mutex> hold (lock);
    auto found = made.find (&preset);
    if (found == made.end())
    {
        juce::String madeProblem;
        auto bytes = makePresetState (preset, madeProblem);
        found = made.emplace (&preset, std::pair { std::move (bytes), madeProblem }).first;
    }
    problem = found->second.second;
    return found->second.first;
}

juce::StringArray writeFactoryFiles (const juce::File& dataFolder, juce::StringArray& written, juce::StringArray& kept)
{
    InstallUpdates updates;
    return writeFactoryFiles (dataFolder, written, kept, updates);
}

juce::StringArray writeFactoryFiles (const juce::File& dataFolder, juce::StringArray& written, juce::StringArray& kept,
                                     InstallUpdates& updates)
{
    juce::StringArray problems, paths;
    for (const auto& preset : presets)
    {
        juce::String problem;
        const auto bytes = presetState (preset, problem);
        paths.add (presetFile (dataFolder, preset).getRelativePathFrom (dataFolder));
        if (problem.isNotEmpty())
            problems.add (problem);
        else
            place (presetFile (dataFolder, preset), dataFolder, bytes, written, kept, updates, problems);
    }
    const auto model = neuralModelText().toStdString();
    paths.add (neuralModelFile (dataFolder).getRelativePathFrom (dataFolder));
    place (neuralModelFile (dataFolder), dataFolder, juce::MemoryBlock (model.data(), model.size()), written, kept, updates, problems);
    for (const auto& path : recordedFactoryPaths())
        if (! paths.contains (path))
            retire (dataFolder.getChildFile (path), dataFolder, kept, updates, problems);
    return problems;
}

juce::String installSummary (const juce::StringArray& written, const juce::StringArray& problems)
{
    return installSummary (written, problems, {});
}

juce::String installSummary (const juce::StringArray& written, const juce::StringArray& problems, const InstallUpdates& updates)
{
    int presetsWritten = 0;
    for (const auto& path : written)
        presetsWritten += path.endsWithIgnoreCase (".zqpreset") ? 1 : 0;
    const int others = written.size() - presetsWritten;
    const int total = (int) factoryPresets().size() + 1;
    juce::String changes;
    if (! updates.updated.isEmpty())
        changes << ", " << updates.updated.size() << " updated";
    if (! updates.removed.isEmpty())
        changes << ", " << updates.removed.size() << " moved away";
    return "factory presets: " + juce::String (presetsWritten) + (presetsWritten == 1 ? " preset" : " presets") + " written, "
           + juce::String (others) + (others == 1 ? " other file" : " other files") + changes + "; "
           + juce::String (juce::jmax (0, total - written.size() - updates.updated.size() - problems.size())) + " already there";
}
} // namespace vandrel::factory
