#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

class PresetManager;

namespace vandrel
{
// What one completed scan of the preset folders found. Immutable once published.
struct PresetIndexLists
{
    // The name of every preset read so far, in scan order (earlier scans' names first).
    juce::StringArray presetNames;
    // One entry per folder (factory root, its subfolders, user root, its subfolders): the paths of
    // the ".zqpreset" files directly in it, sorted ignoring case.
    juce::Array<juce::StringArray> presetFolders;
    // Every path of presetFolders in order, and the name recorded for each (its stored "presetName",
    // else its base name).
    juce::StringArray presetPaths, presetPathNames;
};

// What the index reads of one of our presets: the root's "presetName", taken from the file in small pieces.
// The root's properties before it are skipped by their stored lengths and no child is read, so the bytes
// read do not grow with the preset; the rest is checked when the preset is loaded.
struct PresetNameRead
{
    juce::String name;     // the stored name; empty when there is none or the file was refused
    juce::String refusal;  // why the file was refused (truncated, hostile, not a file); empty when read
    size_t bytesRead = 0;  // bytes taken from the file
};
PresetNameRead readStoredPresetName (const juce::File& file);

// Reads one preset file for the index and returns the preset's name. A sibling product's preset
// (XML-in-binary, root "Tessmark2") is converted in place: the original bytes go to "<file>.bak", the
// converted "RadeRedavuvo2" tree (int "version" 129) replaces the file through a temporary file, and
// the name is the base name; only such a file is read whole. Anything else is never written; its name is
// its stored "presetName" (readStoredPresetName), else its base name (unreadable and foreign files too).
// [background pool or test thread]
juce::String readIndexedPreset (const juce::File& file, PresetManager& converter);

// The scan of the preset folders. Keeps, from scan to scan, the names read and the paths already read.
// Scans must not overlap: the processor runs them all on its one-thread pool.
class PresetIndexScanner
{
public:
    // Walks the factory root, then the user root (missing roots give empty entries), reading every
    // preset whose base name is not yet a name and whose path was not read before. Returns the lists,
    // or null when `keepRunning` went false (the names read so far stay).
    std::shared_ptr<const PresetIndexLists> scan (const juce::File& factoryRoot, const juce::File& userRoot,
                                                  PresetManager& converter, const std::atomic<bool>& keepRunning);

private:
    juce::StringArray names;
    std::set<juce::String> nameSet;                   // names, for the base-name test
    std::map<juce::String, juce::String> nameOfPath;  // every path read, and the name it gave
};

// Hands completed scans to the message thread: the lists of the last completed scan and the callback
// that learns of each, under one small lock.
class PresetIndexBoard
{
public:
    // [any thread] The last completed scan's lists (empty ones before the first). The lists never change.
    std::shared_ptr<const PresetIndexLists> lists() const;

    // [message thread] Installs the callback run at the end of every completed scan, on the scanning
    // thread (it must hand GUI work to the message thread and must not call back into this board). An
    // empty function clears it: once this returns, the old callback is not running and never runs again.
    void setOnPresetIndexReady (std::function<void()> callback);

    // [scanning thread] Publishes a completed scan, sets presetIndexReady, then runs the callback.
    void publish (std::shared_ptr<const PresetIndexLists> completed);

    // False until the first scan completes, then true for good.
    std::atomic<bool> presetIndexReady { false };

private:
    mutable std::mutex lock;
    std::shared_ptr<const PresetIndexLists> current = std::make_shared<const PresetIndexLists>();
    std::function<void()> onPresetIndexReady;
};
} // namespace vandrel
