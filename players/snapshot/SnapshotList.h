#pragma once

#include "players/snapshot/SnapshotRows.h"
#include "players/snapshot/SnapshotWidgets.h"

#include <atomic>

namespace ProfilingPlayerGUI
{
// The scrolling list of installed snapshots: one row per ".ZQSnapshot" file below the snapshots folder, the
// pack folders in the panel's group box, and a filter menu of the rows' authors, amps, channels, cabs, mics,
// categories and kinds whose items put their value into the search box. The search box and the group box
// decide which rows show (applySearch). Message thread only; the posted setSearch does nothing once the
// list is gone.
class ProfileComponentViewer : public juce::Component
{
public:
    ProfileComponentViewer (const juce::String& snapshotFolder, SnapshotComboBox* groupBox,
                            juce::TextEditor* searchBox, LoadHandlers loadHandlers);
    ~ProfileComponentViewer() override;

    // Rescans the folder: rows, group box ("Snapshots" again), value lists and menus.
    void browseFiles();
    // Posts: the search box takes `text` (and so the list is searched again).
    void setSearch (const juce::String& text);
    // Shows the rows of the chosen group whose description holds `text` (trimmed, any letter case).
    void applySearch (const juce::String& text);
    void layoutRows();

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    juce::PopupMenu& getFilterMenu() noexcept { return filterMenu; }
    const juce::String& getLastSearch() const noexcept { return lastSearch; }
    const juce::OwnedArray<ProfileComponent>& getRows() const noexcept { return rows; }
    juce::Component& getContent() noexcept { return content; }

private:

    juce::String lastSearch;
    juce::String snapshotFolder;
    SnapshotComboBox* groupBox;
    juce::TextEditor* searchBox;
    std::atomic<bool> isAlive { true };
    juce::StringArray packNames;
    juce::StringArray authors, amps, channels, cabs, mics, kinds, categories;
    juce::PopupMenu filterMenu;
    juce::PopupMenu authorMenu, ampMenu, channelMenu, cabMenu, micMenu, kindMenu, categoryMenu;
    bool isScanning = false;
    juce::OwnedArray<ProfileComponent> rows;
    juce::Viewport viewport;
    juce::Component content;
    LoadHandlers loadHandlers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfileComponentViewer)
};
} // namespace ProfilingPlayerGUI
