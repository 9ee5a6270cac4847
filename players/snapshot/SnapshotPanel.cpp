/*
 * Builds the snapshot browser panel, keeps it in step with the processor and installs packs. A
 * timer polls the processor's flags and copies new control values, description and picture into
 * the views, then clears the flags. Packs arrive by drop, file chooser or from the built-in
 * resources, and all three ways end in a posted rescan of the list. Typing in the search box or
 * choosing a group leads to the list's applySearch. Menus and dialogs answer later, so their
 * callbacks hold a SafePointer to the panel.
 */
#include "players/snapshot/SnapshotPanel.h"

#include "gui/GraphicsStore.h"
#include "players/snapshot/SnapshotFolders.h"
#include "players/snapshot/SnapshotPack.h"
#include "resources/EmbeddedFiles.h"
#include "resources/SnapshotFiles.h"

namespace ProfilingPlayerGUI
{
namespace
{
juce::String snapshotsFolderPath()
{
    return ProfilingPlayer::getSnapshotsFolder().getFullPathName() + "/";
}
} // namespace

RealPlayerEditor::RealPlayerEditor (RealPlayerProcessor& player)
    : processor (player),
      snapshotList (snapshotsFolderPath(), &groupBox, &searchBox,
                    LoadHandlers { &player.loadSnapshotAndResetControls, &player.loadSnapshotKeepingControls }),
      description (&player.snapshotDescription),
      controls (player.switcher)
{
    // The picture is decoded once the panel is placed (parentHierarchyChanged), under its slot's budget.
    processor.newSnapshotPending = true;
    infoView.description = *description;

    // Twenty checks a second. The first one cannot come before this constructor has returned,
    // because timer callbacks run from the message loop.
    startTimer (50);

    addAndMakeVisible (snapshotList);
    addAndMakeVisible (controls);
    addAndMakeVisible (infoView);
    addAndMakeVisible (searchBox);
    addAndMakeVisible (settingsButton);
    searchBox.onTextChange = [this] { snapshotList.applySearch (searchBox.getText()); };
    addAndMakeVisible (groupBox);
    // The group changed but the text did not, so the last search is run again; applySearch reads
    // the new group from the box itself.
    groupBox.onChange = [this] {
        snapshotList.applySearch (snapshotList.getLastSearch());
        snapshotList.layoutRows();
    };
    groupBox.setText ("Snapshots", juce::sendNotificationAsync);
    addAndMakeVisible (searchLabel);
    addAndMakeVisible (groupLabel);
    addAndMakeVisible (filterButton);

    settingsButton.onClick = [this] {
        genMenu();
        settingsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton));
    };
    // The menu is fetched at the click, so it holds the values of the latest scan.
    filterButton.onClick = [this] {
        snapshotList.getFilterMenu().showMenuAsync (
            juce::PopupMenu::Options().withTargetComponent (&searchBox).withMinimumWidth (searchBox.getWidth()));
    };

    infoView.describeSnapshot();
    infoView.repaint();

    // Installs the built-in pack when the snapshots folder has no entry of its name, so removing
    // that entry brings the pack back the next time a panel is built. The list was scanned before
    // this point and shows the new files after the posted rescan.
    if (! ProfilingPlayer::getSnapshotsFolder().getChildFile (vandrel::resources::embeddedPackName).exists())
        if (const auto* pack = vandrel::resources::findEmbeddedFile (vandrel::resources::embeddedPackFile))
            extractFromMemory (juce::MemoryBlock (pack->data, pack->size));

    controls.initSliders();
}

RealPlayerEditor::~RealPlayerEditor()
{
    stopTimer();
}

void RealPlayerEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void RealPlayerEditor::paintOverChildren (juce::Graphics& g)
{
    if (! dragOver)
        return;

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xd9));
    g.setColour (juce::Colours::white);
    g.setFont (22.0f);
    g.drawText ("Drop To Install Snapshot Pack!", getLocalBounds(), juce::Justification::centred, true);
}

void RealPlayerEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    area = { 0, 0, w, h };

    // A first placement that serves to give the list its height; the final one follows once the
    // info view is placed. At 922 by 388 the top is 286 here, which makes the list 286 - 6 - 4 =
    // 276 high.
    controls.setBounds (w / 2 - 180, h - 82 - 20, 360, 82);

    // About two thirds of the width: 922 - 307 - 4 = 611, so the right edge is at 617 and the info
    // view starts at 621. Everything below depends on this edge.
    snapshotList.setBounds (6, 32, juce::jmax (w - w / 3, 4) - 4, juce::jmax (controls.getY() - 6, 4) - 4);
    const int listRight = snapshotList.getRight();

    infoView.setBounds (listRight + 4, juce::jmin (h - 2, 0) + 4, juce::jmax (w - listRight, 8) - 8, juce::jmax (h - 2, 8) - 8);
    controls.setBounds (listRight - 360, infoView.getBottom() - 82, 360, 82);

    searchBox.setBounds (62, 6, 196, 22);
    searchLabel.setBounds (2, 6, 56, 22);
    groupLabel.setBounds (searchBox.getRight() + 4, searchBox.getY(), 60, searchBox.getHeight());
    groupBox.setBounds (groupLabel.getRight() + 4, searchBox.getY(), searchBox.getWidth(), searchBox.getHeight());

    // The button fills the gap between the group box and the info view: at a width of 922 it runs
    // from 526 to 617. If the gap closes, its width becomes 0 instead of negative.
    const int start = groupBox.getRight() + 4, end = infoView.getX() - 4;
    settingsButton.setBounds (juce::jmin (start, end), 6, juce::jmax (end - start, 0), 22);

    const int side = searchBox.getHeight();
    // A 22-pixel square over the right end of the search box. It was added after the box and
    // therefore lies in front of it.
    filterButton.setBounds (searchBox.getRight() - side, searchBox.getY(), side, side);
}

void RealPlayerEditor::parentHierarchyChanged()
{
    // This callback also comes when the panel is taken out of its parent; no picture is fetched
    // then.
    if (getParentComponent() != nullptr)
        infoView.image = processor.getSnapshotImage (pictureBudgetOf (*this));
}

void RealPlayerEditor::timerCallback()
{
    // While the controls are not ready the flag stays set, so the change is picked up by a later
    // tick instead of being lost.
    if (processor.controlsChanged > 0 && controls.isReady)
    {
        for (int i = 0; i < 6 && i < controls.knobs.size(); ++i)
        {
            auto* knob = controls.knobs[i];
            knob->setValue ((double) processor.controlValues[(size_t) i].getValue(), juce::sendNotificationAsync);
            // The value 2 also moves the double-click position of the knobs to the defaults; any
            // other positive value changes the current positions and leaves it alone.
            if (processor.controlsChanged == 2)
                knob->setDoubleClickReturnValue (true, (double) processor.defaultControlValues[(size_t) i].getValue());
        }

        // The flags are rebuilt from scratch, in the processor's order, so that none of the
        // previous ones remain.
        controls.knobFlags.clearQuick();
        for (auto flag : processor.controlFlags)
            controls.knobFlags.add (flag ? 1 : 0);
        controls.repaint();
        processor.controlsChanged = 0;
    }

    if (processor.newSnapshotPending)
    {
        // `description` points into the processor, so this copies the texts as they are now. They
        // have to be in place before describeSnapshot is called.
        infoView.description = *description;
        infoView.image = processor.getSnapshotImage (pictureBudgetOf (*this));
        infoView.describeSnapshot();
        repaint();
        processor.newSnapshotPending = false;
    }
}

//==============================================================================
bool RealPlayerEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! files.isEmpty() && files[0].toUpperCase().contains (".SNAPSHOTPACK");
}

void RealPlayerEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // One pack per drop: further files are ignored. A path that is not absolute is passed over, as
    // juce::File expects a full one.
    if (! files.isEmpty() && juce::File::isAbsolutePath (files[0]))
        extract (juce::File (files[0]));
    // Cleared here as well, because JUCE may not call fileDragExit after a drop, and the dark
    // overlay would then stay.
    dragOver = false;
    repaint();
}

void RealPlayerEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void RealPlayerEditor::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void RealPlayerEditor::genMenu()
{
    const juce::Component::SafePointer<RealPlayerEditor> panel (this);
    // The menu is filled anew at each click; without clearing it the items would pile up.
    settingsMenu.clear();
    settingsMenu.addItem ("Open Snapshot Folder ...", [panel] {
        if (panel != nullptr)
            vandrel::showFolderInFileManager (ProfilingPlayer::getSnapshotsFolder(), *panel->launcher);
    });
    settingsMenu.addSeparator();
    settingsMenu.addItem ("Get More Snapshot Packs", [panel] {
        if (panel != nullptr)
            vandrel::showWebPage (morePacksAddress, *panel->launcher);
    });
    settingsMenu.addSeparator();
    settingsMenu.addItem ("Install Snapshot Pack ...", [panel] {
        if (panel != nullptr)
            panel->installClick();
    });
}

//==============================================================================
void RealPlayerEditor::postRescan()
{
    // Posted because a rescan deletes every row: this way it starts after the current callback has
    // returned.
    juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<RealPlayerEditor> (this)] {
        if (panel != nullptr)
            panel->snapshotList.browseFiles();
    });
}

void RealPlayerEditor::extract (const juce::File& pack)
{
    // `opened` alone decides: a pack that was refused, or whose entries were all skipped, still
    // causes a rescan.
    if (ProfilingPlayer::installSnapshotPackFile (pack, ProfilingPlayer::getSnapshotsFolder()).opened)
        postRescan();
}

void RealPlayerEditor::extractFromMemory (const juce::MemoryBlock& pack)
{
    if (ProfilingPlayer::installSnapshotPack (pack.getData(), pack.getSize(), ProfilingPlayer::getSnapshotsFolder()).opened)
        postRescan();
}

void RealPlayerEditor::installClick()
{
    const juce::Component::SafePointer<RealPlayerEditor> panel (this);
    openFileChooser ("Open Snapshot Pack...",
                     juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName(),
                     "*.SnapshotPack",
                     [panel] (juce::String path) {
                         // The chooser answers later, when the panel may be gone. A result that is
                         // not an absolute path installs nothing.
                         if (panel != nullptr && juce::File::isAbsolutePath (path))
                             panel->extract (juce::File (path));
                     },
                     *dialogs);
}

//==============================================================================
SnapshotHolder::SnapshotHolder (RealPlayerProcessor& player) : editor (player)
{
    addAndMakeVisible (editor);
}

SnapshotHolder::~SnapshotHolder() = default;

void SnapshotHolder::resized()
{
    // Leaves 60 pixels above the editor and 52 below: a height of 500 gives the editor 388, and a
    // height of 112 or less gives it 0.
    editor.setBounds (0, 60, juce::jmax (getWidth(), 0), juce::jmax (getHeight(), 112) - 112);
}
} // namespace ProfilingPlayerGUI
