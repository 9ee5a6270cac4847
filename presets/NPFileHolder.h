#pragma once

#include "gui/FileBrowser.h"
#include "presets/PresetPanelState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <string>

// One list of the preset browser panel: a scrolling stack of 22-pixel rows, one per file or folder,
// with one row selected and favourite stars on rows whose file exists (one lookup a row in the
// favourites' keys, made once per list). Message thread only.
//
// The keys are kept in order, not hashed: names from a user's files can be chosen to share a hash (the
// framework's string hash is 101 h + c), which makes every lookup in a hashed set walk all of them.
class NPFileHolder : public juce::Component
{
public:
    NPFileHolder();
    ~NPFileHolder() override;

    // Folder mode: `folder` first when its file-mode list has rows, then its visible subfolders at any
    // depth (a bounded walk that never leaves the folder). File mode: the visible ".zqpreset" files
    // directly in it. Sorted by full path ignoring case.
    void createFromFolder (const juce::File& folder, bool folderMode);
    // One row per entry, in the given order; then onListRebuilt.
    void createFromCustom (const juce::Array<juce::File>& files, bool folderMode);
    // The same in steps, for lists too long to build at once: beginRows takes the new entries (the
    // old rows stay until the steps remove them), then each buildRows spends at most about `budget`
    // units (a row removed: removeCost, a row built and laid out: rowCost) and returns true once the
    // list is complete and laid out (onListRebuilt has run then). The favourites' keys are made in the
    // same steps first (keysPerUnit of them a unit).
    void beginRows (const juce::Array<juce::File>& files, bool folderMode);
    bool buildRows (int& budget);
    static constexpr int removeCost = 4, rowCost = 20, keysPerUnit = 4;
    void layoutRows();

    // Sets or clears one favourite: added once (while the list holds fewer than maxFavourites),
    // removed as the first entry equal ignoring case. Returns whether the file is a favourite now.
    static bool setFavourite (juce::Array<juce::File>& favourites, const juce::File& file, bool on);
    // A favourite's lookup key: its full path in capitals, as UTF-8 (paths equal ignoring case give one key).
    static std::string favouriteKey (const juce::File& file);
    // Keeps the stars' lookup in step with a favourite set or cleared in `favourites` (a row's star
    // calls it through onFavouriteChanged, for every list that shares the favourites).
    void noteFavourite (const juce::File& file, bool on);
    static constexpr int maxFavourites = PresetPanelState::maxFavourites;
    static void sortByPath (juce::Array<juce::File>& files);

    void resized() override;

    juce::Array<juce::File>* favourites = nullptr; // the panel's list; null: no stars
    std::function<void (FileBrowserItem*)> onItemClicked;
    std::function<void()> onListRebuilt;
    // A row's star was toggled and the favourites changed; unset: this list's own lookup follows.
    std::function<void (const juce::File&, bool)> onFavouriteChanged;
    // Paths folded into lookup keys, favourites and rows alike: a list costs rows + favourites of them.
    size_t keysFolded = 0;
    // Compares of two keys in the lookup: about log2(favourites) per key, whatever the names.
    size_t keyCompares = 0;
    juce::OwnedArray<FileBrowserItem> rows;
    juce::Viewport viewport;
    juce::Component content;

private:
    void deleteRows();
    void addRow (const juce::File& file, bool folderMode);
    void dropLastRow (juce::OwnedArray<FileBrowserItem>& list);
    void beginFavouriteKeys();
    // Folds favourites into keys while `units` last (all of them when null); true once all are in.
    bool foldFavouriteKeys (int* units);

    juce::OwnedArray<FileBrowserItem> retiredRows;  // old rows that buildRows has still to remove
    juce::Array<juce::File> pendingFiles;
    bool pendingFolderMode = false;
    int nextPending = 0;
    // The favourites' keys, made once per list; `favouritesLeft` are still to fold, walked from the
    // end so that a favourite removed meanwhile never makes the walk skip one.
    struct KeyOrder
    {
        size_t* compares;
        bool operator() (const std::string& a, const std::string& b) const noexcept
        {
            ++*compares;
            return a < b;
        }
    };
    std::set<std::string, KeyOrder> favouriteKeys { KeyOrder { &keyCompares } };
    int favouritesLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NPFileHolder)
};
