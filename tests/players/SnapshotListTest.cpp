/*
 * Drives the snapshot list through its group box, search box and filter menu, and checks which
 * rows show and how they are laid out. Each test writes snapshot files into the rig's folder
 * first, then calls build, which creates the list and connects the two boxes to it. Changes to the
 * boxes arrive through the message loop, so each step is followed by settle before anything is
 * checked.
 */
#include "players/snapshot/SnapshotList.h"
#include "tests/players/SnapshotPanelFixtures.h"
#include "tests/support/GuiTest.h"

#include "tests/gui/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace vandrel::test::snapshots;
using ProfilingPlayerGUI::ProfileComponentViewer;

namespace
{
// A list with its two boxes, wired the way the panel wires them.
struct ListRig : PanelRig
{
    // The boxes are declared before the list, which holds pointers to them, so the list is
    // destroyed first.
    ProfilingPlayerGUI::SnapshotComboBox groupBox;
    juce::TextEditor searchBox;
    std::unique_ptr<ProfileComponentViewer> list;

    void build (int width = 611)
    {
        list = std::make_unique<ProfileComponentViewer> (snapshots.getFullPathName() + "/", &groupBox, &searchBox,
                                                         ProfilingPlayerGUI::LoadHandlers {});
        // Both callbacks look up the list when they run, so the boxes must not change after a test
        // has reset it. A group change applies the last search again, so group and search filter
        // together, and then stacks the rows that remain.
        searchBox.onTextChange = [this] { list->applySearch (searchBox.getText()); };
        groupBox.onChange = [this] {
            list->applySearch (list->getLastSearch());
            list->layoutRows();
        };
        list->setSize (width, 294);
        settle();
    }

    // Runs the message loop for 80 ms so that pending notifications and updates are delivered on
    // this thread.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (80); }

    juce::StringArray visibleNames() const
    {
        juce::StringArray names;
        for (auto* row : list->getRows())
            if (row->isVisible())
                names.add (row->description.name);
        // Sorting makes the result independent of the order in which the folder walk finds files.
        // It is case sensitive, so capitals come before small letters.
        names.sort (false);
        return names;
    }

    std::vector<std::string> groups() const
    {
        std::vector<std::string> items;
        for (int i = 0; i < groupBox.getNumItems(); ++i)
            items.push_back ((groupBox.getItemText (i) + " " + juce::String (groupBox.getItemId (i))).toStdString());
        return items;
    }

    void chooseGroup (const juce::String& text)
    {
        groupBox.setText (text, juce::sendNotificationAsync);
        settle();
    }

    void search (const juce::String& text)
    {
        searchBox.setText (text, true);
        settle();
    }
};
} // namespace

TEST (SnapshotList, PackFoldersBecomeGroupsAndTheGroupBoxFiltersRows)
{
    ListRig rig;
    rig.snapshot ("A/a.ZQSnapshot", snapshotNamed ("a"));
    rig.snapshot ("B/b.ZQSnapshot", snapshotNamed ("b"));
    rig.snapshot ("loose.ZQSnapshot", snapshotNamed ("loose"));
    rig.snapshot ("A/notes.txt", snapshotNamed ("not a snapshot"));
    rig.build();

    // The text file gets no row, and the loose snapshot gets one without adding a group.
    EXPECT_EQ (rig.list->getRows().size(), 3);
    // Pack ids follow the folder walk: A and B take 2 and 3 in the order they were found.
    const auto groups = rig.groups();
    EXPECT_TRUE (groups == (std::vector<std::string> { "Snapshots 1", "A 2", "B 3" })
                 || groups == (std::vector<std::string> { "Snapshots 1", "B 2", "A 3" }));
    EXPECT_EQ (rig.groupBox.getText(), "Snapshots");
    EXPECT_EQ (rig.visibleNames(), juce::StringArray ({ "a", "b", "loose" }));
    // The content is one row height taller than its visible rows: 53 * (3 + 1) = 212, and 53 * 2 =
    // 106 for group A.
    EXPECT_EQ (rig.list->getContent().getHeight(), 212);

    rig.chooseGroup ("A");
    EXPECT_EQ (rig.visibleNames(), juce::StringArray ({ "a" }));
    EXPECT_EQ (rig.list->getContent().getHeight(), 106);
    rig.chooseGroup ("Snapshots");
    EXPECT_EQ (rig.visibleNames().size(), 3);

    // Rows stack 53 apart, 12 pixels narrower than the list.
    int y = 0;
    for (auto* row : rig.list->getRows())
    {
        EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, y, 599, 53));
        y += 53;
    }
}

TEST (SnapshotList, GroupNamesKeepTheirCaseAndSnapshotsIsNeverAGroup)
{
    ListRig rig;
    // "Abc" and "abc" must be two separate folders, so this needs a case-sensitive file system.
    // The other two folders are named "snapshots" in some case, so their files get rows but no
    // group, and neither does "x", which holds no snapshot directly.
    rig.snapshot ("Abc/1.ZQSnapshot", snapshotNamed ("1"));
    rig.snapshot ("abc/2.ZQSnapshot", snapshotNamed ("2"));
    rig.snapshot ("SNAPSHOTS/3.ZQSnapshot", snapshotNamed ("3"));
    rig.snapshot ("x/snapshots/4.ZQSnapshot", snapshotNamed ("4"));
    rig.build();

    EXPECT_EQ (rig.groups().size(), 3u);
    EXPECT_EQ (rig.list->getRows().size(), 4);
    juce::StringArray texts;
    for (int i = 0; i < rig.groupBox.getNumItems(); ++i)
        texts.add (rig.groupBox.getItemText (i));
    texts.sort (false);
    EXPECT_EQ (texts, juce::StringArray ({ "Abc", "Snapshots", "abc" }));
}

TEST (SnapshotList, SearchMatchesAnyFieldAsOnePieceInAnyCase)
{
    ListRig rig;
    rig.snapshot ("P/1.ZQSnapshot", snapshotNamed ("the XyZ amp"));
    rig.snapshot ("P/2.ZQSnapshot", snapshotNamed ("plain", { { "extra", "has xyzw inside" } }));
    rig.snapshot ("P/3.ZQSnapshot", snapshotNamed ("none", { { "amp", "x y z" } }));
    rig.snapshot ("Q/4.ZQSnapshot", snapshotNamed ("other xyz"));
    rig.build();

    const struct
    {
        const char *search, *group;
        juce::StringArray expected;
    } cases[] = {
        { " xyz ", "Snapshots", { "other xyz", "plain", "the XyZ amp" } },
        { " xyz ", "P", { "plain", "the XyZ amp" } },
        { "x y", "Snapshots", { "none" } },
        { "xyz amp", "Snapshots", { "the XyZ amp" } },
        { "   ", "P", { "none", "plain", "the XyZ amp" } },
        { "nothing like it", "Snapshots", {} },
    };
    // The search is trimmed but not split into words: "x y" finds "x y z", and a search of blanks
    // shows the whole group. With no match the content still keeps the height of one row, 53 * (0
    // + 1).
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.search + juce::String (" in ") + c.group);
        rig.chooseGroup (c.group);
        rig.search (c.search);
        EXPECT_EQ (rig.visibleNames(), c.expected);
        EXPECT_EQ (rig.list->getContent().getHeight(), 53 * (c.expected.size() + 1));
    }

    // A rescan keeps the search in force and returns to the group "Snapshots".
    rig.chooseGroup ("P");
    rig.search ("xyz");
    rig.list->browseFiles();
    rig.settle();
    EXPECT_EQ (rig.groupBox.getText(), "Snapshots");
    // "other xyz" lies in folder Q, so its return shows that the filter on P is gone while the
    // search still applies.
    EXPECT_EQ (rig.visibleNames(), juce::StringArray ({ "other xyz", "plain", "the XyZ amp" }));
}

TEST (SnapshotList, FilterMenuListsDistinctValuesAndPutsThemIntoTheSearchBox)
{
    ListRig rig;
    rig.snapshot ("P/1.ZQSnapshot", snapshotNamed ("1", { { "amp", "Abc" }, { "author", "Me" }, { "kind", "Full Rig" } }));
    rig.snapshot ("P/2.ZQSnapshot", snapshotNamed ("2", { { "amp", "abc" }, { "author", "Me" }, { "cat", "Clean" } }));
    rig.snapshot ("P/3.ZQSnapshot", snapshotNamed ("3", { { "amp", "   " } }));
    rig.build();

    using vandrel::test::describe;
    const auto& menu = rig.list->getFilterMenu();
    EXPECT_EQ (describe (menu), (std::vector<std::string> { "Clear", "---", "Author >", "Amp >", "Channel > (disabled)",
                                                             "Cab > (disabled)", "Mic > (disabled)", "---", "Category >", "---",
                                                             "Type Of Snapshot >" }));

    // The "?" sets a missing item or submenu apart from a submenu that exists but is empty, as for
    // "Channel".
    auto subMenu = [&menu] (const char* text) {
        const auto* item = vandrel::test::findItem (menu, text);
        return item != nullptr && item->subMenu != nullptr ? describe (*item->subMenu) : std::vector<std::string> { "?" };
    };
    // The order of the values is not part of the check. "Abc" and "abc" count as two values, and
    // the blank amp of the third snapshot adds none.
    auto amps = subMenu ("Amp");
    std::sort (amps.begin(), amps.end());
    EXPECT_EQ (amps, (std::vector<std::string> { "Abc", "abc" }));
    EXPECT_EQ (subMenu ("Author"), (std::vector<std::string> { "Me" }));
    EXPECT_EQ (subMenu ("Channel"), (std::vector<std::string> {}));
    EXPECT_EQ (subMenu ("Category"), (std::vector<std::string> { "Clean" }));

    // Choosing a value searches all fields for it; "Clear" empties the search.
    ASSERT_TRUE (vandrel::test::choose (menu, "Clean"));
    rig.settle();
    EXPECT_EQ (rig.searchBox.getText(), "Clean");
    EXPECT_EQ (rig.visibleNames(), juce::StringArray ({ "2" }));
    ASSERT_TRUE (vandrel::test::choose (menu, "Clear"));
    rig.settle();
    EXPECT_EQ (rig.searchBox.getText(), "");
    EXPECT_EQ (rig.visibleNames().size(), 3);

    // A menu item chosen after the list is gone does nothing.
    const auto kept = menu;
    rig.list.reset();
    EXPECT_TRUE (vandrel::test::choose (kept, "Me"));
    rig.settle();
    EXPECT_EQ (rig.searchBox.getText(), "");
}

TEST (SnapshotList, EmptyFolderAndNarrowList)
{
    ListRig rig;
    // Rows are 12 pixels narrower than the list, which would give -2 at width 10; the width is
    // held at 0 instead.
    rig.build (10);
    EXPECT_TRUE (rig.list->getRows().isEmpty());
    EXPECT_EQ (rig.groups(), (std::vector<std::string> { "Snapshots 1" }));
    EXPECT_EQ (rig.list->getContent().getBounds(), juce::Rectangle<int> (0, 0, 0, 53));
    for (auto* text : { "Author", "Amp", "Type Of Snapshot" })
        EXPECT_TRUE (vandrel::test::findItem (rig.list->getFilterMenu(), text)->subMenu->getNumItems() == 0) << text;

    rig.snapshot ("P/1.ZQSnapshot", snapshotNamed ("1"));
    rig.list->browseFiles();
    rig.settle();
    // ASSERT stops the test here if the rescan found no row, because the next line indexes the
    // first one.
    ASSERT_EQ (rig.list->getRows().size(), 1);
    EXPECT_EQ (rig.list->getRows()[0]->getWidth(), 0);
}
