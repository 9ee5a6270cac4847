#pragma once

#include "gui/FileBrowser.h"
#include "presets/PresetPanelState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One list of the preset browser panel: a scrolling stack of 22-pixel rows, one per file or folder,
// with one row selected and favourite stars on rows whose file exists. Message thread only.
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
    // list is complete and laid out (onListRebuilt has run then).
    void beginRows (const juce::Array<juce::File>& files, bool folderMode);
    bool buildRows (int& budget);
    static constexpr int removeCost = 4, rowCost = 20;
    void layoutRows();

    // Sets or clears one favourite: added once (while the list holds fewer than maxFavourites),
    // removed as the first entry equal ignoring case.
    static void setFavourite (juce::Array<juce::File>& favourites, const juce::File& file, bool on);
    static constexpr int maxFavourites = PresetPanelState::maxFavourites;
    static void sortByPath (juce::Array<juce::File>& files);

    void resized() override;

    juce::Array<juce::File>* favourites = nullptr; // the panel's list; null: no stars
    std::function<void (FileBrowserItem*)> onItemClicked;
    std::function<void()> onListRebuilt;
    juce::OwnedArray<FileBrowserItem> rows;
    juce::Viewport viewport;
    juce::Component content;

private:
    void deleteRows();
    void addRow (const juce::File& file, bool folderMode);
    void dropLastRow (juce::OwnedArray<FileBrowserItem>& list);

    juce::OwnedArray<FileBrowserItem> retiredRows;  // old rows that buildRows has still to remove
    juce::Array<juce::File> pendingFiles;
    bool pendingFolderMode = false;
    int nextPending = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NPFileHolder)
};
