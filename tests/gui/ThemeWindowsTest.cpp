/*
 * Draws the theme's window parts onto blank images and checks them by single pixels, pixel counts
 * and the bounds of light ink. Most tests call a drawing function of the theme directly with a
 * component that is not on screen, often with limits such as zero sizes or values out of range,
 * and some also watch stderr for JUCE assertions. Drawing that depends on time reads the clock set
 * by the test, so it is repeatable. The last two tests are about lifetime instead: a theme
 * destroyed while it is the default, and a caret timer that runs only while a text field has the
 * focus.
 */
#include "tests/gui/ThemeTestSupport.h"

#include "gui/EditorTimer.h"

#include <functional>
#include <memory>

using namespace vandrel::test;

namespace
{
using WindowsTest = ThemeTest;
// The opaque background expected behind the linear progress bar, the alert box and the title bar.
const juce::Colour menuGrey (0xff393939);

// Counts pixels with an alpha of minAlpha or more; each comparison adds 0 or 1. It measures how
// much of a picture a strong shape covers while leaving out a fainter one.
int countAlphaAtLeast (const juce::Image& image, int minAlpha)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() >= minAlpha;
    return count;
}

// Greys and white have equal channels and fail the margin of 0x30. The sum is computed as int, so
// it does not wrap at 256.
bool isBlue (juce::Colour c)
{
    return c.getBlue() > c.getRed() + 0x30;
}
} // namespace

TEST_F (WindowsTest, WindowButtons)
{
    // A null name marks a type that must give no button: 0 is no flag, 8 lies beyond JUCE's flags
    // 1, 2 and 4, and -1 has all bits set, so testing single bits would wrongly accept it.
    struct Case { int type; const char* name; };
    const Case cases[] = {
        { juce::DocumentWindow::minimiseButton, "minimise" },
        { juce::DocumentWindow::maximiseButton, "maximise" },
        { juce::DocumentWindow::closeButton, "close" },
        { 0, nullptr },
        { 8, nullptr },
        { -1, nullptr },
    };
    for (const auto& c : cases)
    {
        // Has to exist before the button is requested. The first hasAssertion() ends the capture,
        // so only the creation is watched and not the painting below.
        StderrLog log;
        std::unique_ptr<juce::Button> button (theme.createDocumentWindowButton (c.type));
        EXPECT_FALSE (log.hasAssertion()) << c.type;
        if (c.name == nullptr)
        {
            EXPECT_EQ (button, nullptr) << c.type;
            continue;
        }
        ASSERT_NE (button, nullptr) << c.name;
        EXPECT_EQ (button->getName(), c.name);

        // A white shape on no background: 0x99 normally, 0xff under the mouse.
        auto& windowButton = dynamic_cast<NativeGUI::NativeTheme::LookAndFeel_V4_DocumentWindowButton&> (*button);
        windowButton.setSize (60, 50); // lines 3 px thick: some pixels fully covered
        auto image = snapshot (windowButton, c.name);
        EXPECT_EQ (windowButton.colour, juce::Colour (0x99ffffff)) << c.name;
        EXPECT_EQ (maxAlpha (image), 0x99) << c.name;
        EXPECT_EQ (pixelAt (image, 0, 0).getAlpha(), 0) << c.name;

        // Puts the button into the hovered state without moving a mouse.
        windowButton.setState (juce::Button::buttonOver);
        image = snapshot (windowButton, juce::String (c.name) + "-hovered");
        EXPECT_EQ (windowButton.colour, juce::Colours::white) << c.name;
        EXPECT_EQ (maxAlpha (image), 0xff) << c.name;
    }
}

TEST_F (WindowsTest, SquareProgressBarSpinsWithAGrowingArcAndNoText)
{
    double progress = 0.5;
    juce::ProgressBar bar (progress);
    bar.setSize (40, 40);

    auto spinner = [&] (juce::uint32 now, const juce::String& text)
    {
        // The theme reads the time through its overridden counter, so this has to be set before
        // the drawing.
        theme.now = now;
        return drawn (40, 40, [&] (juce::Graphics& g) { theme.drawProgressBar (g, bar, 40, 40, progress, text); });
    };

    // n = rotation / 360: 0.1 at 360 ms, 0.4 at 1440 ms. The arc is 0xb2 white, the track 0x0f.
    const auto early = spinner (360, "50%"), late = spinner (1440, "50%");
    saveSnapshot (early, "n-0.1");
    saveSnapshot (late, "n-0.4");
    // The threshold 0x60 lies between the track's 0x0f and the arc's 0xb2, so only the arc is
    // counted.
    const auto earlyArc = countAlphaAtLeast (early, 0x60), lateArc = countAlphaAtLeast (late, 0x60);
    EXPECT_GT (earlyArc, 10);
    // The angles differ by a factor of about 9.4; asking for 4 leaves room for line ends and
    // blended pixels.
    EXPECT_GT (lateArc, earlyArc * 4); // 211.5 degrees against 22.5

    // Drawn at the same time as the late picture, so the text is the only difference between the
    // two calls, and it must leave no trace.
    const auto silent = spinner (1440, {});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (late.getPixelAt (x, y), silent.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (WindowsTest, LinearProgressBar)
{
    double progress = 0.0;
    juce::ProgressBar bar (progress);
    bar.setSize (1004, 20); // inner width 1000

    // The bar's own value stays 0; what is drawn follows the progress argument.
    const auto full = drawn (1004, 20, [&] (juce::Graphics& g) { theme.drawProgressBar (g, bar, 1004, 20, 1.0, {}); });
    saveSnapshot (full, "full");
    // The inner area starts at x = 2 and the fill is 999 pixels wide, so x = 1000 is the last blue
    // column and 1001 shows the background again.
    EXPECT_TRUE (isBlue (full.getPixelAt (1000, 10))); // 0.999 of 1000 ends at x = 1001
    EXPECT_TRUE (pixelNear (full, 1001, 10, menuGrey, 0));
    EXPECT_TRUE (pixelNear (full, 0, 10, juce::Colour (0xff474747), 0));

    // Below 0: the two backgrounds and the text, nothing of the bar.
    const auto none = drawn (1004, 20, [&] (juce::Graphics& g) { theme.drawProgressBar (g, bar, 1004, 20, -1.0, "Loading"); });
    saveSnapshot (none, "negative");
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 1004; ++x)
            ASSERT_FALSE (isBlue (none.getPixelAt (x, y))) << x << ", " << y;
    // The text is still drawn when the progress is negative.
    EXPECT_FALSE (boundsOfLightInk (none, none.getBounds()).isEmpty());
    EXPECT_TRUE (pixelNear (none, 10, 10, menuGrey, 0));
}

TEST_F (WindowsTest, LinearProgressBarOfNoWidthOrHeightDrawsOnlyItsBackgrounds)
{
    double progress = 0.5;
    for (const auto& size : { juce::Point { 0, 20 }, juce::Point { 60, 0 } })
    {
        const int w = size.x, h = size.y;
        juce::ProgressBar bar (progress);
        bar.setSize (w, h);
        StderrLog log;
        // The image keeps its 60 by 20 pixels although the bar has no area, so anything drawn
        // outside the bar would be caught.
        const auto image = drawn (60, 20, [&] (juce::Graphics& g) { theme.drawProgressBar (g, bar, w, h, 0.5, "Half"); });
        EXPECT_FALSE (log.hasAssertion()) << w << " x " << h;
        EXPECT_EQ (maxAlpha (image), 0) << w << " x " << h;
    }
}

TEST_F (WindowsTest, AlertBox)
{
    struct Case { juce::MessageBoxIconType icon; const char* name; };
    const Case cases[] = {
        { juce::MessageBoxIconType::NoIcon, "none" },
        { juce::MessageBoxIconType::WarningIcon, "warning" },
        { juce::MessageBoxIconType::InfoIcon, "info" },
        { juce::MessageBoxIconType::QuestionIcon, "question" },
    };
    // Kept in the order of the cases, because the checks after the loop use index 0 for no icon, 1
    // for the warning and 2 for the info icon.
    std::vector<juce::Image> images;
    for (const auto& c : cases)
    {
        juce::AlertWindow alert ("Cabinet pack", "The pack could not be installed", c.icon);
        alert.setSize (300, 150);
        images.push_back (drawn (300, 150, [&] (juce::Graphics& g)
                                 {
                                     juce::TextLayout layout;
                                     theme.drawAlertBox (g, alert, {}, layout);
                                 }));
        saveSnapshot (images.back(), c.name);
        EXPECT_TRUE (pixelNear (images.back(), 150, 135, menuGrey, 0)) << c.name;
        // Near the left edge a half-opaque black lies over the background, which turns 0x39 into
        // about 0x1c; the tolerance of 1 is for rounding.
        EXPECT_TRUE (pixelNear (images.back(), 3, 10, menuGrey.overlaidWith (juce::Colour (0x80000000)), 1)) << c.name;
    }

    // The message starts at x 0 without an icon and at x 1 with one; the rows hold only the message.
    const juce::Rectangle<int> message (0, 60, 300, 30);
    const auto plain = boundsOfLightInk (images[0], message), withIcon = boundsOfLightInk (images[2], message);
    ASSERT_FALSE (plain.isEmpty());
    // Comparing whole rectangles also requires the same size, so the text may move by one pixel
    // but not wrap or shrink differently.
    EXPECT_EQ (withIcon, plain.translated (1, 0));

    // The warning's "!" is a hole through the triangle: the background shows inside the triangle's outline.
    juce::Path triangle;
    // The tip is at the middle of a square of 25 pixels whose top left is (265, 32), and the base
    // runs along its bottom.
    triangle.addTriangle (265.0f + 12.5f, 32.0f, 290.0f, 57.0f, 265.0f, 57.0f);
    int holes = 0, filled = 0;
    // A pixel counts only if its centre and the points 1.5 pixels to the left and right of it are
    // inside the triangle, which leaves out the blended slanted edges. Only an exact match with
    // the background is a hole, so the soft rim of the mark counts as filled.
    for (int y = 32; y < 57; ++y)
        for (int x = 265; x < 290; ++x)
            if (triangle.contains ((float) x + 0.5f, (float) y + 0.5f) && triangle.contains ((float) x - 1.0f, (float) y + 0.5f)
                && triangle.contains ((float) x + 2.0f, (float) y + 0.5f))
                (images[1].getPixelAt (x, y) == menuGrey ? holes : filled)++;
    EXPECT_GT (filled, 100);
    EXPECT_GT (holes, 5);
}

TEST_F (WindowsTest, TitleBar)
{
    juce::DocumentWindow window ("Vandrel", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    auto titleBar = [&] (int w, int h, const juce::Image* icon)
    {
        return drawn (200, 24, [&] (juce::Graphics& g) { theme.drawDocumentWindowTitleBar (window, g, w, h, 0, 200, icon, false); });
    };

    // The image stays 200 by 24 while the bar passed to the theme has no width or no height;
    // nothing at all may be painted.
    EXPECT_EQ (maxAlpha (titleBar (0, 24, nullptr)), 0);
    EXPECT_EQ (maxAlpha (titleBar (200, 0, nullptr)), 0);

    const auto plain = titleBar (200, 24, nullptr);
    saveSnapshot (plain, "plain");
    EXPECT_TRUE (pixelNear (plain, 2, 2, menuGrey, 0));
    // The lower threshold of 0x60 still lies above the background's 0x39. White at half strength
    // over that gives about 0x9c, so faint text is found as well.
    EXPECT_FALSE (boundsOfLightInk (plain, plain.getBounds(), 0x60).isEmpty()); // white at 0.5 or 0.7

    // An icon without height counts as none.
    const juce::Image noHeight;
    // The pointer is not null here but the image behind it is, with a height of 0, so testing the
    // pointer alone would not be enough.
    const auto withEmptyIcon = titleBar (200, 24, &noHeight);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (withEmptyIcon.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << ", " << y;

    auto redIcon = juce::Image (juce::Image::ARGB, 10, 10, true);
    redIcon.clear (redIcon.getBounds(), juce::Colours::red);
    const auto withIcon = titleBar (200, 24, &redIcon);
    saveSnapshot (withIcon, "icon");
    // White text is high in green too and the background is low in red, so only pixels of the icon
    // pass both conditions.
    int red = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            red += withIcon.getPixelAt (x, y).getRed() > 0x80 && withIcon.getPixelAt (x, y).getGreen() < 0x60;
    EXPECT_GT (red, 20);
}

TEST_F (WindowsTest, LevelMeterLightsBlocksByLevel)
{
    // 76 wide: blocks of 10 pixels from x = 3; block i is centred at 8 + 10 i.
    const juce::Colour lit (0x80add8e6), unlit (0x99808080), red (0xffff0000);
    struct Case { float level; int lit; };
    // Half of seven blocks is 3.5 and lights four. 6/7 lights exactly six, the most without the
    // red block, and levels beyond either end act like 1 and 0.
    const Case cases[] = { { 1.0f, 7 }, { 0.5f, 4 }, { 0.0f, 0 }, { 6.0f / 7.0f, 6 }, { 2.0f, 7 }, { -1.0f, 0 } };
    for (const auto& c : cases)
    {
        const auto image = drawn (76, 20, [&] (juce::Graphics& g) { theme.drawLevelMeter (g, 76, 20, c.level); });
        saveSnapshot (image, juce::String (c.level));
        for (int i = 0; i < 7; ++i)
        {
            // Only the last block, i = 6, turns red, and it is lit only when all seven are.
            const auto expected = i >= c.lit ? unlit : (i == 6 ? red : lit);
            EXPECT_TRUE (pixelNear (image, 8 + 10 * i, 10, expected)) << "level " << c.level << " block " << i;
        }
        EXPECT_TRUE (pixelNear (image, 1, 10, juce::Colour (0x80474747), 8)) << c.level; // half of the 1 px outline
    }
}

TEST_F (WindowsTest, GradientComponentBands)
{
    struct Case { int height; int row; juce::uint32 colour; };
    // At height 100 the colour changes between rows 59 and 60, so both sides of the edge are
    // sampled. At height 50 the first colour reaches down to the last row.
    const Case cases[] = {
        { 100, 0, 0xff222222 }, { 100, 59, 0xff222222 }, { 100, 60, 0xff191b1b }, { 100, 99, 0xff191b1b },
        { 50, 0, 0xff222222 }, { 50, 49, 0xff222222 },
    };
    for (const auto& c : cases)
    {
        GradientComponent background;
        background.setSize (40, c.height);
        const auto image = snapshot (background, juce::String (c.height));
        // The first and last columns show that a band spans the full width.
        for (const auto x : { 0, 39 })
            EXPECT_TRUE (pixelNear (image, x, c.row, juce::Colour (c.colour), 0)) << c.height << " row " << c.row;
    }
}

TEST (ThemeLifetime, DestroyedWhileDefaultLeavesTheFrameworksOwnLook)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TextButton button ("Bypass");
    button.setSize (80, 24);

    // Held by pointer instead of by the fixture, which would reset the default look-and-feel
    // before its theme is destroyed. Here the theme has to go while it is still the default.
    auto theme = std::make_unique<NativeGUI::NativeTheme>();
    juce::LookAndFeel::setDefaultLookAndFeel (theme.get());
    // Lets the button be drawn by the theme once, so that the later repaint really has to change
    // over to another look.
    paintToImage (button);

    // Starts before the reset, so it hears assertions from the destructor as well as from the
    // repaint.
    StderrLog log;
    theme.reset();
    const auto image = paintToImage (button);
    EXPECT_FALSE (log.hasAssertion()) << log.finish();

    auto& current = juce::LookAndFeel::getDefaultLookAndFeel();
    // With its default gone, JUCE falls back to a look-and-feel of its own, so the reference is
    // valid but is not a NativeTheme.
    EXPECT_EQ (dynamic_cast<NativeGUI::NativeTheme*> (&current), nullptr);
    EXPECT_NE (current.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xffdc8931));
    EXPECT_FALSE (pixelNear (image, 40, 12, juce::Colour (0x16ffffff))); // not the theme's button
}

// A text field's caret shows and blinks on the editors' timer only while the field has the focus; an
// unfocused field (the search boxes of views not open) runs no timer at all.
TEST_F (WindowsTest, CaretBlinksOnlyWhileItsFieldHasTheFocus)
{
    // Counts the running timers whose type name contains "FocusedCaret", so 1 means that exactly
    // one field is blinking.
    const auto blinking = []
    {
        int n = 0;
        for (const auto& type : vandrel::EditorTimer::runningTimers())
            n += type.contains ("FocusedCaret") ? 1 : 0;
        return n;
    };
    TestWindow window (300, 100);
    juce::TextEditor first, second;
    first.setBounds (10, 10, 120, 24);
    second.setBounds (150, 10, 120, 24);
    window.addAndMakeVisible (first);
    window.addAndMakeVisible (second);
    first.setText ("abc");
    // Gives a timer started by adding the fields or setting the text time to appear before the
    // count is checked.
    pumpFor (50);
    EXPECT_EQ (blinking(), 0);

    window.click (first, { 20, 12 });
    ASSERT_TRUE (first.hasKeyboardFocus (false));
    EXPECT_EQ (blinking(), 1);
    // Visible, then hidden and shown again by the blink.
    const std::function<juce::Component* (juce::Component&)> findCaret = [&] (juce::Component& c) -> juce::Component*
    {
        if (dynamic_cast<juce::CaretComponent*> (&c) != nullptr)
            return &c;
        for (auto* child : c.getChildren())
            if (auto* found = findCaret (*child))
                return found;
        return nullptr;
    };
    // Stays in use after the focus has moved on, so the field must keep its caret component and
    // only hide it.
    auto* caret = findCaret (first);
    ASSERT_NE (caret, nullptr);
    EXPECT_TRUE (caret->isVisible());
    // Waiting for hidden and then for visible covers one full blink, with up to 2000 ms for either
    // half.
    EXPECT_TRUE (pumpUntil ([&] { return ! caret->isVisible(); }, 2000));
    EXPECT_TRUE (pumpUntil ([&] { return caret->isVisible(); }, 2000));

    window.click (second, { 20, 12 });
    ASSERT_TRUE (second.hasKeyboardFocus (false));
    // One and not two: the first field's timer stopped when the second one's started.
    EXPECT_EQ (blinking(), 1);
    // The caret was last seen visible, so losing the focus must hide it and not merely stop the
    // blinking.
    EXPECT_FALSE (caret->isVisible());

    // The window's focus-in from the X server can come late on a busy machine and hand the focus back to the
    // last focused field: give it away again until no field has it.
    for (int i = 0; i < 20 && (first.hasKeyboardFocus (false) || second.hasKeyboardFocus (false)); ++i)
    {
        // At most 20 rounds of 50 ms, so about a second in total before the test gives up.
        juce::Component::unfocusAllComponents();
        pumpFor (50);
    }
    // Stops here if a field still has the focus, since its timer would rightly be running and the
    // count below would mean nothing.
    ASSERT_FALSE (first.hasKeyboardFocus (false) || second.hasKeyboardFocus (false));
    EXPECT_EQ (blinking(), 0);
}
