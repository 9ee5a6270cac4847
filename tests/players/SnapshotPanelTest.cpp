/*
 * Works the snapshot panel as a user would, with clicks, menus, dialogs, drops and searches, then
 * checks rows, knobs, pictures and the files on disk. The rig holds a player and the holder with
 * its editor, and puts recorders in place of the process launcher and the file dialogs, so that
 * choices can be checked and answered by the test. Part of the panel's work arrives through posted
 * messages, so a test runs the message loop after an action before it looks at the result.
 */
#include "players/snapshot/SnapshotPanel.h"
#include "resources/EmbeddedFiles.h"
#include "resources/SnapshotFiles.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/players/SnapshotPanelFixtures.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace vandrel::test::snapshots;
using ProfilingPlayerGUI::RealPlayerEditor;
using ProfilingPlayerGUI::SnapshotHolder;

namespace
{
// Takes the place of starting a process: it notes the arguments joined by a bar, so a command and
// its target can be compared as one string, and reports success.
struct LaunchRecorder : vandrel::ProcessLauncher
{
    bool start (const juce::StringArray& arguments) override
    {
        launched.add (arguments.joinIntoString ("|"));
        return true;
    }
    juce::StringArray launched;
};

// Runs the message loop for a fixed time, not until some condition holds. Checks that depend on a
// posted rescan have to come after it.
void settle (int milliseconds = 80)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

struct Panel : PanelRig
{
    // Declared before the holder, which is built on it, so that it is destroyed after the holder.
    ProfilingPlayerGUI::RealPlayerProcessor player { true, nullptr };
    std::unique_ptr<SnapshotHolder> holder;
    LaunchRecorder launches;
    vandrel::test::ScriptedDialogs dialogs;

    // May be called again within a test. The new holder is complete before the old one is
    // released, and references to the earlier editor are no longer valid afterwards.
    RealPlayerEditor& build()
    {
        holder = std::make_unique<SnapshotHolder> (player);
        holder->setSize (922, 518);
        // The recorders go in before any message is run, so work that the panel does later already
        // meets them.
        holder->editor.launcher = &launches;
        holder->editor.dialogs = &dialogs;
        settle();
        return holder->editor;
    }

    // Skips rows that are not visible, so the result reflects the current search, and sorts the
    // names so that tests do not depend on the order of the list.
    juce::StringArray rowNames() const
    {
        juce::StringArray names;
        for (auto* row : holder->editor.snapshotList.getRows())
            if (row->isVisible())
                names.add (row->description.name);
        names.sort (false);
        return names;
    }
};
} // namespace

TEST (SnapshotPanel, LayoutInAFullHolder)
{
    Panel rig;
    auto& panel = rig.build();
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 60, 922, 406));

    // Bounds are x, y, width and height within the panel. List (6 + 611), controls (257 + 360) and
    // settings button (526 + 91) share the right edge 617; the information column starts at 621
    // and ends at 918, 4 pixels short of the panel's 922.
    const struct
    {
        const char* label;
        juce::Component& child;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "list", panel.snapshotList, { 6, 32, 611, 294 } },
        { "information", panel.infoView, { 621, 4, 297, 396 } },
        { "controls", panel.controls, { 257, 318, 360, 82 } },
        { "search", panel.searchBox, { 62, 6, 196, 22 } },
        { "search label", panel.searchLabel, { 2, 6, 56, 22 } },
        { "group label", panel.groupLabel, { 262, 6, 60, 22 } },
        { "group", panel.groupBox, { 326, 6, 196, 22 } },
        { "settings", panel.settingsButton, { 526, 6, 91, 22 } },
        { "filter", panel.filterButton, { 236, 6, 22, 22 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.child.getBounds(), c.bounds) << c.label;

    // A narrow panel squeezes the settings button to nothing.
    panel.setSize (700, 406);
    // In the full layout the button begins at 526. An information column that starts at 530 or
    // further left leaves it no room.
    EXPECT_LE (panel.infoView.getX(), 530);
    EXPECT_EQ (panel.settingsButton.getWidth(), 0);
}

TEST (SnapshotPanel, SettingsMenuOpensTheFolderTheWebPageAndTheInstaller)
{
    Panel rig;
    auto& panel = rig.build();
    const std::vector<std::string> rows { "Open Snapshot Folder ...", "---", "Get More Snapshot Packs", "---", "Install Snapshot Pack ..." };

    vandrel::test::TestWindow window (922, 518);
    window.addAndMakeVisible (*rig.holder);
    // Opens the menu twice, so that rows added again on the second click, or a menu left open by
    // the first, would show up.
    for (int click = 0; click < 2; ++click)
    {
        window.click (panel.settingsButton, { 40, 11 });
        settle();
        EXPECT_EQ (vandrel::test::describe (panel.settingsMenu), rows);
        EXPECT_EQ (vandrel::test::openModalCount(), 1);
        juce::PopupMenu::dismissAllActiveMenus();
        settle();
    }

    ASSERT_TRUE (vandrel::test::choose (panel.settingsMenu, "Open Snapshot Folder ..."));
    ASSERT_TRUE (vandrel::test::choose (panel.settingsMenu, "Get More Snapshot Packs"));
    ASSERT_EQ (rig.launches.launched.size(), 2);
    EXPECT_EQ (rig.launches.launched[0], "xdg-open|" + rig.snapshots.getFullPathName());
    EXPECT_EQ (rig.launches.launched[1], "xdg-open|https://www.brastok.example/Snapshots");

    // The installer's dialog: cancelled, nothing; confirmed, the pack is installed and the list rescanned.
    ASSERT_TRUE (vandrel::test::choose (panel.settingsMenu, "Install Snapshot Pack ..."));
    ASSERT_EQ (rig.dialogs.shown.size(), 1u);
    EXPECT_EQ (rig.dialogs.shown[0].request.title, "Open Snapshot Pack...");
    EXPECT_EQ (rig.dialogs.shown[0].request.patterns, "*.SnapshotPack");
    rig.dialogs.cancel();
    settle();
    EXPECT_FALSE (rig.snapshots.getChildFile ("Chosen").exists());

    const auto file = rig.folders.dataHome().getChildFile ("Chosen.SnapshotPack");
    // The folder is named after the name inside the pack, not after the file; both are Chosen
    // here.
    const auto bytes = pack ("Chosen", { snapshotNamed ("chosen one") });
    file.replaceWithData (bytes.data(), bytes.size());
    ASSERT_TRUE (vandrel::test::choose (panel.settingsMenu, "Install Snapshot Pack ..."));
    rig.dialogs.answer (file.getFullPathName());
    settle();
    EXPECT_TRUE (rig.snapshots.getChildFile ("Chosen/Chosen0.ZQSnapshot").existsAsFile());
    EXPECT_TRUE (rig.rowNames().contains ("chosen one"));
}

TEST (SnapshotPanel, DroppedPacksInstallTheFirstPathOnly)
{
    Panel rig;
    auto& panel = rig.build();

    // The first path alone decides, and the extension counts in any letter case and anywhere in
    // that path: a text file inside x.snapshotpack.d is accepted, while a pack in second place is
    // not.
    const struct
    {
        juce::StringArray files;
        bool interested;
    } cases[] = {
        { { "/a/b.SnapshotPack" }, true },
        { { "/a/B.SNAPSHOTPACK", "/a/c.txt" }, true },
        { { "/a/x.snapshotpack.d/notes.txt" }, true },
        { { "/a/c.txt", "/a/b.SnapshotPack" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (panel.isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (",");

    const auto first = rig.folders.dataHome().getChildFile ("First.snapshotPACK");
    const auto second = rig.folders.dataHome().getChildFile ("Second.SnapshotPack");
    // Each pack carries its own name, so the folders on disk tell which of the two was installed.
    for (const auto& [file, name] : { std::pair { first, "First" }, { second, "Second" } })
    {
        const auto bytes = pack (name, { snapshotNamed (name) });
        file.replaceWithData (bytes.data(), bytes.size());
    }

    panel.fileDragEnter ({ first.getFullPathName() }, 10, 10);
    EXPECT_TRUE (panel.dragOver);
    // Looks for an alpha above 208 of 255 in a 5 by 5 patch near the corner, which the overlay is
    // expected to cover.
    EXPECT_GT (vandrel::test::maxAlpha (vandrel::test::snapshot (panel, "drop-overlay"), { 10, 10, 5, 5 }), 0xd0);
    panel.filesDropped ({ first.getFullPathName(), second.getFullPathName() }, 10, 10);
    EXPECT_FALSE (panel.dragOver);
    settle();
    EXPECT_TRUE (rig.snapshots.getChildFile ("First/First0.ZQSnapshot").existsAsFile());
    EXPECT_FALSE (rig.snapshots.getChildFile ("Second").exists());
    EXPECT_TRUE (rig.rowNames().contains ("First"));

    // An empty pack makes its folder and still rescans; a rescan posted for a panel that is gone does nothing.
    panel.extractFromMemory (juce::MemoryBlock (pack ("Nothing", {}).data(), pack ("Nothing", {}).size()));
    // Written after the install but before the message loop runs, so its row can appear only if
    // the rescan comes later, from the loop.
    rig.snapshot ("late.ZQSnapshot", snapshotNamed ("late"));
    settle();
    EXPECT_TRUE (rig.snapshots.getChildFile ("Nothing").isDirectory());
    EXPECT_TRUE (rig.rowNames().contains ("late"));

    panel.extract (second);
    // The holder goes away between the install and the message loop, so the rescan finds no panel;
    // the pack's file must be there all the same.
    rig.holder.reset();
    settle();
    EXPECT_TRUE (rig.snapshots.getChildFile ("Second/Second0.ZQSnapshot").existsAsFile());
}

TEST (SnapshotPanel, TheEmbeddedPackComesBackOnlyWithItsFolder)
{
    Panel rig;
    rig.build();
    const auto folder = rig.snapshots.getChildFile ("Krusvik Pack");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 20);
    EXPECT_EQ (rig.rowNames().size(), 20);
    EXPECT_TRUE (folder.getChildFile ("Krusvik Pack19.ZQSnapshot").existsAsFile());

    // The folder's presence decides, not its contents. With one of the 20 files deleted a rebuild
    // leaves 19; with the whole folder gone it writes all 20 again.
    ASSERT_TRUE (folder.getChildFile ("Krusvik Pack3.ZQSnapshot").deleteFile());
    rig.build();
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 19);

    ASSERT_TRUE (folder.deleteRecursively());
    rig.build();
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 20);
    EXPECT_EQ (rig.rowNames().size(), 20);
}

// A double-click on a row loads it: one tick later the panel shows its name and the capture's knob positions.
TEST (SnapshotPanel, ADoubleClickedRowShowsItsNameAndKnobsWithinTwoTicks)
{
    Panel rig;
    Fixture f;
    f.info = { { "name", "Picked" }, { "author", "Me" }, { "amp", "Amp X" }, { "kind", "Full Rig" } };
    // Capture positions are a tenth of what the knobs show: 0.3 is expected as 3.0 on knob 0, bpos
    // 0.7 as 7.0 on knob 1 and tpos 0.9 as 9.0 on knob 3.
    f.settings = { { "initialGainPosition", "0.3" }, { "bpos", "0.7" }, { "mpos", "0.2" }, { "tpos", "0.9" } };
    rig.snapshot ("Mine/Picked.ZQSnapshot", f.write());

    auto& panel = rig.build();
    panel.stopTimer(); // ticks are driven by hand below
    settle();

    vandrel::test::TestWindow window (922, 518);
    window.addAndMakeVisible (*rig.holder);
    panel.searchBox.setText ("Picked", true);
    settle();
    ASSERT_EQ (rig.rowNames(), juce::StringArray ({ "Picked" }));
    // The first row is only a starting value. The rows can include ones the search has hidden, so
    // the right one is looked up by its name.
    auto* row = panel.snapshotList.getRows()[0];
    for (auto* r : panel.snapshotList.getRows())
        if (r->description.name == "Picked")
            row = r;

    window.doubleClick (*row, { 100, 25 });
    // Two ticks are the limit; a load that took longer to reach the panel would fail the checks
    // below.
    for (int tick = 0; tick < 2; ++tick)
    {
        panel.timerCallback();
        settle (60);
    }

    EXPECT_EQ (panel.infoView.description.name, "Picked");
    EXPECT_NEAR (panel.controls.knobs[0]->getValue(), 3.0, 1e-4);
    EXPECT_NEAR (panel.controls.knobs[1]->getValue(), 7.0, 1e-4);
    EXPECT_NEAR (panel.controls.knobs[3]->getValue(), 9.0, 1e-4);
    EXPECT_NEAR (panel.controls.knobs[0]->getDoubleClickReturnValue(), 3.0, 1e-4);
    EXPECT_NEAR (rig.player.switcher.storedGain, 0.3f, 1e-5f);
    settle (60);
    EXPECT_TRUE (panel.infoView.textBox.getText().startsWith ("Captured by Me\n\nAmp : Amp X"));

    // Clears the search first, so that the picture of the holder shows the full list and not a
    // single row.
    panel.searchBox.setText ({}, true);
    settle();
    vandrel::test::snapshot (*rig.holder, "panel");

    // Values alone (1) leave the double-click defaults; both (2) move them too; either is read once.
    rig.player.controlValues[0] = 8.0f;
    // The default is set apart from the value, 6 against 8, and both differ from the 3.0 that the
    // load left behind, so each check can tell which of them reached the knob.
    rig.player.defaultControlValues[0] = 6.0f;
    rig.player.controlsChanged = 1;
    panel.timerCallback();
    settle (60);
    EXPECT_NEAR (panel.controls.knobs[0]->getValue(), 8.0, 1e-4);
    EXPECT_NEAR (panel.controls.knobs[0]->getDoubleClickReturnValue(), 3.0, 1e-4);
    EXPECT_EQ (rig.player.controlsChanged, 0);
    rig.player.controlsChanged = 2;
    panel.timerCallback();
    EXPECT_NEAR (panel.controls.knobs[0]->getDoubleClickReturnValue(), 6.0, 1e-4);
}

// Building the panel does not move what plays: a restored player keeps its knob positions and level.
TEST (SnapshotPanel, BuildingThePanelKeepsTheSwitchersPositions)
{
    Panel rig;
    // Set before the panel exists. If new knobs wrote their own starting values back to the
    // switcher, 0.7 and -3 dB would be lost.
    rig.player.switcher.setControl (0, 7.0f);
    rig.player.switcher.setLevel (-3.0f);
    auto& panel = rig.build();
    settle (60);
    EXPECT_NEAR (rig.player.switcher.storedGain, 0.7f, 1e-6f);
    EXPECT_NEAR (rig.player.switcher.levelDb.load(), -3.0f, 1e-6f);
    EXPECT_NEAR (panel.controls.knobs[0]->getValue(), 7.0, 1e-6);
    EXPECT_NEAR (panel.controls.knobs[5]->getValue(), -3.0, 1e-6);
}

// A player keeps a memory load's picture encoded until a panel shows it; the panel then shows the pixels the
// reader decodes: the compiled-in default snapshot's, a fixture's 4 x 4 picture, and none.
TEST (SnapshotPanel, TheDefaultSnapshotsPictureShowsAsTheReaderDecodesIt)
{
    // The plain rig is enough, because each case builds its own player from the bytes of that
    // case.
    PanelRig rig;
    const auto* embedded = vandrel::resources::findEmbeddedFile (vandrel::resources::defaultSnapshotFile);
    ASSERT_NE (embedded, nullptr);
    Fixture withoutPicture;
    withoutPicture.withPicture = false;
    // The flag is about the pixel at x 1, y 2. The player gets a pointer to the bytes, so they
    // stay in the case, which outlives it.
    struct Case { const char* name; juce::MemoryBlock bytes; bool orangeAt12; };
    Case cases[] = {
        { "compiled-in", juce::MemoryBlock (embedded->data, embedded->size), false },
        { "fixture", block (Fixture {}.write()), true },
        { "no picture", block (withoutPicture.write()), false },
    };

    for (auto& c : cases)
    {
        const auto content = ProfilingPlayer::readSnapshot (c.bytes.getData(), c.bytes.getSize(), ProfilingPlayer::SnapshotSource::memory);
        ASSERT_TRUE (content.has_value()) << c.name;
        const auto& expected = content->picture.get();

        ProfilingPlayerGUI::RealPlayerProcessor player (true, &c.bytes);
        player.prepare ({ 48000.0, 64, 2 });
        SnapshotHolder holder (player);
        holder.setSize (922, 518);
        settle (60);

        const auto& shown = holder.editor.infoView.image;
        // Validity and size must match before the pixels are compared, as the loops run over the
        // expected size. Without a picture the height is 0 and they compare nothing.
        ASSERT_EQ (shown.isValid(), expected.isValid()) << c.name;
        ASSERT_EQ (shown.getBounds(), expected.getBounds()) << c.name;
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                ASSERT_EQ (shown.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB()) << c.name << " " << x << "," << y;
        if (c.orangeAt12)
            EXPECT_EQ (shown.getPixelAt (1, 2), juce::Colours::orange) << c.name;
        if (std::string (c.name) == "compiled-in")
            EXPECT_GT (shown.getWidth(), 16) << c.name;
    }
}
