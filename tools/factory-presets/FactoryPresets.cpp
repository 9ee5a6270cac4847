#include "tools/factory-presets/FactoryPresets.h"

#include "core/DirtManager.h"
#include "core/FileReading.h"
#include "core/SafeFileWrite.h"
#include "gear/GearCatalogue.h"

#include <juce_data_structures/juce_data_structures.h>

#include <filesystem>

namespace vandrel::factory
{
namespace
{
// Every rig plays the default cabinet in both cabinet slots; the output level keeps the DI phrase
// below -1 dBFS.
const FactoryPreset presets[] = {
    { "Clean", "Glass Clean", { { { "ChorusTrolnor" } } }, { "StimlexClean" }, { { { "ZQVerb" } } }, { { "outVolume", -9.0f } } },
    { "Clean", "Spring Surf", {}, { "Tultis" }, { { { "Plunli" } } }, { { "outVolume", -2.0f } } },
    { "Crunch", "Plexi Crunch", { { { "Screamer" } } }, { "Kosdor1959" }, {}, { { "outVolume", -4.0f } } },
    { "Crunch", "British Edge", {}, { "Klakni" }, { { { "Grilen" } } }, { { "outVolume", -4.0f } } },
    { "Crunch", "Blues Drive", { { { "Pruksor" } } }, { "Narlo" }, { { { "ZQVerb" } } }, { { "outVolume", -4.0f } } },
    { "High Gain", "Modern Metal", { { { "Gate" }, { "Screamer" } } }, { "NisrelMetal" }, {}, { { "outVolume", -6.0f }, { "gate", -70.0f } } },
    { "High Gain", "Lead Solo", { { { "Screamer" } } }, { "Drokzel" }, { { { "Grilen" }, { "ZQVerb" } } }, { { "outVolume", -17.0f }, { "gate", -70.0f } } },
    { "Bass", "Bass Growl", {}, { "SLEKUS" }, { { { "Trekmar" } } }, { { "outVolume", -10.0f } } },
    { "Bass", "Bass Round", {}, { "REMNEL" }, { { { "BarlumEQ" } } }, { { "outVolume", -4.0f } } },
    { "Models", "Neural Drive", {}, { "NAMPlayer" }, { { { "ZQVerb" } } }, { { "outVolume", -4.0f } }, true },
    { "Models", "Snapshot Razel", {}, { "Razel" }, {}, { { "outVolume", -4.0f } } },
    { "Models", "Snapshot Player", {}, { "SnapshotPlayer" }, {}, { { "outVolume", -4.0f } } },
    { "Models", "Skanfen Crunch", {}, { "Skanfen" }, {}, { { "outVolume", -4.0f } } },
    { "Ambient", "Shimmer Pad", { { { "ChorusTrolnor" } } }, { "StimlexClean" }, { { { "Grilen" }, { "Grisfis" }, { "ZQVerb" } } }, { { "outVolume", -4.0f } } },
    { "Ambient", "Harmony Lead", { { { "Skiswen" } } }, { "Kosdor1959" }, { { { "Delay" }, { "ZQVerb" } } }, { { "outVolume", -4.0f } } },
    { "Studio", "Mixing Chain", {}, { "Brovel" }, { { { "BarlumEQ" }, { "Trekmar" }, { "GrorvenTape" } } }, { { "outVolume", -4.0f } } },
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

// The unit's settings text, checked against the catalogue; empty for an empty slot.
juce::String unitText (const SlotUnit& slot, const juce::String& modelPath, juce::String& problem)
{
    if (juce::String (slot.unit).isEmpty())
        return {};
    const auto& catalogue = RadeRedavuvo2::builtInGearFactory();
    if (catalogue.resolve (slot.unit).key.isEmpty())
    {
        problem = juce::String ("the catalogue builds no unit named ") + slot.unit;
        return {};
    }
    const auto unit = catalogue.create (slot.unit);
    auto* manager = unit->getDirtManager();
    juce::ValueTree tree (slot.unit);
    if (modelPath.isNotEmpty())
        tree.setProperty ("filename", modelPath, nullptr);
    for (const auto& setting : slot.settings)
    {
        auto* parameter = manager != nullptr ? manager->parameterState.getParameter (setting.id) : nullptr;
        if (parameter == nullptr)
        {
            problem = juce::String (slot.unit) + " has no parameter " + setting.id
                      + (manager != nullptr ? " (it has " + manager->parameterIds.joinIntoString (", ") + ")" : juce::String());
            return {};
        }
        if (! parameter->getNormalisableRange().getRange().contains (setting.value) && parameter->getNormalisableRange().end != setting.value)
        {
            problem = juce::String (slot.unit) + "'s " + setting.id + " has no value " + juce::String (setting.value);
            return {};
        }
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", setting.id }, { "value", setting.value } }), nullptr);
    }
    return tree.toXmlString();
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

// Writes `bytes` to `file` when nothing is at its name; leaves an identical file and keeps one that
// differs. Refuses, naming what stands there, a name taken by a link (dangling or not), a folder or a
// special file, and a file behind a link or outside `dataFolder`.
void place (const juce::File& file, const juce::File& dataFolder, const juce::MemoryBlock& bytes, juce::StringArray& written,
            juce::StringArray& kept, juce::StringArray& problems)
{
    if (const auto refusal = refusalFor (file, dataFolder); refusal.isNotEmpty())
    {
        problems.add ("not written: " + file.getFullPathName() + ": " + refusal);
        return;
    }
    if (! isFreeName (file))
    {
        juce::MemoryBlock existing;
        if (readFileBytes (file, bytes.getSize(), existing) != ReadStatus::ok || existing != bytes)
            kept.add (file.getFullPathName());
        return;
    }
    if (! replaceFileContent (file, bytes.getData(), bytes.getSize()))
        problems.add ("cannot write " + file.getFullPathName());
    else
        written.add (file.getFullPathName());
}
} // namespace

std::span<const FactoryPreset> factoryPresets() { return presets; }

juce::File presetFile (const juce::File& dataFolder, const FactoryPreset& preset)
{
    return dataFolder.getChildFile ("Presets").getChildFile (preset.folder).getChildFile (juce::String (preset.name) + ".zqpreset");
}

juce::File neuralModelFile (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("NAMs/Factory/Tanh Drive.nam");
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

juce::MemoryBlock presetState (const FactoryPreset& preset, const juce::File& dataFolder, juce::String& problem)
{
    juce::ValueTree state ("RadeRedavuvo2");
    state.setProperty ("version", 129, nullptr);
    for (const auto& setting : preset.rig)
        state.appendChild (juce::ValueTree ("PARAM", { { "id", setting.id }, { "value", setting.value } }), nullptr);

    const auto modelPath = preset.neuralModel ? neuralModelFile (dataFolder).getFullPathName() : juce::String();
    for (int i = 0; i < 5 && problem.isEmpty(); ++i)
        state.setProperty ("pedal" + juce::String (i), unitText (preset.pre[(size_t) i], {}, problem), nullptr);
    if (problem.isEmpty())
        state.setProperty ("amp", unitText (preset.amp, modelPath, problem), nullptr);
    for (int i = 0; i < 5 && problem.isEmpty(); ++i)
        state.setProperty ("fx" + juce::String (i), unitText (preset.post[(size_t) i], {}, problem), nullptr);
    for (int i = 0; i < 2; ++i)
        state.setProperty ("cab" + juce::String (i), bytesOf (juce::ValueTree ("CabLoader")), nullptr);
    state.setProperty ("presetName", preset.name, nullptr);
    if (problem.isNotEmpty())
    {
        problem = juce::String (preset.name) + ": " + problem;
        return {};
    }
    return bytesOf (state);
}

juce::StringArray writeFactoryFiles (const juce::File& dataFolder, juce::StringArray& written, juce::StringArray& kept)
{
    juce::StringArray problems;
    for (const auto& preset : presets)
    {
        juce::String problem;
        const auto bytes = presetState (preset, dataFolder, problem);
        if (problem.isNotEmpty())
            problems.add (problem);
        else
            place (presetFile (dataFolder, preset), dataFolder, bytes, written, kept, problems);
    }
    const auto model = neuralModelText().toStdString();
    place (neuralModelFile (dataFolder), dataFolder, juce::MemoryBlock (model.data(), model.size()), written, kept, problems);
    return problems;
}

juce::String installSummary (const juce::StringArray& written, const juce::StringArray& problems)
{
    int presetsWritten = 0;
    for (const auto& path : written)
        presetsWritten += path.endsWithIgnoreCase (".zqpreset") ? 1 : 0;
    const int others = written.size() - presetsWritten;
    const int total = (int) factoryPresets().size() + 1;
    return "factory presets: " + juce::String (presetsWritten) + (presetsWritten == 1 ? " preset" : " presets") + " written, "
           + juce::String (others) + (others == 1 ? " other file" : " other files") + "; "
           + juce::String (juce::jmax (0, total - written.size() - problems.size())) + " already there";
}
} // namespace vandrel::factory
