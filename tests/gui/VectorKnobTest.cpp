/*
 * Checks a rotary knob and a linear slider in two ways: by the numbers their geometry() returns
 * for a given size, value and mode, and by the colours of pixels in a rendered snapshot. The
 * layout cases need no window, while the hover case puts both widgets in a test window and moves
 * the mouse between them. Widgets are reused within a test, so mode flags and values carry over
 * from one check to the next.
 */
#include "gui/widgets/VectorKnob.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test;
using BrastokGUI::Widgets::VectorKnob;
using BrastokGUI::Widgets::VectorSlider;

namespace
{
struct VectorKnobTest : ::testing::Test
{
    // Keeps JUCE's GUI side initialised for the whole test body: as a fixture member it outlives
    // the widgets created there.
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F (VectorKnobTest, MeasuresOfA104PixelKnob)
{
    VectorKnob knob;
    knob.setBounds (0, 0, 104, 104);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.0);

    auto geo = knob.geometry();
    EXPECT_EQ (geo.s, 1.0f);
    EXPECT_EQ (geo.m, 8.0f);
    EXPECT_EQ (geo.bodyWidth, 88.0f);
    EXPECT_EQ (geo.bodyHeight, 84.0f);
    // The centre follows from the margin and the body: 8 + 88 / 2 = 52 across, 8 + 84 / 2 = 50
    // down.
    EXPECT_EQ (juce::Point<float> (geo.cx, geo.cy), juce::Point<float> (52.0f, 50.0f));
    EXPECT_EQ (juce::Point<float> (geo.valueRadiusX, geo.valueRadiusY), juce::Point<float> (36.0f, 34.0f));
    EXPECT_EQ (geo.stroke, 3.0f);
    EXPECT_EQ (geo.pointerAngle, -127.0f);
    ASSERT_TRUE (geo.valueArc.has_value());
    // An arc that is present but has zero length, unlike the nullopt that arcMode 1 gives at its
    // centre value.
    EXPECT_TRUE (geo.valueArc->isEmpty()) << "arcMode 0 at the minimum";

    knob.setValue (1.0);
    EXPECT_EQ (knob.geometry().pointerAngle, 127.0f);

    knob.reverse = true;
    knob.setValue (0.0);
    EXPECT_EQ (knob.geometry().pointerAngle, 127.0f) << "reverse starts at the end";
    // Back to the normal direction, as the arc cases below count on it.
    knob.reverse = false;

    // arcMode 1 grows from the top to either side and draws nothing at the centre value.
    knob.arcMode = 1;
    struct Case { double value; std::optional<juce::Range<float>> arc; };
    // The pointer sweeps 254 degrees, so 0.25 lies at -127 + 0.25 * 254 = -63.5.
    for (const auto& c : { Case { 0.5, std::nullopt }, Case { 0.25, juce::Range<float> (-63.5f, 0.0f) },
                           Case { 0.75, juce::Range<float> (0.0f, 63.5f) } })
    {
        knob.setValue (c.value);
        EXPECT_EQ (knob.geometry().valueArc, c.arc) << c.value;
    }
    // Here the arc runs from the value to the end of the sweep.
    knob.arcMode = 2;
    knob.setValue (0.25);
    EXPECT_EQ (knob.geometry().valueArc, juce::Range<float> (-63.5f, 127.0f));
}

TEST_F (VectorKnobTest, DrawsTrackAndPointerAndBrightensOnHover)
{
    VectorKnob knob;
    knob.setBounds (0, 0, 104, 104);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.0);

    const juce::Colour track (0xFF585858);
    auto image = snapshot (knob, "minimum");
    EXPECT_TRUE (pixelNear (image, 8, 50, track)) << "the track at 9 o'clock";
    EXPECT_EQ (pixelAt (image, 52, 2).getAlpha(), 0) << "the gap at the top";
    EXPECT_TRUE (pixelNear (image, 52, 8, track)) << "the top marker dot";

    // The pointer dot at -127 degrees, 18 px from the centre.
    const auto angle = juce::degreesToRadians (-127.0f);
    // Angles run clockwise from the top and y grows downwards, hence sine for x and minus cosine
    // for y: about (38, 61).
    const juce::Point<int> pointer ((int) std::lround (52.0 + 18.0 * std::sin (angle)), (int) std::lround (50.0 - 18.0 * std::cos (angle)));
    EXPECT_TRUE (pixelNear (image, pointer.x, pointer.y, juce::Colour (0xFFA5A3A5).withMultipliedBrightness (0.7f).brighter (0.4f), 3));

    knob.isMouseOver = true;
    // The earlier image predates the flag, so the knob is drawn again.
    image = snapshot (knob, "hover");
    EXPECT_TRUE (pixelNear (image, 8, 50, track.withMultipliedBrightness (1.4f)));
}

TEST_F (VectorKnobTest, SliderTrackFillAndThumb)
{
    VectorSlider slider;
    slider.setBounds (0, 0, 100, 20);
    slider.setRange (0.0, 1.0);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);

    // The track is 70 px long from x = 15, so 0.25 ends at 15 + 17.5 = 32.5. The fill joins that
    // point to the middle, 50, or to the track's start with fromStart.
    struct Case { double value; bool fromStart; float fillLeft, fillRight; };
    const Case cases[] = {
        { 0.25, false, 32.5f, 50.0f },
        { 0.75, false, 50.0f, 67.5f },
        { 0.5, false, 50.0f, 50.0f },
        { 0.25, true, 15.0f, 32.5f },
    };
    for (const auto& c : cases)
    {
        slider.fillFromStart = c.fromStart;
        slider.setValue (c.value);
        const auto geo = slider.geometry();
        EXPECT_EQ (geo.track.getX(), 15.0f);
        EXPECT_EQ (geo.track.getRight(), 85.0f);
        EXPECT_EQ (geo.fill.getX(), c.fillLeft) << c.value << c.fromStart;
        EXPECT_EQ (geo.fill.getRight(), c.fillRight) << c.value << c.fromStart;
        EXPECT_EQ (geo.thumb.getCentre(), juce::Point<float> (15.0f + 70.0f * (float) c.value, 10.0f));
    }

    slider.fillFromStart = false;
    slider.setValue (0.25);
    const auto image = snapshot (slider, "quarter");
    const auto fill = juce::Colour (0xFF403F3F).withMultipliedBrightness (1.6f);
    // With the fill from 32.5 to 50, x = 45 is inside it and x = 70 shows the bare track.
    EXPECT_TRUE (pixelNear (image, 45, 10, fill));
    EXPECT_TRUE (pixelNear (image, 70, 10, juce::Colour (0xFF403F3F)));
}

TEST_F (VectorKnobTest, HoverFlagFollowsTheMouse)
{
    // Declared before the widgets, so they are destroyed while their parent still exists.
    TestWindow window (200, 200);
    VectorKnob knob;
    VectorSlider slider;
    knob.setBounds (10, 10, 60, 60);
    slider.setBounds (10, 100, 100, 20);
    window.addAndMakeVisible (knob);
    window.addAndMakeVisible (slider);

    window.hover (knob, { 30, 30 });
    EXPECT_TRUE (knob.isMouseOver);
    window.hover (slider, { 50, 10 });
    // Entering the slider must also clear the knob's flag, with no separate move away.
    EXPECT_FALSE (knob.isMouseOver);
    EXPECT_TRUE (slider.isMouseOver);
    window.moveAway();
    EXPECT_FALSE (slider.isMouseOver);
}
