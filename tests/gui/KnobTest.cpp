/*
 * Checks how a knob turns its value into a picture frame, a pop-up text and a pop-up position, and
 * how mouse input changes that value. The painting checks render a knob off screen and compare one
 * pixel with the colour of the expected frame. The mouse checks put the knob in a TestWindow,
 * which sends it drags, hovers and presses. Parameter values and menus arrive through the message
 * loop, so those checks pump it until the awaited state appears.
 */
#include "gui/widgets/Background.h"
#include "gui/widgets/Knob.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test;
using BrastokGUI::Widgets::Knob;
using BrastokGUI::Widgets::PopupManager;

namespace
{
struct KnobTest : ::testing::Test
{
    // Members are built in order and destroyed in reverse, so gui has to stay first for gear to
    // live entirely while JUCE is running.
    juce::ScopedJuceInitialiser_GUI gui;
    TestGear gear;
};

// Frames count from 0, so -1 cannot be mistaken for one; it stands for a fully transparent image.
constexpr int nothing = -1;
} // namespace

TEST_F (KnobTest, FrameOfTheValue)
{
    struct Case
    {
        const char* name;
        int frames;
        // The rows fill these five flags by position, so a new flag or another order silently
        // changes the meaning of the rows below.
        bool stepped, wantsOffset, fat, gridPicture, reverse;
        double proportion;
        int frame;
    };
    // The frame is the proportion times a span, rounded half to even. The span is the frame count,
    // less 1 for wantsOffset and less 1 more unless stepped: for 60 frames that gives 58, 59 or
    // 60. Reverse counts down from the span, so proportion 0 gives 58 - 0 = 58.
    const Case cases[] = {
        { "minimum", 60, false, true, false, false, false, 0.0, 0 },
        { "maximum", 60, false, true, false, false, false, 1.0, 58 },
        { "maximum without offset", 60, false, false, false, false, false, 1.0, 59 },
        { "stepped with offset", 60, true, true, false, false, false, 1.0, 59 },
        { "stepped alone asks for frame 60 of 60", 60, true, false, false, false, false, 1.0, nothing },
        { "reverse: the minimum shows the last reachable frame", 60, false, true, false, false, true, 0.0, 58 },
        { "reverse maximum", 60, false, true, false, false, true, 1.0, 0 },
        { "fat grid", 60, false, true, true, true, false, 7.0 / 58.0, 7 },
        { "wide picture is a grid", 60, false, true, false, true, false, 1.0, 58 },
        { "4 frames, 0.5 rounds to even", 4, false, true, false, false, false, 0.25, 0 },
        { "4 frames, 1.5 rounds to even", 4, false, true, false, false, false, 0.75, 2 },
        { "grid under ten frames draws nothing", 5, false, true, true, true, false, 0.5, nothing },
    };

    for (const auto& c : cases)
    {
        Knob knob;
        knob.setBounds (0, 0, 10, 10);
        // With a range of 0 to 1 the value equals the proportion in the table.
        knob.setRange (0.0, 1.0);
        knob.frameCount = c.frames;
        knob.stepped = c.stepped;
        knob.wantsOffset = c.wantsOffset;
        knob.fat = c.fat;
        knob.reverse = c.reverse;
        knob.image = framesPicture (c.frames, c.gridPicture);
        knob.setValue (c.proportion, juce::dontSendNotification);

        // The sample at (5, 5) is the middle of the 10 x 10 knob, away from edges where scaling
        // could blend in other colours.
        const auto image = paintToImage (knob);
        if (c.frame == nothing)
            EXPECT_EQ (maxAlpha (image), 0) << c.name;
        else
            EXPECT_TRUE (pixelNear (image, 5, 5, frameColour (c.frame), 1)) << c.name;
    }

    // Frame 7 of 60 in the grid: column 1, row 1 of six rows.
    Knob grid;
    // 7/58 times the span of 58 is 7, and frames run down the columns: 7 = 1 x 6 + 1. The cells
    // are 8 x 8, hence the corner (8, 8). frameCount, stepped and wantsOffset are not set, so this
    // result also rests on their defaults.
    grid.setRange (0.0, 1.0);
    grid.fat = true;
    grid.image = framesPicture (60, true);
    grid.setValue (7.0 / 58.0);
    EXPECT_EQ (grid.sourceFrame(), juce::Rectangle<int> (8, 8, 8, 8));

    Knob noPicture;
    noPicture.setBounds (0, 0, 10, 10);
    EXPECT_EQ (maxAlpha (snapshot (noPicture, "no-picture")), 0) << "no track, no text";
}

TEST_F (KnobTest, ReverseDragUpLowersTheValue)
{
    TestWindow window (200, 200);
    for (bool reverse : { false, true })
    {
        Knob knob;
        knob.reverse = reverse;
        knob.setRange (0.0, 1.0);
        // The middle of the range leaves room to move either way, so a limit cannot hide a wrong
        // direction.
        knob.setValue (0.5);
        knob.setBounds (50, 50, 60, 60);
        window.addAndMakeVisible (knob);

        // y grows downwards, so going from 40 to 15 is an upward drag of 25 pixels.
        window.drag (knob, { 30, 40 }, { 30, 15 });
        if (reverse)
            EXPECT_LT (knob.getValue(), 0.5);
        else
            EXPECT_GT (knob.getValue(), 0.5);
        window.removeChildComponent (&knob);
    }
}

TEST_F (KnobTest, TempoTexts)
{
    Knob knob;
    // The range is wider than the table of texts, so -1 and 16 reach the lookup without being
    // clamped to a valid entry.
    knob.setRange (-5.0, 20.0);
    knob.tempoMode = true;

    struct Case { double value; const char* text; };
    for (const auto& c : { Case { 4.7, " 1/2 * " }, Case { 15.0, " 1/32 " }, Case { 0.0, " 1/1 " }, Case { 16.0, "" },
                           Case { -1.0, "" } })
    {
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob.valuePopupText(), c.text) << c.value;
    }

    knob.tempoMode = false;
    knob.setValue (4.7, juce::dontSendNotification);
    EXPECT_EQ (knob.valuePopupText(), "4.70") << "two decimals before the knob is bound";
}

TEST_F (KnobTest, PopupUnderTheKnobUntilAnAutomationSlotIsSet)
{
    // Locals are destroyed in reverse order: the knob goes first, while the pop-up and the
    // background it refers to still exist.
    TestWindow window (300, 300);
    PopupManager popup;
    window.addChildComponent (popup);

    BrastokGUI::Widgets::Background background;
    background.setBounds (100, 50, 150, 150);
    // The fractions tell truncation from rounding: 70.75 must become 70, where rounding would put
    // the pop-up at y = 111.
    background.popupOffset = { 0.5f, 0.75f };
    window.addAndMakeVisible (background);

    Knob knob;
    knob.setBounds (10, 20, 40, 40);
    knob.popupManager = &popup;
    background.addAndMakeVisible (knob);
    knob.attachToParameter (gear.parameter ("A"), "A", &gear.manager);
    // The attachment may deliver the parameter's value later, and the text checks below need 0.25
    // to have arrived.
    ASSERT_TRUE (pumpUntil ([&] { return knob.getValue() == 0.25; }));

    window.hover (knob, { 20, 20 });
    ASSERT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.text, knob.getTextFromValue (0.25));
    // Under the knob at the background's position plus the offset, truncated: (110, 70) + (0, 40).
    EXPECT_EQ (popup.getY(), 110);
    EXPECT_NEAR (popup.getBounds().getCentreX(), 110 + 20, 1);
    const int width = (int) (std::ceil (juce::Font (14.0f).getStringWidthFloat (popup.text)) + 30.0f);
    EXPECT_EQ (popup.getWidth(), width);

    window.moveAway();
    EXPECT_FALSE (popup.isVisible());

    ASSERT_TRUE (choose (BrastokGUI::Widgets::makeAutomationMenu (knob, knob, knob.valueBoxHolder), "Automation 3"));
    window.hover (knob, { 20, 20 });
    EXPECT_FALSE (popup.isVisible()) << "a knob with an automation slot shows no pop-up";
    // Leaving the knob makes the next hover a fresh entry, which is what brings the pop-up back
    // once the slot is removed.
    window.moveAway();

    ASSERT_TRUE (choose (BrastokGUI::Widgets::makeAutomationMenu (knob, knob, knob.valueBoxHolder), "Remove Automation"));
    window.hover (knob, { 20, 20 });
    EXPECT_TRUE (popup.isVisible());

    // The pop-up follows the value while it shows.
    knob.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (popup.text, knob.getTextFromValue (0.5));
    window.moveAway();
}

TEST_F (KnobTest, EmptyHitRectangleTakesNoClickDragOrHover)
{
    TestWindow window (200, 200);
    PopupManager popup;
    window.addChildComponent (popup);

    Knob knob;
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5);
    knob.setBounds (50, 50, 60, 60);
    knob.popupManager = &popup;
    // No hitTestRect is set yet, so the default empty rectangle applies and no point of the knob
    // can be hit.
    knob.useHitTestRect = true;
    window.addAndMakeVisible (knob);

    window.hover (knob, { 30, 30 });
    EXPECT_FALSE (popup.isVisible());
    window.drag (knob, { 30, 40 }, { 30, 10 });
    window.click (knob, { 30, 30 }, juce::ModifierKeys::rightButtonModifier);
    // A menu would open through the message loop; without this wait the count of 0 would prove
    // nothing.
    pumpFor (20);
    EXPECT_EQ (knob.getValue(), 0.5);
    EXPECT_EQ (openModalCount(), 0);

    // Inside a real hit rectangle the knob turns, and a right press opens its menu without turning it.
    knob.hitTestRect = { 20, 20, 20, 20 };
    window.drag (knob, { 30, 35 }, { 30, 25 });
    EXPECT_GT (knob.getValue(), 0.5);
    const double turned = knob.getValue();
    // Press and release are separate so that the menu is seen to open on the press alone.
    window.press (knob, { 30, 30 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));
    window.release (knob, { 30, 30 });
    EXPECT_EQ (knob.getValue(), turned);
}
