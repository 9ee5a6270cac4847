#pragma once

#include "gui/EditorTimer.h"
#include "players/snapshot/RealPlayerProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One snapshot each: a row of the snapshot list and the panel's "Loaded Snapshot" view. Message thread only.
namespace ProfilingPlayerGUI
{
// The player's two load functions, handed by the panel to the list and by the list to every row.
struct LoadHandlers
{
    RealPlayerProcessor::LoadFunction* resetControls = nullptr; // loadSnapshotAndResetControls
    RealPlayerProcessor::LoadFunction* keepControls = nullptr;  // loadSnapshotKeepingControls
};

// A row of the snapshot list, 53 pixels high: the picture and the name, category, amp, cab and type of one
// snapshot file, read once from the file's head (ProfilingPlayer::readSnapshotRowInfo); the picture is
// decoded when the row is first drawn, under its slot's picture budget. A double-click loads the file,
// resetting the knobs to the capture's.
class ProfileComponent : public juce::Component
{
public:
    ProfileComponent (const juce::File& file, LoadHandlers handlers);
    ~ProfileComponent() override;

    // 0: the player's loadSnapshotAndResetControls, 1: loadSnapshotKeepingControls, with the path, the
    // picture and the description; any other mode does nothing.
    void load (int mode);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The folder's name without its extension ("Snapshots" for a file directly in the snapshots folder).
    static juce::String packNameOf (const juce::File& file);

    static constexpr int rowHeight = 53;

    juce::String packName;
    bool isHovered = false;
    vandrel::EncodedPicture picture;
    ProfilingPlayer::DescriptionHolder description;
    juce::Rectangle<int> imageArea, nameArea, categoryArea, ampArea, cabArea, typeArea;
    LoadHandlers loadHandlers;
    juce::String filePath;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfileComponent)
};

// The description text of a snapshot as the information view shows it.
juce::String describeSnapshot (const ProfilingPlayer::DescriptionHolder& description);

// The "Loaded Snapshot" view: the picture and name of the snapshot the player holds and a read-only text
// box with its description, which follows the description within one 33 ms tick and is set only when the
// text changed (its caret and scroll position stay otherwise).
class ProfileInfoViewer : public juce::Component, public vandrel::EditorTimer
{
public:
    ProfileInfoViewer();
    ~ProfileInfoViewer() override;

    // Builds the text of `description` for the next tick.
    void describeSnapshot();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::String pendingText, shownText;
    ProfilingPlayer::DescriptionHolder description;
    juce::Image image;
    juce::TextEditor textBox;

    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfileInfoViewer)
};
} // namespace ProfilingPlayerGUI
