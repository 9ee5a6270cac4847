/*
 * Checks which font the theme's text is drawn in, and paints one large picture of the theme's
 * drawing for viewing. The fixture has already made the theme the default look-and-feel, so
 * components created in a test are drawn by it without being told. The picture is built by two
 * helpers, one for whole components and one for direct calls of the theme's drawing functions.
 * Both move the origin, clip, and restore the graphics state afterwards, so the parts can be
 * painted in sequence onto the same image.
 */
#include "tests/gui/ThemeTestSupport.h"

using namespace vandrel::test;

namespace
{
using TypefaceTest = ThemeTest;

// Paints `component` (children included) into `g` with its top left at (x, y).
void paintAt (juce::Graphics& g, juce::Component& component, int x, int y)
{
    // Restores origin and clip at the end of the scope; otherwise the offsets of successive calls
    // would add up.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (x, y);
    // Comes after the origin is moved, because the local bounds start at (0, 0). It keeps a
    // component from painting over its neighbours on the sheet.
    g.reduceClipRegion (component.getLocalBounds());
    // Passing true ignores the component's own alpha level. The component needs no window for
    // this, only a size.
    component.paintEntireComponent (g, true);
}

// Runs `drawing` with the origin at `area`'s top left, clipped to it.
template <typename Drawing>
void drawIn (juce::Graphics& g, juce::Rectangle<int> area, Drawing&& drawing)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (area.getPosition());
    g.reduceClipRegion (area.withZeroOrigin());
    // The callable takes no argument and draws into the g it has captured. In a nested call the
    // area is relative to the outer one, as with the menu bar items below.
    drawing();
}
} // namespace

TEST_F (TypefaceTest, DefaultSansSerifTextIsDrawnInTheEmbeddedFace)
{
    ASSERT_NE (fonts->typeface, nullptr);
    // Compares typeface pointers: a font created without a name must resolve to the very object
    // that was embedded, not to a similar face.
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), fonts->typeface);

    juce::Label label ({}, "Vandrel");
    label.setSize (100, 24);
    const auto image = snapshot (label, "label");
    EXPECT_GE (maxAlpha (image), 0xc0);
    // The word has to cover more than 30 of the 100 pixels, which a single missing-glyph box would
    // not.
    EXPECT_GT (boundsOfAlphaAtLeast (image, 0x80).getWidth(), 30);
}

TEST_F (TypefaceTest, SelectorArrowsAreDrawnFromTheFallbackFont)
{
    // The embedded font lacks both arrows; its missing-glyph box would be as tall on both sides.
    for (const auto& [text, pointsRight] : { std::pair { "\xe2\x96\xb6", true }, std::pair { "\xe2\x97\x80", false } })
    {
        // The arrows are not ASCII, which is what the plain char constructor of juce::String
        // expects, so they go through fromUTF8.
        juce::TextButton button (juce::String::fromUTF8 (text));
        button.setSize (40, 30);
        const auto image = snapshot (button, pointsRight ? "right" : "left");

        const auto ink = boundsOfAlphaAtLeast (image, 0x80); // 0xcc text over the 0x16 background
        // At a width of 5 or more, the two columns sampled below are different ones.
        ASSERT_GT (ink.getWidth(), 4) << text;
        auto columnHeight = [&image] (int x) { return boundsOfAlphaAtLeast (image, 0x80, { x, 0, 1, 30 }).getHeight(); };
        // Both columns are one pixel in from the edge of the ink; getRight() is exclusive, hence
        // the 2.
        const auto left = columnHeight (ink.getX() + 1), right = columnHeight (ink.getRight() - 2);
        // An arrow is tall at its base and short at its tip, so the one pointing right is taller
        // on its left. Equal columns fail: 10 is not greater than 20.
        EXPECT_GT (pointsRight ? left : right, 2 * (pointsRight ? right : left)) << text;
    }
}

// One picture of everything the theme draws, for a person to look at:
// build/gui-snapshots/TypefaceTest.SampleSheetIsWritten-sheet.png
TEST_F (TypefaceTest, SampleSheetIsWritten)
{
    // The spinner's angle follows the theme's clock, so a fixed time gives the same picture on
    // each run.
    theme.now = 1300;
    juce::Image sheet (juce::Image::ARGB, 960, 720, true, juce::SoftwareImageType());
    {
        // Lives only inside this block, so the drawing has ended before the sheet is saved and
        // sampled.
        juce::Graphics g (sheet);
        GradientComponent background;
        // Covers the whole sheet and therefore has to be painted first.
        background.setSize (960, 720);
        paintAt (g, background, 0, 0);

        // A popup menu with a section header, every kind of item and a separator.
        struct Item { const char* text; bool active, highlighted, ticked, subMenu; const char* shortcut; };
        const Item items[] = {
            { "Plain item", true, false, false, false, "" },
            { "Highlighted item", true, true, false, false, "" },
            { "Ticked item", true, false, true, false, "" },
            { "Highlighted ticked", true, true, true, false, "" },
            { "Inactive item", false, false, false, false, "" },
            { "Inactive ticked", false, false, true, false, "" },
            { "Sub-menu", true, false, false, true, "" },
            { "Save", true, false, false, false, "Ctrl+S" },
        };
        drawIn (g, { 10, 10, 240, 250 }, [&]
                {
                    theme.drawPopupMenuBackground (g, 240, 250);
                    theme.drawPopupMenuSectionHeader (g, { 0, 0, 240, 24 }, "Amps");
                    // Rows start below the 24 pixel header. Eight items of 24 end at 216 and the
                    // separator of 12 at 228, inside the panel's 250.
                    int y = 24;
                    for (const auto& item : items)
                    {
                        theme.drawPopupMenuItem (g, { 0, y, 240, 24 }, false, item.active, item.highlighted, item.ticked,
                                                 item.subMenu, item.text, item.shortcut, nullptr, nullptr);
                        y += 24;
                    }
                    // The first flag marks a separator, which is why the texts are empty.
                    theme.drawPopupMenuItem (g, { 0, y, 240, 12 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
                });

        juce::MenuBarComponent menuBar;
        menuBar.setSize (240, 24);
        drawIn (g, { 10, 270, 240, 24 }, [&]
                {
                    theme.drawMenuBarBackground (g, 240, 24, false, menuBar);
                    // "File" is drawn as the item under the mouse and "Edit" as its plain
                    // neighbour; for both the mouse counts as being over the bar.
                    drawIn (g, { 0, 0, 60, 24 }, [&] { theme.drawMenuBarItem (g, 60, 24, 0, "File", true, false, true, menuBar); });
                    drawIn (g, { 60, 0, 60, 24 }, [&] { theme.drawMenuBarItem (g, 60, 24, 1, "Edit", false, false, true, menuBar); });
                });

        // Buttons, toggles, a combo box, labels and the selector arrows.
        juce::TextButton button ("Button"), toggled ("Toggled"), disabled ("Disabled"), previous (juce::String::fromUTF8 ("\xe2\x97\x80")),
            next (juce::String::fromUTF8 ("\xe2\x96\xb6"));
        toggled.setToggleState (true, juce::dontSendNotification);
        disabled.setEnabled (false);
        juce::ToggleButton toggleOn ("Toggle on"), toggleOff ("Toggle off");
        toggleOn.setToggleState (true, juce::dontSendNotification);
        juce::ComboBox combo;
        combo.addItem ("Combo box", 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        juce::Label label ({}, "Label"), disabledLabel ({}, "Disabled label");
        disabledLabel.setEnabled (false);

        int y = 310;
        for (auto* c : std::initializer_list<juce::Component*> { &button, &toggled, &disabled, &toggleOn, &toggleOff, &combo, &label, &disabledLabel })
        {
            c->setSize (160, 26);
            paintAt (g, *c, 10, y);
            y += 32;
        }
        previous.setSize (30, 26);
        next.setSize (30, 26);
        paintAt (g, previous, 180, 310);
        paintAt (g, next, 214, 310);

        // An alert with each icon.
        const juce::MessageBoxIconType icons[] = { juce::MessageBoxIconType::NoIcon, juce::MessageBoxIconType::WarningIcon,
                                                   juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::QuestionIcon };
        for (int i = 0; i < 4; ++i)
        {
            juce::AlertWindow alert ("Alert " + juce::String (i + 1), "A message of the alert window", icons[i]);
            alert.setSize (300, 150);
            // A grid of two by two: i = 3 gives column 1 and row 1, so its top left is (590, 180).
            drawIn (g, { 270 + (i % 2) * 320, 10 + (i / 2) * 170, 300, 150 }, [&]
                    {
                        juce::TextLayout layout;
                        theme.drawAlertBox (g, alert, {}, layout);
                    });
        }

        // Both progress bars, a title bar and level meters.
        double progress = 0.6;
        // A ProgressBar keeps a reference to the variable, so progress has to outlive both bars.
        juce::ProgressBar spinner (progress), linear (progress);
        // The shape decides the style: a square bar is drawn as a spinner, a wide one as a line.
        spinner.setSize (40, 40);
        linear.setSize (240, 20);
        drawIn (g, { 270, 360, 40, 40 }, [&] { theme.drawProgressBar (g, spinner, 40, 40, progress, {}); });
        drawIn (g, { 330, 370, 240, 20 }, [&] { theme.drawProgressBar (g, linear, 240, 20, progress, "60%"); });

        juce::DocumentWindow window ("Vandrel", juce::Colours::black, juce::DocumentWindow::allButtons, false);
        // The title may use 320 of the 400 pixels, and 270 + 320 = 590 is where the buttons start.
        // Three of 26 end at 668, just inside the bar's right edge at 670.
        drawIn (g, { 270, 420, 400, 26 }, [&] { theme.drawDocumentWindowTitleBar (window, g, 400, 26, 0, 320, nullptr, false); });
        int x = 590;
        for (const auto type : { juce::DocumentWindow::minimiseButton, juce::DocumentWindow::maximiseButton, juce::DocumentWindow::closeButton })
        {
            // The theme hands over a raw pointer that the caller owns.
            std::unique_ptr<juce::Button> windowButton (theme.createDocumentWindowButton (type));
            windowButton->setSize (26, 26);
            paintAt (g, *windowButton, x, 420);
            x += 26;
        }

        y = 470;
        for (const auto level : { 0.0f, 0.3f, 0.5f, 0.8f, 1.0f })
        {
            drawIn (g, { 270, y, 160, 20 }, [&] { theme.drawLevelMeter (g, 160, 20, level); });
            y += 28;
        }
    }

    const auto file = saveSnapshot (sheet, "sheet");
    EXPECT_GT (file.getSize(), 10000);
    // The menu is at (10, 10). Below its header of 24 and the first item of 24, another 12 reach
    // the middle of the second row, y = 70; x = 220 is to the right of the item's text.
    EXPECT_TRUE (pixelNear (sheet, 20 + 200, 10 + 24 + 24 + 12, juce::Colour (0xffdc8931), 0)); // the highlighted item
}
