#pragma once

#include "gui/EditorTimer.h"
#include "gui/FileDialogs.h"
#include "gui/ProcessLauncher.h"
#include "players/snapshot/SnapshotList.h"

// The Snapshot Player's panel: the snapshot list with its search box, group box and filter menu, the
// "Loaded Snapshot" view, the six-knob strip, the settings menu and the drop target for snapshot packs, and
// the pack installer. It reads the player's indicators on a 50 ms timer. Message thread only.
namespace ProfilingPlayerGUI
{
class RealPlayerEditor : public juce::Component, public vandrel::EditorTimer, public juce::FileDragAndDropTarget
{
public:
    explicit RealPlayerEditor (RealPlayerProcessor& player);
    ~RealPlayerEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    // In a slot, the loaded snapshot's picture is decoded under its graphics store's budget.
    void parentHierarchyChanged() override;

    // A drop interests the panel when its first path holds ".snapshotpack" in any letter case.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    // Rebuilds the settings menu: "Open Snapshot Folder ...", "Get More Snapshot Packs", "Install Snapshot Pack ...".
    void genMenu();

    // The pack installer (ProfilingPlayer::installSnapshotPack): a pack file, a pack in memory, and the open
    // dialog. Every install whose input could be read posts one rescan of the list.
    void extract (const juce::File& pack);
    void extractFromMemory (const juce::MemoryBlock& pack);
    void installClick();

    // Where "Get More Snapshot Packs" leads.
    static constexpr const char* morePacksAddress = "https://www.brastok.example/Snapshots";

    // Replaceable for tests: what starts the file manager and the browser, and what shows the open dialog.
    vandrel::ProcessLauncher* launcher = &ownLauncher;
    vandrel::FileDialogRunner* dialogs = &vandrel::nativeFileDialogs();

    RealPlayerProcessor& processor;
    juce::Rectangle<int> area;
    SnapshotComboBox groupBox;
    juce::TextEditor searchBox;
    ProfileComponentViewer snapshotList;
    ProfilingPlayer::DescriptionHolder* description;
    SnapshotButton settingsButton { "Settings ...", 14 };
    SnapshotButton filterButton { "+", 16 };
    juce::PopupMenu settingsMenu;
    bool dragOver = false;
    AmpPlayerGUI::TextLabel searchLabel { "Search", 1, false };
    AmpPlayerGUI::TextLabel groupLabel { "Group", 1, false };
    ProfileInfoViewer infoView;
    AmpPlayerGUI::AmpControlWidget controls;

private:
    void postRescan();

    vandrel::ProcessLauncher ownLauncher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealPlayerEditor)
};

// What the Snapshot Player hands to its slot: the panel below a 60-pixel band, as wide as the holder and 112
// pixels shorter.
class SnapshotHolder : public juce::Component
{
public:
    explicit SnapshotHolder (RealPlayerProcessor& player);
    ~SnapshotHolder() override;

    void resized() override;

    RealPlayerEditor editor;
};
} // namespace ProfilingPlayerGUI
