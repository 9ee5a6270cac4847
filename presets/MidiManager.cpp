#include "presets/MidiManager.h"
#include "core/FolderPaths.h"
#include "core/StateReading.h"

#include <limits>

namespace
{
juce::File iniFile (const char* name)
{
    const juce::File file (getMidiSettingsFolder() + name);
    if (! file.existsAsFile())
        file.create();
    return file;
}

// Longer texts cannot name a file (and the path parser is quadratic in repeated separators).
constexpr int maxPathLength = 4096;

// What the scene text keeps and reads back: an absolute preset path that can name a file and holds no
// separator, or no path at all (a number learnt before a preset was chosen).
bool isStorableScenePath (const juce::String& path)
{
    return path.isEmpty()
           || (path.containsIgnoreCase (".zqpreset") && path.length() <= maxPathLength && ! path.containsChar (';')
               && juce::File::isAbsolutePath (path));
}

juce::int64 packScene (int index, int program) noexcept
{
    return (juce::int64) (((juce::uint64) (juce::uint32) index << 32) | (juce::uint32) program);
}
} // namespace

MidiManager::MidiManager (BrastokGUI::DirtManager& manager)
    : parameterManager (&manager), numParameters (manager.parameterLabels.size()),
      midiFile (getMidiIniFile(), maxMidiMapBytes),
      scenesFile (getScenesIniFile(), maxScenesBytes)
{
    parameterNames = manager.parameterLabels;
    parameterIds = manager.parameterIds;
    midiCCs.insertMultiple (0, -1, numParameters);
    inUse.insertMultiple (0, false, numParameters);
    learnFlags.insertMultiple (0, false, numParameters);

    // A file whose text could not be taken whole stays on disk until the user changes what it held.
    if (const auto map = midiFile.readText(); map.isNotEmpty() && ! loadMidiMapFromString (map))
        midiFile.markDamaged();
    midiFile.setUnchangedText (midiMapToString());
    if (const auto scenes = scenesFile.readText(); scenes.isNotEmpty() && ! loadScenesFromString (scenes))
        scenesFile.markDamaged();
    scenesFile.setUnchangedText (scenesToString());
}

MidiManager::~MidiManager()
{
    applyPendingSceneEdits();
    midiFile.writeText (midiMapToString());
    scenesFile.writeText (scenesToString());
}

juce::File MidiManager::getMidiIniFile() { return iniFile ("midi.ini"); }
juce::File MidiManager::getScenesIniFile() { return iniFile ("scenes.ini"); }

int MidiManager::getMidiCC (int index) const noexcept
{
    if (index < 0 || index >= numParameters)
        return -1;
    return std::atomic_ref<int> (const_cast<int&> (midiCCs.getReference (index))).load (std::memory_order_relaxed);
}

void MidiManager::setMidiCCAt (int index, int cc) noexcept
{
    if (index >= 0 && index < numParameters)
        std::atomic_ref<int> (midiCCs.getReference (index)).store (cc, std::memory_order_relaxed);
}

bool MidiManager::getLearnFlag (int index) const noexcept
{
    if (index < 0 || index >= numParameters)
        return false;
    return std::atomic_ref<bool> (const_cast<bool&> (learnFlags.getReference (index))).load (std::memory_order_relaxed);
}

void MidiManager::setLearnFlag (int index, bool learning) noexcept
{
    if (index >= 0 && index < numParameters)
        std::atomic_ref<bool> (learnFlags.getReference (index)).store (learning, std::memory_order_relaxed);
}

int MidiManager::setMidiCC (const juce::String& name, int cc)
{
    const int index = parameterNames.indexOf (name);
    setMidiCCAt (index, cc);
    return index;
}

void MidiManager::setInUse (const juce::String& name, bool used)
{
    if (const int index = parameterNames.indexOf (name); index >= 0)
        inUse.set (index, used);
}

// Both texts go through a stream, not String appends: those copy the whole text each time.
juce::String MidiManager::midiMapToString() const
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < numParameters; ++i)
        if (const int cc = getMidiCC (i); cc >= 0)
            text << parameterNames[i] << ";" << juce::String (cc) << ";";
    return text.toUTF8();
}

juce::String MidiManager::scenesToString() const
{
    // Sized first: a stream that grows copies up to 16 MB again at each step.
    size_t bytes = 0;
    for (const auto& scene : switches)
        bytes += scene.preset.getFullPathName().getNumBytesAsUTF8() + 13;
    juce::MemoryOutputStream text (bytes + 1);
    for (const auto& scene : switches)
        if (const auto& path = scene.preset.getFullPathName(); scene.program >= 0 && isStorableScenePath (path))
            text << path << ";" << juce::String (scene.program) << ";";
    return text.toUTF8();
}

namespace
{
// Calls take (first, second) for each pair of fields, read one at a time. A lone first field at the end
// gets an empty second one; the empty field after a final ";" (how every written text ends) is no pair.
// Returns false when a pair was incomplete or `take` refused one.
template <typename Take>
bool forEachPair (const juce::String& text, Take&& take)
{
    vandrel::state::FieldReader fields (text);
    juce::String first, second;
    bool whole = true;
    while (fields.next (first))
    {
        const bool complete = fields.next (second);
        if (! complete && first.isEmpty())
            break;
        whole = take (first, complete ? second : juce::String()) && complete && whole;
    }
    return whole;
}
} // namespace

bool MidiManager::loadMidiMapFromString (const juce::String& text)
{
    // A number is taken only when the file form keeps it: -1 (no binding) or a controller number. Others
    // (below -1, past the int range) are refused rather than stored as something the next save changes.
    const bool whole = forEachPair (text, [this] (const juce::String& name, const juce::String& number) {
        constexpr int largest = std::numeric_limits<int>::max();
        int cc = 0;
        if (vandrel::state::readIntegerInRange (number, -1, largest, cc))
            return setMidiCC (name, cc) >= 0;
        // Not a plain number: read like atoi (no digits give 0) when the value is one to keep; the pair
        // never counts as whole.
        if (const int value = vandrel::state::readInteger (number); value >= -1 && value < largest)
            setMidiCC (name, value);
        return false;
    });
    rebuildRequested = true;
    return whole;
}

bool MidiManager::loadScenesFromString (const juce::String& text)
{
    applyPendingSceneEdits();  // a learn that is still in flight belongs to the old table
    switches.clearQuick();
    const bool whole = forEachPair (text, [this] (const juce::String& path, const juce::String& number) {
        if (! isStorableScenePath (path))
            return false;
        // A number the scene text cannot carry back (negative, past the int range) still makes its switch,
        // but the text does not count as whole, so the file is kept as it is.
        int program = 0;
        const bool kept = vandrel::state::readIntegerInRange (number, 0, std::numeric_limits<int>::max(), program);
        switches.add ({ path.isEmpty() ? juce::File() : juce::File (path), kept ? program : vandrel::state::readInteger (number) });
        return kept;
    });
    publishScenes();
    rebuildRequested = true;
    return whole;
}

int MidiManager::addScene (const juce::File& preset, juce::String& problem)
{
    const auto path = preset.getFullPathName();
    if (path.containsChar (';'))
    {
        problem = "\"" + preset.getFileName() + "\" cannot be a scene: its path contains \";\", which the scene list "
                  "uses to separate entries. Rename the file or its folder and choose it again.";
        return -1;
    }
    if (path.isEmpty() || ! isStorableScenePath (path))
    {
        problem = "\"" + preset.getFileName() + "\" cannot be a scene: the scene list cannot keep its path.";
        return -1;
    }
    problem = {};
    applyPendingSceneEdits();
    for (int i = 0; i < switches.size(); ++i)
        if (switches.getReference (i).preset.getFullPathName().equalsIgnoreCase (path))
        {
            presetRowsChanged = true;
            return i;
        }
    if (switches.size() >= maxScenes)
    {
        problem = "\"" + preset.getFileName() + "\" cannot be a scene: the list holds " + juce::String (maxScenes)
                  + " scenes, the most it keeps.";
        return -1;
    }
    switches.add ({ preset, -1 });
    publishScenes();
    presetRowsChanged = true;
    return switches.size() - 1;
}

void MidiManager::publishScenes() noexcept
{
    const int count = juce::jmin (switches.size(), maxRecallableScenes);
    for (int i = 0; i < count; ++i)
    {
        const auto& scene = switches.getReference (i);
        recallable[(size_t) i].hasPreset.store (scene.preset != juce::File(), std::memory_order_relaxed);
        recallable[(size_t) i].program.store (scene.program, std::memory_order_relaxed);
    }
    recallableCount.store (count, std::memory_order_release);
}

void MidiManager::applyPendingSceneEdits()
{
    const auto packed = pendingSceneLearn.exchange (-1, std::memory_order_acq_rel);
    if (packed >= 0)
    {
        const int index = (int) (packed >> 32);
        const int program = (int) (juce::uint32) (packed & 0xffffffff);
        if (index < switches.size())
            switches.getReference (index).program = program;
        else
            switches.add ({ juce::File(), program });
        presetRowsChanged = true;
    }
    publishScenes();
}

int MidiManager::getRecallableSceneCount() const noexcept { return recallableCount.load (std::memory_order_acquire); }

int MidiManager::getSceneProgram (int index) const noexcept
{
    if (index < 0 || index >= maxRecallableScenes)
        return -1;
    return recallable[(size_t) index].program.load (std::memory_order_relaxed);
}

bool MidiManager::sceneHasPreset (int index) const noexcept
{
    return index >= 0 && index < maxRecallableScenes && recallable[(size_t) index].hasPreset.load (std::memory_order_relaxed);
}

void MidiManager::learnSceneNumber (int switchIndex, int program) noexcept
{
    if (switchIndex < 0)
        return;
    const int count = recallableCount.load (std::memory_order_acquire);
    int slot = switchIndex;
    if (switchIndex >= count)
    {
        // A new scene without a preset; the message thread appends it to `switches`.
        slot = count;
        if (slot < maxRecallableScenes)
        {
            recallable[(size_t) slot].hasPreset.store (false, std::memory_order_relaxed);
            recallable[(size_t) slot].program.store (program, std::memory_order_relaxed);
            recallableCount.store (slot + 1, std::memory_order_release);
        }
    }
    else
    {
        recallable[(size_t) slot].program.store (program, std::memory_order_relaxed);
    }
    pendingSceneLearn.store (packScene (switchIndex, program), std::memory_order_release);
}
