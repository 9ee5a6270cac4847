/*
 * Checks the pictures of two level meters, the place and fill of the pop-up bubble, and an overlay
 * that hides when pressed. VUMeter picks a frame of a picture by its level, while VectorMeter
 * draws a bar from the level alone. The tests set public fields, paint off screen and compare
 * chosen pixels with colours worked out beforehand. Bubble placement is compared as whole
 * rectangles, since it depends on the knob's position and size, the offsets and the parent's
 * height.
 */
#include "gui/widgets/Meters.h"
#include "gui/widgets/Overlays.h"
#include "gui/widgets/PopupManager.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vandrel::test;
using BrastokGUI::Widgets::PopupManager;
using BrastokGUI::Widgets::VectorMeter;
using BrastokGUI::Widgets::VUMeter;

namespace
{
struct MetersTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
};

constexpr int nothing = -1;
} // namespace

TEST_F (MetersTest, VUMeterShowsTheFrameOfTheLevel)
{
    struct Case { int frames; bool wantsOffset; bool grid; float level; int frame; };
    // The level is multiplied by the frame count, less 1 with wantsOffset, and rounded half to
    // even: 0.95 x 11 = 10.45 gives frame 10. The level is not clamped: 2.0 x 60 = 120 and -0.5 x
    // 60 = -30 lie outside the picture and leave it empty. Grid frames run down the columns, so 59
    // = 9 x 6 + 5.
    const Case cases[] = {
        { 61, true, false, 1.0f, 60 },  // the last frame
        { 61, true, false, 0.5f, 30 },
        { 61, true, false, 0.0f, 0 },
        { 65, true, false, 1.0f / 128.0f, 0 }, // 0.5 of 64 rounds to even
        { 65, true, false, 3.0f / 128.0f, 2 }, // 1.5 too
        { 65, true, false, 5.0f / 128.0f, 2 }, // and 2.5
        { 11, false, false, 0.95f, 10 },
        { 11, false, false, 1.0f, nothing }, // frame 11 of 0..10: outside the picture
        { 61, true, false, 2.0f, nothing },
        { 61, true, false, -0.5f, nothing },
        { 61, true, false, std::numeric_limits<float>::quiet_NaN(), nothing },
        { 61, true, false, 1.0e30f, nothing },
        { 60, true, true, 1.0f, 59 },   // grid of six rows: column 9, row 5
        { 60, true, true, 7.0f / 59.0f, 7 },
        { 5, true, true, 1.0f, nothing }, // fewer than ten frames: no rows
        { 5, true, false, 0.5f, nothing }, // a strip needs 11 frames; drawn as a grid, nothing
    };

    for (const auto& c : cases)
    {
        const juce::String name = juce::String (c.frames) + (c.grid ? " grid " : " strip ") + juce::String (c.level);
        VUMeter meter;
        meter.setBounds (0, 0, 10, 10);
        meter.frameCount = c.frames;
        meter.wantsOffset = c.wantsOffset;
        meter.image = framesPicture (c.frames, c.grid);
        meter.level = c.level;

        const auto image = paintToImage (meter);
        if (c.frame == nothing)
            EXPECT_EQ (maxAlpha (image), 0) << name;
        else
            EXPECT_TRUE (pixelNear (image, 5, 5, frameColour (c.frame), 1)) << name;
    }

    EXPECT_EQ (framesPicture (60, true).getWidth(), 80) << "the grid case above is a wide picture";

    VUMeter noPicture;
    noPicture.setBounds (0, 0, 10, 10);
    noPicture.level = 0.5f;
    EXPECT_EQ (maxAlpha (paintToImage (noPicture)), 0);
    // Both start as true, so the check passes only if the call clears them.
    bool self = true, children = true;
    noPicture.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children) << "clicks fall through";
}

TEST_F (MetersTest, VUMeterFatReadsAStripPictureAsAGrid)
{
    VUMeter meter;
    meter.setBounds (0, 0, 10, 10);
    meter.frameCount = 20;
    meter.image = framesPicture (20, true); // 80 x 16: ten columns of two rows
    meter.fat = true;
    // With a span of 19 this is exactly frame 3, and 3 = 1 x 2 + 1 when counting down columns of
    // two rows.
    meter.level = 3.0f / 19.0f;
    EXPECT_EQ (meter.sourceFrame(), juce::Rectangle<int> (8, 8, 8, 8)); // frame 3: column 1, row 1
    EXPECT_TRUE (pixelNear (snapshot (meter, "fat"), 5, 5, frameColour (3), 1));
}

TEST_F (MetersTest, VectorMeterBarAndClipBand)
{
    // The layers are translucent, so the expected colours are stacked in drawing order: track,
    // then bar, then the red band over both.
    const juce::Colour track (0x3BFFFFFF), bar = track.overlaidWith (juce::Colour (0x87FFFFFF));
    const juce::Colour clip = bar.overlaidWith (juce::Colour (0x87FF0000));

    VectorMeter meter;
    meter.setBounds (0, 0, 10, 100);

    meter.level = 1.0f;
    auto image = snapshot (meter, "level-1");
    EXPECT_TRUE (pixelNear (image, 5, 2, clip));
    EXPECT_TRUE (pixelNear (image, 5, 6, bar)) << "the red band is 4 pixels high";
    EXPECT_TRUE (pixelNear (image, 5, 97, bar));

    // Rows 8 and 12 lie on either side of the bar's edge at about row 10, which leaves room for a
    // blended edge row.
    meter.level = 0.5f; // -6.02 dB: the bar starts 10 % down
    image = snapshot (meter, "level-half");
    EXPECT_TRUE (pixelNear (image, 5, 2, track));
    EXPECT_TRUE (pixelNear (image, 5, 8, track));
    EXPECT_TRUE (pixelNear (image, 5, 12, bar));
    EXPECT_TRUE (pixelNear (image, 5, 97, bar));

    // Zero has no finite decibel value; it must still give a bare track down to the bottom.
    meter.level = 0.0f;
    image = snapshot (meter, "level-0");
    EXPECT_TRUE (pixelNear (image, 5, 50, track));
    EXPECT_TRUE (pixelNear (image, 5, 97, track));
}

TEST_F (MetersTest, PopupBubbleSitsUnderTheKnob)
{
    juce::Component parent;
    parent.setBounds (0, 0, 300, 200);
    PopupManager popup;
    parent.addChildComponent (popup);

    // The bubble is 8 wider than the knob on both sides: x = 100 - 8 and width = 47 + 16. Its top
    // touches the knob's bottom edge, 50 + 40 = 90.
    popup.showBelow ({ 100, 50 }, 47, 40);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (92, 90, 63, 35));

    popup.showBelow ({ 100, 150 }, 47, 40); // would end at 225, past the parent's 200
    // Moved up until it ends 4 above the parent's bottom: 200 - 4 - 35 = 161. It then overlaps the
    // knob, which spans 150 to 190.
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (92, 161, 63, 35));

    // The horizontal offset moves right and the vertical one moves up, both truncated at the end:
    // 92 + 10.7 gives 102, and 90 - 5.5 gives 84.
    popup.horizontalOffset = 10.7f;
    popup.verticalOffset = 5.5f;
    popup.showBelow ({ 100, 50 }, 47, 40);
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (102, 84, 63, 35));

    PopupManager orphan; // without a parent nothing moves it up
    orphan.showBelow ({ 0, 1000 }, 20, 20);
    EXPECT_EQ (orphan.getBounds().getY(), 1020);
}

TEST_F (MetersTest, PopupBubbleFill)
{
    PopupManager popup;
    // At this width the arrow's tip is near x = 31, which is where the arrow is sampled.
    popup.setBounds (0, 0, 63, 35);

    auto image = snapshot (popup, "opacity-0");
    EXPECT_TRUE (pixelNear (image, 8, 25, juce::Colour (0xBE2C2C2C))) << "opacity 0 fills at 190/255";
    EXPECT_TRUE (pixelNear (image, 31, 6, juce::Colour (0xBE2C2C2C))) << "the arrow under the tip";
    EXPECT_EQ (pixelAt (image, 3, 3).getAlpha(), 0) << "beside the arrow";

    // A non-zero opacity replaces the default of 190/255, and the colour then supplies just its
    // red, green and blue.
    popup.opacity = 0.5f;
    popup.colour = juce::Colour (0x10FF0000); // its alpha is not used
    image = snapshot (popup, "opacity-half-red");
    EXPECT_TRUE (pixelNear (image, 8, 25, juce::Colour (0xFFFF0000).withAlpha (0.5f)));

    popup.text = "12.5 dB";
    image = snapshot (popup, "text");
    // The fill stays at half alpha, about 0x80, so values of 0xF0 and above come from the text.
    EXPECT_GE (maxAlpha (image, { 12, 12, 40, 20 }), 0xF0);
}

TEST_F (MetersTest, OverlayHidesOnAnyPress)
{
    TestWindow window (200, 100);
    OverlayComponent overlay;
    window.addAndMakeVisible (overlay);
    overlay.setBounds (window.getLocalBounds());

    for (auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        // The press in the previous round hid the overlay, so it has to be shown again.
        overlay.setVisible (true);
        window.press (overlay, { 50, 50 }, button);
        EXPECT_FALSE (overlay.isVisible());
        // The release goes to the window, because the overlay is hidden by then.
        window.release (window, { 70, 70 });
    }
}
