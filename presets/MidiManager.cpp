#include "presets/MidiManager.h"
#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "presets/StateReading.h"

namespace
{
// Splits at every ";" with no quoting; an empty text gives no token, a trailing ";" a final empty one.
juce::StringArray splitFields (const juce::String& text)
{
    juce::StringArray tokens;
    if (text.isEmpty())
        return tokens;
    int start = 0;
    for (;;)
    {
        const int end = text.indexOfChar (start, ';');
        if (end < 0)
        {
            tokens.add (text.substring (start));
            return tokens;
        }
        tokens.add (text.substring (start, end));
        start = end + 1;
    }
}

juce::File iniFile (const char* name)
{
    const juce::File file (getMidiFolder() + name);
    if (! file.existsAsFile())
        file.create();
    return file;
}


// Longer texts cannot name a file (and the path parser is quadratic in repeated separators).
constexpr int maxPathLength = 4096;

juce::int64 packScene (int index, int program) noexcept
{
    return (juce::int64) (((juce::uint64) (juce::uint32) index << 32) | (juce::uint32) program);
}
} // namespace

MidiManager::MidiManager (BrastokGUI::DirtManager& manager)
    : parameterManager (&manager), numParameters (manager.parameterLabels.size())
{
    parameterNames = manager.parameterLabels;
    parameterIds = manager.parameterIds;
    midiCCs.insertMultiple (0, -1, numParameters);
    inUse.insertMultiple (0, false, numParameters);
    learnFlags.insertMultiple (0, false, numParameters);

    if (const auto map = vandrel::state::loadTextFile (getMidiIniFile()); map.isNotEmpty())
        loadMidiMapFromString (map);
    if (const auto scenes = vandrel::state::loadTextFile (getScenesIniFile()); scenes.isNotEmpty())
        loadScenesFromString (scenes);
}

MidiManager::~MidiManager()
{
    applyPendingSceneEdits();
    vandrel::replaceFileText (getMidiIniFile(), midiMapToString());
    vandrel::replaceFileText (getScenesIniFile(), scenesToString());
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

juce::String MidiManager::midiMapToString() const
{
    juce::String text;
    for (int i = 0; i < numParameters; ++i)
        if (const int cc = getMidiCC (i); cc >= 0)
            text << parameterNames[i] << ";" << cc << ";";
    return text;
}

juce::String MidiManager::scenesToString() const
{
    juce::String text;
    for (const auto& scene : switches)
        if (scene.program >= 0)
            text << scene.preset.getFullPathName() << ";" << scene.program << ";";
    return text;
}

void MidiManager::loadMidiMapFromString (const juce::String& text)
{
    const auto tokens = splitFields (text);
    for (int i = 0; i < tokens.size(); i += 2)
        setMidiCC (tokens[i], vandrel::state::readInteger (tokens[i + 1]));
    rebuildRequested = true;
}

void MidiManager::loadScenesFromString (const juce::String& text)
{
    applyPendingSceneEdits();  // a learn that is still in flight belongs to the old table
    const auto tokens = splitFields (text);
    switches.clearQuick();
    for (int i = 0; i < tokens.size(); i += 2)
        if (tokens[i].contains (".zqpreset") && juce::File::isAbsolutePath (tokens[i]) && tokens[i].length() <= maxPathLength)
            switches.add ({ juce::File (tokens[i]), vandrel::state::readInteger (tokens[i + 1]) });
    publishScenes();
    rebuildRequested = true;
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
