// The category filter, the search and the arrow steps over the browser's rows.

#include "browser/AmpMenu.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test;

namespace
{
struct SearchFilterTest : ::testing::Test
{
    vandrel::test::BrowserParts parts;
    AmpMenu menu { parts.icons };

    SearchFilterTest() { menu.itemArea = { 0, 0, 219, 355 }; }

    void build (const juce::Array<AmpMenuEntry>& entries, const juce::StringArray& categories = {})
    {
        menu.rows.clear();
        menu.selectors.clear();
        menu.addItems (entries.begin(), entries.size());
        for (int i = 0; i < menu.rows.size(); ++i)
        {
            menu.rows[i]->index = i;
            menu.rows[i]->setVisible (true);
        }
        menu.selectors.add (new CategorySelector ("Favourites"));
        for (const auto& name : categories)
            menu.selectors.add (new CategorySelector (name));
    }

    void select (const juce::StringArray& categories)
    {
        for (auto* selector : menu.selectors)
            selector->selected = categories.contains (selector->name);
    }

    juce::StringArray visibleRows() const
    {
        juce::StringArray names;
        for (auto* row : menu.rows)
            if (row->isVisible())
                names.add (row->name);
        return names;
    }
};

// A small list: the empty-slot row, a header, and rows that only their tags tell apart.
const AmpMenuEntry fixtureRows[] = {
    { "None", "None", "", "", {} },
    { "Delays", "info", "", "", {} },
    { "Grilen", "Grilen", "delay,analog,", "Pedals/Grilen", {} },
    { "Tape", "GrorvenTape", "saturation,echo,", "grorvenicon", {} },
    { "Fuzzy", "Sisva", "fuzz,octave,", "sisvaicon", {} },
    { "Driver", "Screamer", "overdrive,boost,", "Pedals/Screamer", {} },
    { "Starred", "Chorus", "chorus,modulation,", "FX/Chorusfx", {} },
};
const juce::Array<AmpMenuEntry> fixture (fixtureRows, (int) std::size (fixtureRows));
} // namespace

// Filter and search over the fixture ("Starred" is the one favourite): {selected categories, search text
// → visible rows}. Rows named "None" always show.
TEST_F (SearchFilterTest, CategoriesAndSearchWords)
{
    struct Case { juce::StringArray categories; const char* text; juce::StringArray visible; };
    const juce::StringArray all { "None", "Delays", "Grilen", "Tape", "Fuzzy", "Driver", "Starred" };
    const Case cases[] = {
        { {}, "", all },
        { { "Favourites", "Delay" }, "", { "None", "Delays", "Grilen", "Starred" } },
        { { "Overdrive" }, "", { "None", "Driver" } },
        { { "Delay" }, "DELAY", { "None", "Delays", "Grilen" } },
        { {}, "fuzz,overdrive", { "None", "Fuzzy", "Driver" } },
        { {}, "fuzz overdrive", { "None", "Fuzzy", "Driver" } },
        { {}, "overdrive, fuzz", { "None", "Fuzzy", "Driver" } },   // empty words are skipped
        { {}, " fuzz,", { "None", "Fuzzy" } },
        { {}, "ECH", { "None", "Tape" } },                          // inside a longer word
        { {}, "nothing", { "None" } },
        { { "Overdrive" }, "   ", { "None", "Driver" } },           // no words: the category filter
        { { "Overdrive" }, " , ", { "None", "Driver" } },
        { { "Favourites" }, "delay", { "None", "Delays", "Grilen" } }, // the search ignores the selection
    };
    build (fixture, { "Delay", "Overdrive" });
    menu.rows.getLast()->favourite = true;
    for (const auto& c : cases)
    {
        select (c.categories);
        menu.searchBox.setText (c.text, false);
        menu.applySearch();
        EXPECT_EQ (visibleRows(), c.visible) << "[" << c.categories.joinIntoString (",") << "] \"" << c.text << "\"";
    }

    // Typing runs the search; clearing the box re-applies the selected categories.
    select ({ "Overdrive" });
    menu.searchBox.setText ("fuzz", true);
    EXPECT_TRUE (pumpUntil ([this] { return visibleRows() == juce::StringArray ({ "None", "Fuzzy" }); }));
    menu.searchBox.setText ({}, true);
    EXPECT_TRUE (pumpUntil ([this] { return visibleRows() == juce::StringArray ({ "None", "Driver" }); }));

    // A category click empties the search box: its words no longer decide what shows. Words typed next
    // search the whole list, whatever the selection.
    menu.searchBox.setText ("fuzz", true);
    select ({ "Delay", "Overdrive" });
    menu.categoryClicked();
    EXPECT_EQ (menu.searchBox.getText(), "");
    EXPECT_EQ (visibleRows(), juce::StringArray ({ "None", "Delays", "Grilen", "Driver" }));
    menu.searchBox.setText ("chorus", true);
    EXPECT_TRUE (pumpUntil ([this] { return visibleRows() == juce::StringArray ({ "None", "Starred" }); }));
}

// The layout stacks the visible rows; a hidden row takes the place of the next visible one.
TEST_F (SearchFilterTest, LayoutStacksVisibleRows)
{
    build (fixture);
    menu.rows[0]->setVisible (false); // "None" shows whatever
    menu.searchBox.setText ("fuzz", false);
    menu.applySearch();
    EXPECT_EQ (menu.rows[0]->getBounds(), juce::Rectangle<int> (0, 0, 203, 32));
    EXPECT_EQ (menu.rows[3]->getY(), 32);
    EXPECT_EQ (menu.rows[4]->getY(), 32);
    EXPECT_EQ (menu.rows[5]->getY(), 64);
    EXPECT_EQ (menu.itemContent.getBounds(), juce::Rectangle<int> (0, 0, 219, 64));
}

// The category filter over the catalogue's own rows.
TEST_F (SearchFilterTest, CatalogueCategories)
{
    struct Case { const juce::Array<AmpMenuEntry>& entries; const char* category; juce::StringArray visible; };
    const Case cases[] = {
        { menu.pedalEntries, "Echo", {} },
        { menu.pedalEntries, "Preamp", { "Zefen" } },
        { menu.fxEntries, "EQ", { "Channel Livrix", "Equalizer", "Trutdor", "Barlum EQ", "Kadun", "Lomren", "Krastis" } },
        { menu.fxEntries, "Chorus", { "Chorus" } },
        { menu.fxEntries, "Mutzel Amp", { "Mutzel Amp" } },
        { menu.ampEntries, "Bass", { "Bass Amps", "Nisrel Metal", "Nisrel Funk", "Remnel", "Slekus", "Tessmark 2 Bass", "Rikvik",
                                     "Lumbel", "Himli", "Krotren", "Dreslen" } },
    };
    for (const auto& c : cases)
    {
        build (c.entries, { c.category });
        select ({ c.category });
        menu.applyCategoryFilter();
        EXPECT_EQ (visibleRows(), c.visible) << c.category;
    }
}

// {rows, selected, direction → target}. Rows: R visible, r hidden, H visible header, h hidden header;
// -1: none.
TEST (ArrowTargetTest, Table)
{
    struct Case { const char* rows; int selected; bool forward; int target; };
    const Case cases[] = {
        { "RRR", -1, true, -1 },   // nothing selected: forward does nothing
        { "RRR", -1, false, 2 },   // back: the last visible row
        { "rRRr", -1, false, 2 },
        { "Rrr", -1, false, -1 },  // nothing visible from index 1
        { "RRR", 2, true, 0 },     // wraps
        { "RRR", 0, false, 2 },
        { "RrR", 0, true, 2 },
        { "RrR", 2, false, 0 },
        { "RHR", 0, true, 2 },     // a header found: its neighbour in the direction of travel
        { "RHrR", 0, true, 2 },    // even when hidden
        { "RrHR", 3, false, 1 },
        { "HRR", 1, false, 1 },    // a header at 0, back: row 1
        { "RRH", 1, true, -1 },    // a header in last place, forward: past the list
        { "R", 0, true, 0 },
        { "rrr", 1, true, 1 },     // nothing else visible: the selected row again
        { "", -1, false, -1 },
        { "", 0, true, -1 },
        { "RRR", 7, true, 0 },     // a stale selection still finds a row
        { "RRR", 7, false, 2 },
    };
    for (const auto& c : cases)
    {
        std::vector<AmpMenu::StepRow> rows;
        for (auto* p = c.rows; *p != 0; ++p)
            rows.push_back ({ *p == 'R' || *p == 'H', *p == 'H' || *p == 'h' });
        const auto target = AmpMenu::arrowTarget (rows, c.selected, c.forward);
        EXPECT_EQ (target.value_or (-1), c.target) << c.rows << " from " << c.selected << (c.forward ? " forward" : " back");
    }
}

// An arrow hands the target's id on at once, makes it the current gear and keeps the browser open.
TEST_F (SearchFilterTest, ArrowsChooseTheTargetRow)
{
    build (fixture);
    juce::StringArray chosen;
    menu.onGearChosen = [&] (juce::String id) { chosen.add (id); };
    menu.setVisible (true);
    menu.setCurrentGearName ("Driver");
    menu.markCurrentGear();
    ASSERT_EQ (menu.selectedIndex, 5);

    menu.selectNextItem();     // Starred
    menu.selectNextItem();     // wraps to None
    menu.selectNextItem();     // over the header "Delays" to Grilen
    menu.selectPreviousItem(); // over it back to None
    menu.selectPreviousItem(); // wraps to Starred
    EXPECT_EQ (chosen, juce::StringArray ({ "Chorus", "None", "Grilen", "None", "Chorus" }));

    menu.searchBox.setText ("fuzz", false);
    menu.applySearch();
    menu.selectNextItem(); // visible: None and Fuzzy
    EXPECT_EQ (chosen[chosen.size() - 1], "None");
    EXPECT_EQ (menu.getCurrentGearName(), "None");
    EXPECT_EQ (menu.selectedIndex, 0);
    EXPECT_TRUE (menu.rows[0]->isCurrent);
    EXPECT_TRUE (menu.isVisible());

    menu.selectedIndex = -1;
    menu.selectNextItem();
    EXPECT_EQ (chosen.size(), 6) << "nothing selected: forward does nothing";
}
