/*
 * Checks a combo box by driving it as an editor would, then reading its fields, the pixels of a
 * snapshot or the number of open modal components. A selection reaches the box directly by id or
 * through a bound choice parameter, and the shown text is read after a snapshot has been taken. A
 * change made after binding is delivered by hand, as no editor runs here. The mouse test works
 * through one box in order, because binding it changes what a right press does.
 */
#include "gui/widgets/ComboBox.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test;
using BrastokGUI::Widgets::ComboBox;

namespace
{
struct ComboBoxTest : ::testing::Test
{
    // Declared first, so it is destroyed last: the gear and its parameters go while JUCE is still
    // running.
    juce::ScopedJuceInitialiser_GUI gui;
    TestGear gear;
};
} // namespace

TEST_F (ComboBoxTest, ShownTextFollowsTheSelection)
{
    ComboBox combo;
    combo.setBounds (0, 0, 100, 30);
    combo.setItems ("A;B;C");
    ASSERT_EQ (combo.items, juce::StringArray ({ "A", "B", "C" }));
    ASSERT_EQ (combo.getNumItems(), 3);

    snapshot (combo, "no-selection");
    EXPECT_EQ (combo.text, "");

    combo.attachToParameter (gear.parameter ("choice"), "choice", &gear.manager); // default: the second choice
    snapshot (combo, "second-choice");
    EXPECT_EQ (combo.text, "B");

    // The host value is normalised: 1.0 is the last choice, so the box moves from "B" to the third
    // item, "C".
    gear.parameter ("choice").setValueNotifyingHost (1.0f);
    BrastokGUI::Widgets::ParameterLink::deliverPendingChanges();  // the editor's timer shows it
    snapshot (combo, "third-choice");
    EXPECT_EQ (combo.text, "C");

    // An empty piece stays an item, so item indices keep matching the parameter's values.
    ComboBox gaps;
    gaps.setItems ("x;;z");
    EXPECT_EQ (gaps.items, juce::StringArray ({ "x", "", "z" }));
    EXPECT_EQ (gaps.getNumItems(), 3);
    // The parameter still stands at its third choice, index 2, and attaching takes it over at
    // once. Without the empty piece, index 2 would lie past the end of { "x", "z" }.
    gaps.attachToParameter (gear.parameter ("choice"), "choice", &gear.manager);
    snapshot (gaps, "after-empty-piece");
    EXPECT_EQ (gaps.text, "z");

    gaps.addItem ("beyond", 9); // an id past the items shows nothing
    // The text comes from the three entries in items, so id 9 gives an empty text and not the
    // added "beyond".
    gaps.setSelectedId (9, juce::dontSendNotification);
    snapshot (gaps, "id-beyond-items");
    EXPECT_EQ (gaps.text, "");
}

TEST_F (ComboBoxTest, DisabledBoxAndTextFade)
{
    juce::Component parent;
    ComboBox combo;
    parent.setBounds (0, 0, 100, 30);
    parent.addAndMakeVisible (combo);
    combo.setBounds (0, 0, 100, 30);
    combo.setItems ("HHH");
    combo.setSelectedId (1, juce::dontSendNotification);

    const juce::Point<int> boxOnly (90, 12);
    const juce::Rectangle<int> text (3, 3, 40, 20);

    auto image = snapshot (combo, "enabled");
    EXPECT_EQ (boundsOfAlphaAtLeast (image, 0x08), juce::Rectangle<int> (1, 1, 98, 24));
    EXPECT_TRUE (pixelNear (image, boxOnly.x, boxOnly.y, juce::Colour (0x29FFFFFF)));
    EXPECT_GE (maxAlpha (image, text), 0xF0);

    // JUCE counts a component as disabled when its parent is, so the box must fade without being
    // disabled itself.
    parent.setEnabled (false);
    image = snapshot (combo, "disabled");
    const juce::Colour box (0x0AFFFFFF);
    EXPECT_TRUE (pixelNear (image, boxOnly.x, boxOnly.y, box));
    // The faded text lies over the faded box, so their alphas combine: 10 + 33 * (1 - 10 / 255) is
    // about 42.
    EXPECT_NEAR (maxAlpha (image, text), box.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x21)).getAlpha(), 2);
}

TEST_F (ComboBoxTest, PictureAtTheRightEnd)
{
    ComboBox combo;
    combo.setBounds (0, 0, 100, 30);
    combo.setImages ("DownIcon.png", {}, 2, 0, 0, 2, 1.0f);
    ASSERT_TRUE (combo.hasImage);
    ASSERT_TRUE (combo.image.isValid());

    // Content area (5, 5, 90, 16): the picture fits the 16 x 16 square at its right end.
    const auto drawn = boundsOfAlphaAtLeast (snapshot (combo, "down-icon"), 0x80);
    // With no items there is no text, and the box's own fill stays far below alpha 0x80, so these
    // bounds are the picture's alone.
    EXPECT_TRUE (juce::Rectangle<int> (79, 5, 16, 16).contains (drawn)) << drawn.toString();
    EXPECT_FALSE (drawn.isEmpty());
}

TEST_F (ComboBoxTest, PressesAndHover)
{
    TestWindow window (300, 200);
    ComboBox combo;
    window.addAndMakeVisible (combo);
    combo.setBounds (10, 10, 100, 30);
    combo.setItems ("A;B;C");
    int doubleClicks = 0;
    combo.onDoubleClick = [&] { ++doubleClicks; };

    window.hover (combo, { 50, 12 });
    EXPECT_TRUE (combo.isMouseOver);
    window.moveAway();
    EXPECT_FALSE (combo.isMouseOver);

    // Unbound: a right press is an ordinary press (the framework's list ignores the right button).
    window.click (combo, { 50, 12 }, juce::ModifierKeys::rightButtonModifier);
    // That no menu opens can't be polled for, so a late one gets 50 ms to appear.
    pumpFor (50);
    EXPECT_EQ (openModalCount(), 0);

    // A left press opens the framework's list.
    window.click (combo, { 50, 12 });
    EXPECT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 0; }));

    // Bound: a right press opens the automation menu.
    combo.attachToParameter (gear.parameter ("choice"), "choice", &gear.manager);
    window.click (combo, { 50, 12 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));
    EXPECT_TRUE (combo.isAutomationMenuShowing());
    juce::PopupMenu::dismissAllActiveMenus();
    // Both must clear, or the next press would meet a menu that is still closing.
    ASSERT_TRUE (pumpUntil ([&] { return openModalCount() == 0 && ! combo.isAutomationMenuShowing(); }));

    window.doubleClick (combo, { 50, 12 });
    EXPECT_EQ (doubleClicks, 1);
    juce::PopupMenu::dismissAllActiveMenus();
}
