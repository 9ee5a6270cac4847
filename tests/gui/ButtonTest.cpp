/*
 * Checks how the two button classes draw and how they answer the mouse. Drawing is tested by
 * rendering a button to an image and comparing single pixels, or the bounds of sufficiently opaque
 * ones, with values worked out here. Mouse behaviour is tested in a TestWindow, where simulated
 * hovers and clicks reach the button by position and callbacks record their calls. Binding to a
 * parameter changes both sides: it dims the button while off and turns a right press into the
 * automation menu.
 */
#include "gui/widgets/Button.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test;
using BrastokGUI::Widgets::Button;
using BrastokGUI::Widgets::NewButton;

namespace
{
struct ButtonTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestGear gear;
};

// Both colours are white and differ in alpha: 0x29 is 41 of 255, about 16 %, and 0x16 is 22, about
// 9 %. The weaker one is what a bound button shows while off.
const juce::Colour background { 0x29FFFFFF };
const juce::Colour boundOffBackground { 0x16FFFFFF };

// Gives the expected colour of two layers; overlaidWith is called on the lower colour and takes
// the upper one.
juce::Colour over (juce::Colour top, juce::Colour bottom)
{
    return bottom.overlaidWith (top);
}

// A 60 x 30 button with a white 40 x 40 picture: drawn 20 x 20 at (20, 3) in the content area.
void giveWhitePicture (Button& button)
{
    button.image = solidImage (40, 40);
    button.hasImage = true;
    button.setBounds (0, 0, 60, 30);
}
} // namespace

TEST_F (ButtonTest, BackgroundSpansTheDrawingArea)
{
    // The fill stays one pixel inside each edge, and Button leaves 4 more at the bottom: 30 - 4 -
    // 2 = 24 and 28 - 4 - 2 = 22, against 20 - 2 = 18 for NewButton.
    struct Case { const char* name; int width, height; bool fullHeight; juce::Rectangle<int> filled; };
    const Case cases[] = {
        { "60x30", 60, 30, false, { 1, 1, 58, 24 } },  // the bottom margin of 4 stays empty
        { "24x28", 24, 28, false, { 1, 1, 22, 22 } },
        { "new 20x20", 20, 20, true, { 1, 1, 18, 18 } }, // NewButton: no bottom margin
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<Button> button = c.fullHeight ? std::make_unique<NewButton>() : std::make_unique<Button>();
        button->setBounds (0, 0, c.width, c.height);
        const auto image = snapshot (*button, c.name);
        // The threshold lies a little below the background's alpha of 0x29, so weaker edge pixels
        // fall outside the bounds.
        EXPECT_EQ (boundsOfAlphaAtLeast (image, 0x20), c.filled) << c.name;
        EXPECT_TRUE (pixelNear (image, c.width / 2, c.filled.getBottom() - 1, background)) << c.name;
        EXPECT_TRUE (pixelNear (image, 1, c.height / 2, background)) << c.name;
    }
}

TEST_F (ButtonTest, PictureOpacityAndBackgroundFollowTheBoundState)
{
    // The picture covers x 20..39 and y 3..22, so the first point is at its middle and the second
    // sees the background alone.
    const juce::Point<int> picture (30, 13), beside (8, 13);

    Button bound;
    giveWhitePicture (bound);
    bound.imageOpacity = 0.8f; // not used while bound
    bound.attachToParameter (gear.parameter ("switch"), "switch", &gear.manager);
    ASSERT_FALSE (bound.getToggleState());

    auto image = snapshot (bound, "bound-off");
    EXPECT_TRUE (pixelNear (image, beside.x, beside.y, boundOffBackground));
    EXPECT_TRUE (pixelNear (image, picture.x, picture.y, over (juce::Colours::white.withAlpha (0.35f), boundOffBackground), 4));

    gear.parameter ("switch").setValueNotifyingHost (1.0f);
    BrastokGUI::Widgets::ParameterLink::deliverPendingChanges();  // the editor's timer shows it
    ASSERT_TRUE (bound.getToggleState());
    image = snapshot (bound, "bound-on");
    EXPECT_TRUE (pixelNear (image, beside.x, beside.y, background));
    EXPECT_TRUE (pixelNear (image, picture.x, picture.y, juce::Colours::white));

    // Unbound: the picture's own opacity, on or off; dimWhenOff dims it while off.
    Button plain;
    giveWhitePicture (plain);
    plain.imageOpacity = 0.5f;
    image = snapshot (plain, "unbound-off");
    EXPECT_TRUE (pixelNear (image, beside.x, beside.y, background));
    EXPECT_TRUE (pixelNear (image, picture.x, picture.y, over (juce::Colours::white.withAlpha (0.5f), background), 4));
    // The dimmed opacity of 0.35 replaces imageOpacity; multiplied with the 0.5 set above it would
    // come to 0.175.
    plain.dimWhenOff = true;
    image = snapshot (plain, "dim-when-off");
    EXPECT_TRUE (pixelNear (image, picture.x, picture.y, over (juce::Colours::white.withAlpha (0.35f), background), 4));
}

TEST_F (ButtonTest, PictureModesAndTint)
{
    // The picture is a square with the content's height of 20. Within the content, x 3..56, mode 1
    // starts at 3 + (54 - 20) / 2 = 20 and mode 2 at 57 - 20 = 37.
    struct Case { const char* name; int mode; bool newButton; juce::Rectangle<int> drawn; };
    const Case cases[] = {
        { "mode 0", 0, false, { 4, 3, 20, 20 } },   // square at x = 4
        { "mode 1", 1, false, { 20, 3, 20, 20 } },  // centred in (3, 3, 54, 20), never enlarged
        { "mode 2", 2, false, { 37, 3, 20, 20 } },  // square at the right end
        { "mode 3", 3, false, {} },                 // no picture
    };
    for (const auto& c : cases)
    {
        Button button;
        giveWhitePicture (button);
        // Without the background the picture is the only thing drawn, so the bounds found are its
        // own.
        button.drawBackground = false;
        button.imageMode = c.mode;
        EXPECT_EQ (boundsOfAlphaAtLeast (snapshot (button, c.name), 0x80), c.drawn) << c.name;
    }

    NewButton small;
    small.setBounds (0, 0, 20, 20);
    small.image = solidImage (40, 40);
    small.hasImage = true;
    small.imageInset = 1;
    small.drawBackground = false;
    // The picture ends up 4 pixels inside each edge: 20 - 2 * 4 = 12.
    EXPECT_EQ (boundsOfAlphaAtLeast (snapshot (small, "new-button-inset-1"), 0x80), juce::Rectangle<int> (4, 4, 12, 12));

    // A tinted picture shows as a silhouette: the tint colour while on with tintByState, white while off.
    Button tinted;
    giveWhitePicture (tinted);
    tinted.drawBackground = false;
    // A black picture, so that white and the tint colour below can come only from the tinting.
    tinted.image = solidImage (40, 40, juce::Colours::black);
    tinted.tintImage = tinted.tintByState = true;
    tinted.tintColour = juce::Colour (0xFF336699);
    EXPECT_TRUE (pixelNear (snapshot (tinted, "tint-off"), 30, 13, juce::Colours::white));
    tinted.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (pixelNear (snapshot (tinted, "tint-on"), 30, 13, juce::Colour (0xFF336699)));
}

TEST_F (ButtonTest, DisabledParentFadesTheTextButNotThePicture)
{
    juce::Component parent;
    Button button ("HHHH", 1.0f);
    parent.setBounds (0, 0, 120, 30);
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 120, 30);
    button.drawBackground = false;
    button.image = solidImage (40, 40);
    button.hasImage = true;
    button.imageMode = 0; // picture at (4, 3, 20, 20), text centred around x = 60

    // Starts right of the picture, which ends at x = 24, so the largest alpha found here belongs
    // to the text.
    const juce::Rectangle<int> textArea (30, 3, 60, 20);
    auto image = snapshot (button, "enabled");
    EXPECT_GE (maxAlpha (image, textArea), 0xF0);
    EXPECT_TRUE (pixelNear (image, 14, 13, juce::Colours::white));

    // Only the parent is disabled; the button follows because a JUCE component counts as enabled
    // only while its parents are. The text falls to an alpha of about 33 of 255, or 13 %.
    parent.setEnabled (false);
    image = snapshot (button, "parent-disabled");
    EXPECT_NEAR (maxAlpha (image, textArea), 0x21, 2);
    EXPECT_TRUE (pixelNear (image, 14, 13, juce::Colours::white)) << "the picture keeps its opacity";
}

TEST_F (ButtonTest, HoverFillsTheBackgroundOnceMore)
{
    TestWindow window (200, 100);
    Button withBackground, without;
    without.drawBackground = false;
    for (auto* b : { &withBackground, &without })
        window.addAndMakeVisible (b);
    withBackground.setBounds (10, 10, 60, 30);
    without.setBounds (100, 10, 60, 30);

    EXPECT_TRUE (pixelNear (snapshot (without, "without-background"), 30, 12, juce::Colours::transparentBlack));

    // The hover fill is the same colour laid on once more: an empty area gets alpha 41, and a
    // drawn background goes from 41 to 41 + 41 * (214 / 255), about 75.
    window.hover (without, { 30, 12 });
    ASSERT_TRUE (without.isOver());
    EXPECT_TRUE (pixelNear (snapshot (without, "without-background-hovered"), 30, 12, background));

    window.hover (withBackground, { 30, 12 });
    ASSERT_FALSE (without.isOver());
    EXPECT_TRUE (pixelNear (snapshot (withBackground, "hovered"), 30, 12, over (background, background)));

    window.moveAway();
    EXPECT_TRUE (pixelNear (snapshot (withBackground, "left"), 30, 12, background));
}

TEST_F (ButtonTest, PressActions)
{
    // The toggles field tells whether the press ends as an ordinary click that flips the state. An
    // assigned right action replaces the click for right presses; a left action does so for left
    // presses only when a right action is set too.
    struct Case { const char* name; bool rightAction, leftAction; juce::ModifierKeys::Flags button; bool toggles; int rightCalls, leftCalls; };
    constexpr auto L = juce::ModifierKeys::leftButtonModifier, R = juce::ModifierKeys::rightButtonModifier;
    const Case cases[] = {
        { "no actions, left", false, false, L, true, 0, 0 },
        { "no actions, right", false, false, R, true, 0, 0 },       // unbound: an ordinary press
        { "left action alone, left", false, true, L, true, 0, 0 },  // never called
        { "right action, right", true, false, R, false, 1, 0 },
        { "right action, left", true, false, L, true, 0, 0 },
        { "both, left", true, true, L, false, 0, 1 },
        { "both, right", true, true, R, false, 1, 0 },
    };

    TestWindow window (200, 100);
    for (const auto& c : cases)
    {
        Button button;
        window.addAndMakeVisible (button);
        button.setBounds (10, 10, 60, 30);
        int rightCalls = 0, leftCalls = 0;
        if (c.rightAction)
            button.onRightMouseDown = [&] { ++rightCalls; };
        if (c.leftAction)
            button.onLeftMouseDown = [&] { ++leftCalls; };

        window.click (button, { 30, 12 }, c.button);
        EXPECT_EQ (button.getToggleState(), c.toggles) << c.name;
        EXPECT_EQ (rightCalls, c.rightCalls) << c.name;
        EXPECT_EQ (leftCalls, c.leftCalls) << c.name;
        EXPECT_EQ (openModalCount(), 0) << c.name;
    }
}

TEST_F (ButtonTest, ReleaseAndDoubleClickActions)
{
    TestWindow window (200, 100);
    Button button;
    window.addAndMakeVisible (button);
    button.setBounds (10, 10, 60, 30);

    std::vector<bool> stateAtRelease;
    int doubleClicks = 0;
    // Records the state as seen from inside the callback, which makes the order of callback and
    // flip visible.
    button.onMouseUp = [&] { stateAtRelease.push_back (button.getToggleState()); };
    button.onDoubleClick = [&] { ++doubleClicks; };

    window.click (button, { 30, 12 });
    EXPECT_EQ (stateAtRelease, std::vector<bool> { false }) << "onMouseUp runs before the state flips";
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (doubleClicks, 0);

    window.doubleClick (button, { 30, 12 });
    EXPECT_EQ (doubleClicks, 1);
    // One release comes from the single click and two from the double click.
    EXPECT_EQ (stateAtRelease.size(), 3u);
}

TEST_F (ButtonTest, RightPressOpensTheMenuOnlyWhenBound)
{
    TestWindow window (300, 200);
    Button button;
    window.addAndMakeVisible (button);
    button.setBounds (10, 10, 60, 30);
    int rightCalls = 0;
    // Set although the menu is expected, to show that on a bound button the menu takes precedence
    // over this action.
    button.onRightMouseDown = [&] { ++rightCalls; };

    button.attachToParameter (gear.parameter ("switch"), "switch", &gear.manager);
    window.click (button, { 30, 12 }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));
    EXPECT_FALSE (button.getToggleState()) << "the menu's press is not a click";
    EXPECT_EQ (rightCalls, 0);
    snapshot (window, "menu");
    juce::PopupMenu::dismissAllActiveMenus();
    // The first menu must be gone before the next press, or it would be counted as one opened by
    // that press.
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 0; }));

    // Without the submenu the menu is empty and nothing opens; the press still is no click.
    button.showAutomationSubmenu = false;
    window.click (button, { 30, 12 }, juce::ModifierKeys::rightButtonModifier);
    // An absent menu gives no condition to wait for, so messages run for a fixed time before the
    // count.
    pumpFor (50);
    EXPECT_EQ (openModalCount(), 0);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (rightCalls, 0);
    EXPECT_EQ (gear.value ("switch"), 0.0f);
}
