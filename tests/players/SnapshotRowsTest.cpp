/*
 * Tests a list row for one snapshot file and the view that describes a snapshot as text. Snapshot
 * bytes come from a Fixture, are stored under the rig's folder and are read by a ProfileComponent,
 * whose fields are then compared with expected values. Loads are observed through handlers that
 * append to a log, so the log shows which handler ran and in what order. The description text is
 * checked first as a plain function and then through the view that displays it.
 */
#include "players/snapshot/SnapshotFormat.h"
#include "players/snapshot/SnapshotRows.h"
#include "tests/players/SnapshotPanelFixtures.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test::snapshots;
using ProfilingPlayer::DescriptionHolder;
using ProfilingPlayerGUI::ProfileComponent;

namespace
{
// No two values are equal, so a field read into the wrong member can show up as a wrong string.
const std::vector<Attribute> fullInfo { { "name", "N" }, { "author", "A" }, { "amp", "Amp1" }, { "channel", "C" },
                                        { "cab", "Cab1" }, { "mic", "M" }, { "kind", "Full Rig" }, { "cat", "Cat1" },
                                        { "extra", "E" } };

// Records loads as text, one entry per call. Both functions capture this and handlers() gives out
// pointers to them, so an instance has to stay in place and outlive the rows that use it; a copy's
// functions would still write to the original's log.
struct Calls
{
    juce::StringArray log;
    ProfilingPlayerGUI::RealPlayerProcessor::LoadFunction reset = [this] (juce::String path, vandrel::EncodedPicture, DescriptionHolder d) {
        log.add ("reset " + juce::File (path).getFileName() + " " + d.name);
    };
    ProfilingPlayerGUI::RealPlayerProcessor::LoadFunction keep = [this] (juce::String path, vandrel::EncodedPicture, DescriptionHolder d) {
        log.add ("keep " + juce::File (path).getFileName() + " " + d.name);
    };
    // The first slot serves load mode 0 and the second mode 1.
    ProfilingPlayerGUI::LoadHandlers handlers() { return { &reset, &keep }; }
};
} // namespace

TEST (SnapshotRows, LayoutOfARow)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ProfileComponent row (juce::File ("/nowhere/Pack/x.ZQSnapshot"), {});
    // A height of 53 leaves a 37 pixel square picture inside margins of 8 (53 - 16). The name
    // starts at 8 + 37 + 8 = 53 and is 180 wide, so the first 90 wide column begins at 233 and the
    // others follow without gaps.
    row.setSize (600, 53);
    EXPECT_EQ (row.imageArea, juce::Rectangle<int> (8, 8, 37, 37));
    EXPECT_EQ (row.nameArea, juce::Rectangle<int> (53, 30, 180, 19));
    for (const auto& [area, x] : { std::pair { row.categoryArea, 233 }, { row.ampArea, 323 }, { row.cabArea, 413 }, { row.typeArea, 503 } })
        EXPECT_EQ (area, juce::Rectangle<int> (x, 30, 90, 19));

    // A row lower than 16 pixels lays out as if it were 16 high.
    row.setSize (600, 10);
    EXPECT_EQ (row.imageArea, juce::Rectangle<int> (8, 8, 0, 0));
    // 8 + 0 + 8: the picture has shrunk to nothing, but the space on both sides of it stays.
    EXPECT_EQ (row.nameArea.getX(), 16);
}

// What a row reads of a file: its fields and picture; the pack is the folder the file lies in.
TEST (SnapshotRows, HeaderRead)
{
    PanelRig rig;
    Fixture f;
    f.info = fullInfo;
    // Filled by write() with the offset of the picture size field, so the damaged variants below
    // are cut at the right byte whatever the length of the fields before it.
    vandrel::snapshotwriter::Layout layout;
    const auto whole = f.write (&layout);

    // The picture size field patched to -1 (the rest, which begins with the picture), and the data ending
    // inside the size field.
    auto negative = whole;
    patchInt (negative, layout.pictureSize, -1);
    auto cutInSize = whole;
    // Keeps everything ahead of the size field plus two bytes of it, so the name is still expected
    // while the picture is not.
    cutInSize.resize (layout.pictureSize + 2);
    Fixture notInfo = f;
    notInfo.info = {};
    auto notInfoBytes = notInfo.write();

    const struct
    {
        const char* label;
        juce::String relative;
        Bytes bytes;
        // The expected pack is the folder name up to its dot, so "Pack.v2" gives "Pack". A file
        // directly in the root gets the root's own name, "Snapshots".
        juce::String name, pack;
        bool picture;
    } cases[] = {
        { "whole", "Pack A/x.ZQSnapshot", whole, "N", "Pack A", true },
        { "negative picture size", "Pack A/neg.ZQSnapshot", negative, "N", "Pack A", true },
        { "ends inside the size", "Pack A/cut.ZQSnapshot", cutInSize, "N", "Pack A", false },
        { "loose file", "loose.ZQSnapshot", whole, "N", "Snapshots", true },
        { "folder with a dot", "Pack.v2/x.ZQSnapshot", whole, "N", "Pack", true },
        { "Info without fields", "Pack A/e.ZQSnapshot", notInfoBytes, "", "Pack A", true },
        { "empty file", "Pack A/z.ZQSnapshot", {}, "", "Pack A", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ProfileComponent row (rig.snapshot (c.relative, c.bytes), {});
        EXPECT_EQ (row.description.name, c.name);
        EXPECT_EQ (row.packName, c.pack);
        EXPECT_EQ (row.picture.get().isValid(), c.picture);
        // The cases with a name all carry fullInfo; joining three fields checks them in one
        // comparison.
        if (c.name.isNotEmpty())
            EXPECT_EQ (row.description.extra + row.description.cab + row.description.mic, "ECab1M");
    }

    // A missing file keeps its pack name and nothing else.
    ProfileComponent missing (rig.snapshots.getChildFile ("Gone/gone.ZQSnapshot"), {});
    EXPECT_EQ (missing.packName, "Gone");
    EXPECT_EQ (missing.description, DescriptionHolder());
}

TEST (SnapshotRows, LoadModesAndDoubleClick)
{
    PanelRig rig;
    Fixture f;
    f.info = fullInfo;
    const auto file = rig.snapshot ("P/x.ZQSnapshot", f.write());

    Calls calls;
    ProfileComponent row (file, calls.handlers());
    row.load (1);
    row.load (2);
    row.load (-1);
    row.load (0);
    // Modes 2 and -1 leave no entry. The order is that of the calls: mode 1 (keep) ran before mode
    // 0 (reset).
    EXPECT_EQ (calls.log, juce::StringArray ({ "keep x.ZQSnapshot N", "reset x.ZQSnapshot N" }));

    // An empty function, or none, does nothing.
    ProfilingPlayerGUI::RealPlayerProcessor::LoadFunction empty;
    // Mode 0 meets a pointer to an empty function, mode 1 a null pointer. Nothing is compared
    // afterwards: the check is that both calls return normally.
    ProfileComponent noFunction (file, { &empty, nullptr });
    noFunction.load (0);
    noFunction.load (1);

    // A double-click is load mode 0; a single click nothing.
    calls.log.clear();
    vandrel::test::TestWindow window (600, 53);
    window.addAndMakeVisible (row);
    row.setBounds (0, 0, 600, 53);
    window.click (row, { 100, 20 });
    EXPECT_TRUE (calls.log.isEmpty());
    window.doubleClick (row, { 100, 20 });
    // Exactly one entry: the presses that make up the double-click add no loads of their own.
    EXPECT_EQ (calls.log, juce::StringArray ({ "reset x.ZQSnapshot N" }));
    EXPECT_TRUE (row.isHovered);
    window.moveAway();
    EXPECT_FALSE (row.isHovered);
}

TEST (SnapshotRows, DescriptionText)
{
    // The initialiser order differs from the text: the seventh value, G, is the type and the
    // eighth, F, the category, which is printed first. The name N does not appear in the text at
    // all.
    DescriptionHolder d { "N", "A", "B", "C", "D", "E", "G", "F", "" };
    const juce::String base = "Captured by A\n\nAmp : B | Channel : C\nCab : D | Mics : E\n\nCategory : F\nType Of Snapshot : G\n\n";

    const struct
    {
        const char* extra;
        juce::String expected;
    } cases[] = {
        { "", base },
        { "x", base + "*** Extra Description *** \n\nx" },
        { " \n \r\n\t", base },
        { "  y \n", base + "*** Extra Description *** \n\n  y \n" },
    };
    // Extra text made only of whitespace counts as none and gets no heading, but text with visible
    // characters is appended untrimmed, as "  y \n" shows.
    for (const auto& c : cases)
    {
        d.extra = c.extra;
        EXPECT_EQ (ProfilingPlayerGUI::describeSnapshot (d), c.expected) << c.extra;
    }

    // Empty fields leave their captions.
    EXPECT_EQ (ProfilingPlayerGUI::describeSnapshot ({}),
               "Captured by \n\nAmp :  | Channel : \nCab :  | Mics : \n\nCategory : \nType Of Snapshot : \n\n");
}

TEST (SnapshotRows, TheInformationViewSetsItsTextOnlyWhenItChanged)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ProfilingPlayerGUI::ProfileInfoViewer view;
    view.setSize (297, 396);
    EXPECT_EQ (view.textBox.getBounds(), juce::Rectangle<int> (8, 195, 281, 193));
    EXPECT_TRUE (view.textBox.isReadOnly());

    view.description.author = "A";
    view.describeSnapshot();
    // Called by hand, so the test need not wait for a running timer. The box is read only after
    // both calls, here and below.
    view.timerCallback();
    EXPECT_TRUE (view.textBox.getText().startsWith ("Captured by A\n"));

    // The same text again leaves the box alone: its caret stays where the user put it.
    view.textBox.setCaretPosition (5);
    view.describeSnapshot();
    view.timerCallback();
    EXPECT_EQ (view.textBox.getCaretPosition(), 5);

    view.description.author = "B";
    view.describeSnapshot();
    view.timerCallback();
    EXPECT_TRUE (view.textBox.getText().startsWith ("Captured by B\n"));
}
