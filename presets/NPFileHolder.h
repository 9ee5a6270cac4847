#pragma once

#include "gui/FileBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One list of the preset browser panel: a scrolling stack of 22-pixel rows, one per file or folder,
// with one row selected and favourite stars on rows whose file exists. Message thread only.
class NPFileHolder : public juce::Component, private juce::Timer
{
public:
    NPFileHolder();
    ~NPFileHolder() override;

    // Folder mode: `folder` first, then its visible subfolders at any depth (a bounded walk that never
    // leaves the folder). File mode: the visible ".zqpreset" files directly in it. Sorted by full path
    // ignoring case.
    void createFromFolder (const juce::File& folder, bool folderMode);
    // One row per entry, in the given order; then onListRebuilt.
    void createFromCustom (const juce::Array<juce::File>& files, bool folderMode);
    void layoutRows();

    // Sets or clears one favourite: added once, removed as the first entry equal ignoring case.
    static void setFavourite (juce::Array<juce::File>& favourites, const juce::File& file, bool on);
    static void sortByPath (juce::Array<juce::File>& files);

    void resized() override;

    juce::Array<juce::File>* favourites = nullptr; // the panel's list; null: no stars
    std::function<void (FileBrowserItem*)> onItemClicked;
    std::function<void()> onListRebuilt;
    juce::OwnedArray<FileBrowserItem> rows;
    juce::Viewport viewport;
    juce::Component content;

private:
    void timerCallback() override {}
    void deleteRows();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NPFileHolder)
};
