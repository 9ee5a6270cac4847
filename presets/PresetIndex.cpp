#include "presets/PresetIndex.h"

#include "core/FileReading.h"
#include "core/FolderWalk.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"
#include "presets/PresetManager.h"

namespace vandrel
{
namespace
{
const juce::String presetPattern ("*.zqpreset");

struct ByPathIgnoringCase
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
    }
};

// The sibling preset as a "RadeRedavuvo2" tree written over the file; its bytes as they were go to
// "<file>.bak" first (beside an older backup, never over it). Nothing is written unless the converted
// tree is valid, and the file is replaced whole or not at all.
void convertInPlace (const juce::File& file, const juce::MemoryBlock& original, juce::ValueTree sibling,
                     const juce::String& baseName, PresetManager& converter)
{
    converter.importTessmarkState (sibling, baseName, 1);
    if (! sibling.hasType ("RadeRedavuvo2"))
        return;
    sibling.setProperty ("version", 129, nullptr);

    juce::MemoryOutputStream out;
    sibling.writeToStream (out);
    if (! state::readBinaryTree (out.getData(), out.getDataSize()).hasType ("RadeRedavuvo2"))
        return;

    // A name that holds anything, a symlink too (dangling or not), is taken: the copy never goes
    // through a link to somewhere else.
    const auto folder = file.getParentDirectory();
    if (! resolvesInside (file, folder))
        return;  // a link to a file elsewhere is left as it is
    auto backup = folder.getChildFile (file.getFileName() + ".bak");
    for (int i = 2; ! isFreeName (backup); ++i)
    {
        if (i > 1000)
            return;
        backup = folder.getChildFile (file.getFileName() + " (" + juce::String (i) + ").bak");
    }
    if (! replaceFileContent (backup, original.getData(), original.getSize()))
        return;
    replaceFileContent (file, out.getData(), out.getDataSize());
}

// Every folder below `root` within the bounded walk's limits (hidden ones too), sorted by path ignoring case, after the
// root itself. False when stopped.
bool addFolders (const juce::File& root, juce::Array<juce::File>& folders, const std::atomic<bool>& keepRunning)
{
    auto below = vandrel::files::findFoldersInside (root, true, &keepRunning);
    if (! keepRunning.load())
        return false;
    ByPathIgnoringCase order;
    below.sort (order, true);
    folders.add (root);
    folders.addArray (below);
    return true;
}
} // namespace

juce::String readIndexedPreset (const juce::File& file, PresetManager& converter)
{
    const auto baseName = file.getFileNameWithoutExtension();
    juce::MemoryBlock bytes;
    if (readFileBytes (file, state::maxStateBytes, bytes) != ReadStatus::ok || bytes.isEmpty())
        return baseName;

    if (const auto text = state::xmlTextFromBinary (bytes.getData(), bytes.getSize()); text.isNotEmpty())
    {
        if (const auto xml = state::parseXml (text))
        {
            if (xml->hasTagName ("Tessmark2"))
                convertInPlace (file, bytes, juce::ValueTree::fromXml (*xml), baseName, converter);
            return baseName;
        }
    }

    const auto stored = state::readBinaryTree (bytes)["presetName"].toString();
    return stored.isNotEmpty() ? stored : baseName;
}

std::shared_ptr<const PresetIndexLists> PresetIndexScanner::scan (const juce::File& factoryRoot, const juce::File& userRoot,
                                                                  PresetManager& converter, const std::atomic<bool>& keepRunning)
{
    if (! keepRunning.load())
        return nullptr;

    juce::Array<juce::File> folders;
    for (const auto* root : { &factoryRoot, &userRoot })
        if (! keepRunning.load() || ! addFolders (*root, folders, keepRunning))
            return nullptr;

    auto lists = std::make_shared<PresetIndexLists>();
    for (const auto& folder : folders)
    {
        if (! keepRunning.load())
            return nullptr;
        auto files = folder.findChildFiles (juce::File::findFiles, false, presetPattern, juce::File::FollowSymlinks::noCycles);
        if (! keepRunning.load())
            return nullptr;
        ByPathIgnoringCase order;
        files.sort (order, true);

        juce::StringArray paths;
        for (const auto& file : files)
            paths.add (file.getFullPathName());
        lists->presetFolders.add (paths);
    }

    for (const auto& paths : lists->presetFolders)
    {
        for (const auto& path : paths)
        {
            if (! keepRunning.load())
                return nullptr;

            // A path read before keeps its name: a stored name that differs from the base name would
            // otherwise be read and added again at every scan.
            if (const auto known = nameOfPath.find (path); known != nameOfPath.end())
            {
                lists->presetPaths.add (path);
                lists->presetPathNames.add (known->second);
                continue;
            }

            const juce::File file (path);
            const auto baseName = file.getFileNameWithoutExtension();
            if (nameSet.count (baseName) != 0)
            {
                lists->presetPaths.add (path);
                lists->presetPathNames.add (baseName);
                continue;
            }

            if (! keepRunning.load())
                return nullptr;
            const auto name = readIndexedPreset (file, converter);
            if (! keepRunning.load())
                return nullptr;

            names.add (name);
            nameSet.insert (name);
            nameOfPath[path] = name;
            lists->presetPaths.add (path);
            lists->presetPathNames.add (name);
        }
    }

    if (! keepRunning.load())
        return nullptr;
    lists->presetNames = names;
    return lists;
}

//==============================================================================
std::shared_ptr<const PresetIndexLists> PresetIndexBoard::lists() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return current;
}

void PresetIndexBoard::setOnPresetIndexReady (std::function<void()> callback)
{
    std::function<void()> old;
    {
        const std::lock_guard<std::mutex> guard (lock);
        old = std::exchange (onPresetIndexReady, std::move (callback));
    }
    // The old function (and what it holds) goes outside the lock.
}

void PresetIndexBoard::publish (std::shared_ptr<const PresetIndexLists> completed)
{
    if (completed == nullptr)
        return;
    std::shared_ptr<const PresetIndexLists> old;
    {
        const std::lock_guard<std::mutex> guard (lock);
        old = std::exchange (current, std::move (completed));
        presetIndexReady = true;
        if (onPresetIndexReady)
            onPresetIndexReady();
    }
}
} // namespace vandrel
