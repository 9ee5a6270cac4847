// The browser's rows and category selectors: geometry, what a press does, and what a row draws.

#include "browser/MenuRows.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vandrel::test;

namespace
{
// Drives single rows and category selectors with simulated mouse input, then compares the
// callbacks they logged, their public state and the pixels of offscreen snapshots. Rows and
// selectors are stack objects placed in a TestWindow where input is needed; the fill cases set the
// state fields directly and need no window. The colours here are the expected fills, shared by the
// pixel checks. Sample points depend on the 200 x 32 row size, so a change to the bounds moves
// what the coordinates hit.
const juce::Colour accent { 0xFFDC8931 }, hoverFill { 0xCCDC8931 }, separator { 0x99FFFFFF };

struct MenuRowsTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
};

// A 200 x 32 row that logs its callbacks.
struct LoggedRow
{
    // The callbacks capture this, so a LoggedRow must stay where it was built; a copy or move
    // would leave them writing to the old log.
    explicit LoggedRow (const juce::String& name, const juce::String& id = "Tulvo")
        : row (name, "tulvoicon", [this] { log.push_back ("click"); }, nullptr)
    {
        row.id = id;
        row.onSelect = [this] { log.push_back ("select"); };
        row.onDoubleClick = [this] { log.push_back ("double"); };
        row.onFavouriteChanged = [this] (bool on) { log.push_back (on ? "star on" : "star off"); };
        row.setBounds (0, 0, 200, 32);
    }

    // Declared before the row, so it is built first and destroyed last: the row's callbacks never
    // see a dead log.
    std::vector<std::string> log;
    CustomAmpMenuItem row;
};

using Log = std::vector<std::string>;
} // namespace

TEST_F (MenuRowsTest, StarAreaAndIdealSize)
{
    LoggedRow logged ("Tulvo");
    // The area ends at the row's right edge (164 + 36 = 200) and leaves 2 pixels above and below
    // (32 - 4 = 28).
    EXPECT_EQ (logged.row.starArea, juce::Rectangle<int> (164, 2, 36, 28));
    int w = 0, h = 0;
    logged.row.getIdealSize (w, h);
    // The ideal size is not the current one: the row is still 200 x 32 here.
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (240, 50));
    // A 36-pixel star does not fit in a width of 10, and a height of 3 less the two margins would
    // be -1; both sizes must stop at 0.
    logged.row.setSize (10, 3);
    EXPECT_EQ (logged.row.starArea, juce::Rectangle<int> (10, 2, 0, 0)) << "tiny rows keep a non-negative star";
}

// A press on the star toggles only the star; anywhere else it clicks, then selects. The star's right
// and bottom edges lie outside it.
TEST_F (MenuRowsTest, PressesOnAndBesideTheStar)
{
    struct Case { juce::Point<int> at; Log log; bool favourite; };
    const Case cases[] = {
        { { 170, 10 }, { "star on" }, true },
        { { 164, 2 }, { "star on" }, true },         // top-left corner: inside
        { { 170, 30 }, { "click", "select" }, false }, // bottom edge: outside
        { { 163, 10 }, { "click", "select" }, false },
        { { 20, 16 }, { "click", "select" }, false },
    };
    TestWindow window (220, 60);
    for (const auto& c : cases)
    {
        // A new row for each case, so the log starts empty and the favourite flag starts false.
        LoggedRow logged ("Tulvo");
        window.addAndMakeVisible (logged.row);
        window.press (logged.row, c.at);
        window.release (logged.row, c.at);
        EXPECT_EQ (logged.log, c.log) << c.at.toString();
        EXPECT_EQ (logged.row.favourite, c.favourite) << c.at.toString();
        window.removeChildComponent (&logged.row);
    }

    // Callbacks left empty are skipped.
    CustomAmpMenuItem bare ("Tulvo", {}, {}, nullptr);
    bare.setBounds (0, 0, 200, 32);
    window.addAndMakeVisible (bare);
    window.click (bare, { 20, 16 });
    window.click (bare, { 170, 10 });
    EXPECT_TRUE (bare.favourite);
    window.doubleClick (bare, { 20, 16 });
    window.removeChildComponent (&bare);

    // A double click outside the star calls onDoubleClick; on the star it only toggles twice.
    LoggedRow twice ("Tulvo");
    window.addAndMakeVisible (twice.row);
    window.doubleClick (twice.row, { 20, 16 });
    // Each of the two presses logs its own click and select before the double click is reported.
    EXPECT_EQ (twice.log, (Log { "click", "select", "click", "select", "double" }));
    twice.log.clear();
    window.doubleClick (twice.row, { 170, 10 });
    // The second press undoes the first, and no "double" is logged.
    EXPECT_EQ (twice.log, (Log { "star on", "star off" }));
    window.removeChildComponent (&twice.row);
}

TEST_F (MenuRowsTest, HeaderRowsIgnoreTheMouseAndDrawNoStar)
{
    TestWindow window (220, 100);
    // The id "info" is what makes the first row a header; the gear row keeps the default id and
    // serves as the counterpart.
    LoggedRow header ("Vandrel", "info"), gear ("Tulvo");
    header.row.favourite = gear.row.favourite = true;
    gear.row.setTopLeftPosition (0, 40);
    window.addAndMakeVisible (header.row);
    window.addAndMakeVisible (gear.row);

    window.hover (header.row, { 20, 16 });
    window.click (header.row, { 20, 16 });
    window.click (header.row, { 170, 10 });
    window.doubleClick (header.row, { 20, 16 });
    EXPECT_TRUE (header.log.empty());
    EXPECT_FALSE (header.row.hovered);
    EXPECT_TRUE (header.row.favourite);

    const auto headerImage = snapshot (header.row, "header");
    // Shrinks the 36 x 28 area to its middle 20 x 12, in coordinates local to the row, so the same
    // rectangle fits both snapshots.
    const auto star = header.row.starArea.reduced (8);
    // The plate's alpha is 0x24, so the limit leaves one step for rounding.
    EXPECT_LE (maxAlpha (headerImage, star), 0x25) << "only the plate, no star";
    EXPECT_TRUE (pixelNear (headerImage, 3, 16, juce::Colour (0x24FFFFFF))) << "plate, no hover fill";
    // Taken before the gear row is hovered; the limit equals the hover fill's alpha, so a fill of
    // that strength alone could not pass.
    EXPECT_GT (maxAlpha (snapshot (gear.row, "gear"), star), 0xCC) << "a starred gear row shows its star";

    window.hover (gear.row, { 20, 16 });
    EXPECT_TRUE (gear.row.hovered);
    EXPECT_TRUE (pixelNear (snapshot (gear.row, "gear-hovered"), 3, 16, hoverFill));
}

// The fills of a row from its state, from an offscreen paint: x = 3 lies left of the icon and text.
TEST_F (MenuRowsTest, FillsAndTheEmptySlotSeparator)
{
    struct Case { const char* name; bool current, hovered; juce::Colour middle, bottom; };
    // An empty slot that is current gets no accent fill, but it still reacts to hovering, and its
    // separator shows in both states.
    const Case cases[] = {
        { "Tulvo", false, false, juce::Colours::transparentBlack, juce::Colours::transparentBlack },
        { "Tulvo", true, false, accent, juce::Colours::transparentBlack },
        { "Tulvo", false, true, hoverFill, juce::Colours::transparentBlack },
        { "None", true, false, juce::Colours::transparentBlack, separator },
        { "None", false, true, hoverFill, separator },
    };
    for (const auto& c : cases)
    {
        CustomAmpMenuItem row (c.name, {}, {}, nullptr);
        row.id = c.name;
        row.isCurrent = c.current;
        row.hovered = c.hovered;
        row.setBounds (0, 0, 200, 32);
        const auto image = snapshot (row, juce::String (c.name) + (c.current ? "-current" : "") + (c.hovered ? "-hovered" : ""));
        const auto what = juce::String (c.name) + " current " + juce::String ((int) c.current) + " hovered " + juce::String ((int) c.hovered);
        EXPECT_TRUE (pixelNear (image, 3, 16, c.middle)) << what;
        EXPECT_TRUE (pixelNear (image, 100, 31, c.bottom)) << what;
        // The top edge stays clear even when the row is filled, as does the bottom edge of a row
        // without a separator.
        EXPECT_TRUE (pixelNear (image, 100, 0, juce::Colours::transparentBlack)) << what;
    }
}

TEST_F (MenuRowsTest, SelectorLabelsAndToggles)
{
    // Words are shortened wherever they stand in the name, but only in capitals: the lower-case
    // name comes back unchanged.
    const std::pair<const char*, const char*> labels[] = {
        { "OVERSIZED TRADITIONAL", "OVRSZ TRAD" },
        { "TRADITIONAL 4x12 OVERSIZED", "TRAD 4x12 OVRSZ" },
        { "oversized traditional", "oversized traditional" },
        { "Crunch", "Crunch" },
    };
    for (const auto& [name, label] : labels)
    {
        CategorySelector selector (name);
        // The full name must survive the shortening, because the search tests pick selectors by
        // name, not by label.
        EXPECT_EQ (selector.name, name);
        EXPECT_EQ (selector.label, label);
    }

    TestWindow window (200, 100);
    CategorySelector selector ("Crunch");
    int clicks = 0;
    selector.onClick = [&] { ++clicks; };
    selector.setBounds (0, 0, 136, 24);
    window.addAndMakeVisible (selector);

    window.click (selector, { 60, 12 });
    EXPECT_TRUE (selector.selected);
    EXPECT_TRUE (pixelNear (snapshot (selector, "selected"), 6, 12, accent));
    window.click (selector, { 60, 12 });
    EXPECT_FALSE (selector.selected);
    EXPECT_EQ (clicks, 2);
    EXPECT_TRUE (pixelNear (snapshot (selector, "unselected"), 6, 12, juce::Colour (0x1AFFFFFF)));

    // Released outside, it still toggles: the release is not tested for its place.
    window.drag (selector, { 60, 12 }, { 60, 80 });
    // Two clicks left it unselected, so this third release, 56 pixels below the 24-pixel-high
    // selector, turns it on and raises the count to 3.
    EXPECT_TRUE (selector.selected);
    EXPECT_EQ (clicks, 3);

    CategorySelector bare ("Clean");
    // Starts at y 30, below the first selector's end at 24, so the click reaches this one alone.
    bare.setBounds (0, 30, 136, 24);
    window.addAndMakeVisible (bare);
    window.click (bare, { 60, 12 });
    EXPECT_TRUE (bare.selected) << "no onClick set: toggles all the same";
    window.removeAllChildren();
}
