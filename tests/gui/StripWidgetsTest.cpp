/*
 * Clicks on strip widgets in a test window and checks the value, picture or menu that results,
 * first on a bare widget and then, for most of them, on one bound to a parameter of the gear.
 * Effects that arrive through the message loop are awaited with pumpUntil, while the absence of an
 * effect is checked after pumpFor has given it time to arrive. A menu that was opened is dismissed
 * and awaited until no modal component is left, because it would otherwise keep the following
 * clicks from the widget. The steps inside a test build on each other's state.
 */
#include "gui/widgets/ComboBoxButtons.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/Toggle.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test;
using namespace BrastokGUI::Widgets;

namespace
{
struct StripWidgetsTest : ::testing::Test
{
    // Declared before the gear, so JUCE is initialised before the gear is built and shut down only
    // after it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    TestGear gear;
};
} // namespace

TEST_F (StripWidgetsTest, Switch3CyclesOnLeftClicksAndOpensTheMenuOnARightClick)
{
    TestWindow window (200, 200);
    Switch3 toggleSwitch;
    toggleSwitch.setBounds (20, 20, 40, 60);
    toggleSwitch.switchHitTestRect = { 0, 0, 40, 60 };
    toggleSwitch.image = framesPicture (3, false);
    window.addAndMakeVisible (toggleSwitch);

    // The switch starts at 0, so three clicks go through 1 and 2 and wrap to 0. The fourth leaves
    // it at 1, the value the right click below must not change.
    for (double expected : { 1.0, 2.0, 0.0, 1.0 })
    {
        window.click (toggleSwitch, { 20, 30 });
        ASSERT_TRUE (pumpUntil ([&] { return toggleSwitch.getValue() == expected; })) << expected;
        EXPECT_TRUE (pixelNear (paintToImage (toggleSwitch), 20, 30, frameColour ((int) expected), 1));
    }

    window.click (toggleSwitch, { 20, 30 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));
    // A left click's change is seen only after pumping, so an unwanted advance also needs this
    // time to show up.
    pumpFor (20);
    EXPECT_EQ (toggleSwitch.getValue(), 1.0) << "no advance on a right click";
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 0; }));

    // Click-area mode without a handler still cycles; with one, every area holding the click is
    // reported (areas are halved, then scaled by the panel's scale) and the value stays.
    toggleSwitch.clickAreaMode = true;
    // The value goes from 1 to 2 although (5, 5) is in no click area: none has been set yet.
    window.click (toggleSwitch, { 5, 5 });
    ASSERT_TRUE (pumpUntil ([&] { return toggleSwitch.getValue() == 2.0; }));

    juce::Array<int> clicked;
    toggleSwitch.onClickArea = [&] (int i) { clicked.add (i); };
    // Two areas in one string, separated by a semicolon, then one more in a second call, which
    // appends.
    toggleSwitch.setClickAreas ("0,0,20,20;10,10,40,40");
    toggleSwitch.setClickAreas ("60,60,4,4");
    EXPECT_EQ (toggleSwitch.clickAreas.size(), 3) << "nothing is cleared first";
    toggleSwitch.scale = 2.0f; // areas (0, 0, 20, 20), (10, 10, 40, 40), (60, 60, 4, 4)
    // (15, 15) lies in areas 0 and 1 and reports both in index order, (30, 30) lies in area 1
    // only, and (5, 55) lies in none and reports nothing: 0, 1, 1.
    window.click (toggleSwitch, { 15, 15 });
    window.click (toggleSwitch, { 30, 30 });
    window.click (toggleSwitch, { 5, 55 });
    EXPECT_EQ (clicked, juce::Array<int> ({ 0, 1, 1 }));
    pumpFor (20);
    EXPECT_EQ (toggleSwitch.getValue(), 2.0);
}

TEST_F (StripWidgetsTest, HotSpotAreasScaleWithTheWidthAndTheLastAreaDecides)
{
    TestWindow window (700, 200);
    Knob below; // a click outside every area goes to what lies below
    below.setRange (0.0, 1.0);
    below.setBounds (0, 0, 594, 100);
    window.addAndMakeVisible (below);

    HotSpot hotSpot;
    // A width of 594 over the reference 297 gives a scale of 2, and the height gives the same
    // factor, 100 over 50. Area 0 thus covers 20 to 60 in x and area 1 covers 40 to 80, so they
    // share 40 to 60.
    hotSpot.referenceWidth = 297.0f;
    hotSpot.referenceHeight = 50.0f;
    hotSpot.areas = { juce::Rectangle<int> (10, 10, 20, 20), juce::Rectangle<int> (20, 10, 20, 20) }; // overlapping
    hotSpot.areaCount = 2;
    hotSpot.image = framesPicture (2, false);
    hotSpot.setBounds (0, 0, 594, 100);
    window.addAndMakeVisible (hotSpot);

    EXPECT_EQ (hotSpot.scaledArea (0), juce::Rectangle<int> (20, 20, 40, 40));
    EXPECT_TRUE (hotSpot.hitTest (25, 25));
    // (19, 25) is inside the unscaled area, which spans 10 to 30, but one pixel left of the scaled
    // one: the hit test has to use the scaled area.
    EXPECT_FALSE (hotSpot.hitTest (19, 25));
    EXPECT_FALSE (hotSpot.hitTest (5, 5));

    window.click (hotSpot, { 30, 30 }); // area 0 only
    EXPECT_EQ (hotSpot.selectedIndex, 0);
    window.click (hotSpot, { 50, 30 }); // both: the later decides
    EXPECT_EQ (hotSpot.selectedIndex, 1);
    // The sampled point is outside both areas, since the selected frame is painted beyond the area
    // that was clicked.
    EXPECT_TRUE (pixelNear (snapshot (hotSpot, "selected-1"), 300, 50, frameColour (1), 1));

    // Press and release are separate so that the button state can be read in between. Both
    // components have the same bounds, so the point is the same place in the knob.
    window.press (hotSpot, { 300, 80 });
    EXPECT_TRUE (below.isMouseButtonDown()) << "outside every area the hot spot takes nothing";
    window.release (hotSpot, { 300, 80 });

    // Bound: a click sets the parameter to the area's index and the frame follows.
    hotSpot.attachToParameter (gear.parameter ("choice"), "choice", &gear.manager);
    EXPECT_EQ (hotSpot.selectedIndex, 1) << "the parameter's present value";
    window.click (hotSpot, { 30, 30 });
    EXPECT_EQ (gear.value ("choice"), 0.0f);
    EXPECT_EQ (hotSpot.selectedIndex, 0);

    // A right press opens the menu, bound or not.
    window.click (hotSpot, { 30, 30 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 0; }));
}

TEST_F (StripWidgetsTest, HotSpotWithoutReferenceWidthHasNoAreas)
{
    HotSpot hotSpot;
    hotSpot.areas.add ({ 0, 0, 10, 10 });
    hotSpot.setBounds (0, 0, 100, 100);
    // Dividing the width by zero gives an infinity whose sign follows the zero, so both signs are
    // tried.
    for (float reference : { 0.0f, -0.0f })
    {
        hotSpot.referenceWidth = reference;
        EXPECT_FALSE (hotSpot.scaledArea (0).has_value());
        EXPECT_FALSE (hotSpot.hitTest (5, 5));
    }
    // 100 / 1e-30 is 1e32, which is finite but does not fit the int coordinates of a rectangle, so
    // a check for zero or infinity alone would not be enough.
    hotSpot.referenceWidth = 1.0e-30f; // a scale far beyond any screen
    EXPECT_FALSE (hotSpot.scaledArea (0).has_value());
}

TEST_F (StripWidgetsTest, ToggleClicksInsideItsRectangleAndOpensTheMenuOnARightPress)
{
    TestWindow window (200, 200);
    Toggle toggle;
    toggle.setBounds (20, 20, 40, 40);
    toggle.hitTestRect = { 10, 10, 20, 20 };
    toggle.image = framesPicture (2, false);
    window.addAndMakeVisible (toggle);

    // The rectangle spans 10 to 30 in the widget's own coordinates: (5, 5) is on the widget but
    // outside it, (15, 15) is inside.
    window.click (toggle, { 5, 5 });
    EXPECT_FALSE (toggle.getToggleState());
    window.click (toggle, { 15, 15 });
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (pixelNear (snapshot (toggle, "on"), 20, 20, frameColour (1), 1));

    for (bool submenu : { true, false }) // without the submenu the menu is empty and opens nothing
    {
        toggle.showAutomationSubmenu = submenu;
        window.click (toggle, { 15, 15 }, juce::ModifierKeys::rightButtonModifier);
        EXPECT_TRUE (pumpUntil ([&] { return openModalCount() == (submenu ? 1 : 0); }));
        EXPECT_TRUE (toggle.getToggleState()) << "a right press never toggles";
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 0; }));
    }

    // The toggle is still on from the click above; binding replaces that state with the
    // parameter's, which is off.
    toggle.attachToParameter (gear.parameter ("switch"), "switch", &gear.manager);
    EXPECT_FALSE (toggle.getToggleState()) << "the parameter's value";
    window.click (toggle, { 15, 15 });
    EXPECT_EQ (gear.value ("switch"), 1.0f);
}

TEST_F (StripWidgetsTest, SelectorArrowsWrapAtTheLimits)
{
    ComboBoxButtons selector;
    selector.setBounds (0, 0, 120, 20);
    selector.items = { "Low", "Mid", "High" };
    // Menu ids start at 1 because JUCE keeps 0 for a menu closed without a choice; item i has id i
    // + 1.
    for (int i = 0; i < selector.items.size(); ++i)
        selector.getRootMenu()->addItem (i + 1, selector.items[i]);

    // The arrows are squares as high as the selector at its two ends: 120 - 20 puts the second at
    // x 100 and leaves 80 pixels for the text.
    EXPECT_EQ (selector.previousButton.getBounds(), juce::Rectangle<int> (0, 0, 20, 20));
    EXPECT_EQ (selector.nextButton.getBounds(), juce::Rectangle<int> (100, 0, 20, 20));

    paintToImage (selector);
    EXPECT_EQ (selector.shownText, "") << "nothing selected";

    selector.attachToParameter (gear.parameter ("choice"), "choice", &gear.manager); // 0..2, at 1
    paintToImage (selector);
    EXPECT_EQ (selector.shownText, "Mid");

    struct Step { juce::Button* arrow; float expected; };
    // From 1, next gives 2 and then wraps to 0; previous wraps back to 2 and then gives 1, so the
    // selector ends on "Mid" again.
    for (const auto& s : { Step { &selector.nextButton, 2.0f }, Step { &selector.nextButton, 0.0f },
                           Step { &selector.previousButton, 2.0f }, Step { &selector.previousButton, 1.0f } })
    {
        // triggerClick only posts the click, so the value changes once the message loop runs.
        s.arrow->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return gear.value ("choice") == s.expected; })) << s.expected;
    }
    paintToImage (selector);
    EXPECT_EQ (selector.shownText, "Mid");

    // The text is drawn in textColour, at alpha 0x21 while disabled.
    selector.textColour = juce::Colours::white;
    // Only the 80 pixels between the arrows are measured, so that the arrows' own pixels do not
    // count as text.
    EXPECT_EQ (maxAlpha (snapshot (selector, "enabled"), { 20, 0, 80, 20 }), 0xFF);
    selector.setEnabled (false);
    EXPECT_EQ (maxAlpha (snapshot (selector, "disabled"), { 20, 0, 80, 20 }), 0x21);
}

TEST_F (StripWidgetsTest, SelectorMenuOnlyWhenBound)
{
    TestWindow window (300, 200);
    ComboBoxButtons selector;
    selector.setBounds (20, 20, 120, 20);
    selector.items = { "A", "B" };
    selector.getRootMenu()->addItem (1, "A");
    selector.getRootMenu()->addItem (2, "B");
    window.addAndMakeVisible (selector);

    window.click (selector, { 60, 10 }, juce::ModifierKeys::rightButtonModifier);
    pumpFor (30);
    EXPECT_EQ (openModalCount(), 0) << "the drop-down ignores right clicks";

    selector.attachToParameter (gear.parameter ("switch"), "switch", &gear.manager);
    window.click (selector, { 60, 10 }, juce::ModifierKeys::rightButtonModifier);
    // The item list would count as one modal component too, so the count alone would not tell
    // which menu opened.
    EXPECT_TRUE (pumpUntil ([&] { return openModalCount() == 1 && selector.isAutomationMenuShowing(); }));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 0; }));

    window.click (selector, { 60, 10 });
    EXPECT_TRUE (pumpUntil ([] { return openModalCount() == 1; })) << "a left click opens the item list";
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 0; }));
}
