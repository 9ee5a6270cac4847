/*
 * Draws a knob and a horizontal slider with paths. Each paint first turns the present size and
 * value into a Geometry and then draws from it; no measures are kept between paints, so a changed
 * field shows at the next repaint. The knob's measuring and painting are free functions fed with
 * plain numbers and colours, and its members only supply bounds, value and hover state.
 */
#include "gui/widgets/VectorKnob.h"

#include <cmath>

namespace BrastokGUI::Widgets
{
namespace
{
const juce::Colour trackColour { 0xFF585858 };

float radians (float degrees) noexcept
{
    return juce::degreesToRadians (degrees);
}

// Butt ends stop the stroke exactly at the two angles, so the gap in the track keeps its full
// width.
void strokeArc (juce::Graphics& g, float cx, float cy, float rx, float ry, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, rx, ry, 0.0f, radians (from), radians (to), true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

// Example: 104 by 108 pixels give s = 1, a margin of 8, a body of 88 by 88 and the centre at 52,
// 52. The height loses 4 pixels more than the width, so the track is a circle only when h is w +
// 4.
VectorKnob::Geometry vectorKnobGeometry (int w, int h, float proportion, int arcMode)
{
    VectorKnob::Geometry geo;
    geo.s = (float) (w - 4) / 100.0f;
    const int margin = (int) (8.0f * geo.s);
    geo.m = (float) margin;
    geo.bodyWidth = (float) juce::jmax (w - 2 * margin, 0);
    geo.bodyHeight = (float) juce::jmax (juce::jmax (h, 4) - 2 * margin - 4, 0);
    geo.rx = geo.bodyWidth / 2.0f;
    geo.ry = geo.bodyHeight / 2.0f;
    geo.cx = geo.rx + geo.m;
    geo.cy = geo.ry + geo.m;
    geo.valueRadiusX = geo.rx - 8.0f * geo.s;
    geo.valueRadiusY = geo.ry - 8.0f * geo.s;
    geo.stroke = 3.0f * geo.s;

    geo.proportion = proportion;
    // Proportion 0 gives -127, 0.5 gives 0 (straight up) and 0.75 gives 63.5.
    const float a = geo.proportion * 254.0f - 127.0f;
    geo.pointerAngle = a;

    if (arcMode == 1)
    {
        // The smaller angle goes first, because Range raises an end that lies below its start. At
        // exactly 0.5 neither branch runs, and the empty optional tells the painter to skip the
        // arc.
        if (geo.proportion < 0.5f)
            geo.valueArc = juce::Range<float> (a, 0.0f);
        else if (geo.proportion > 0.5f)
            geo.valueArc = juce::Range<float> (0.0f, a);
    }
    else if (arcMode == 2)
        geo.valueArc = juce::Range<float> (a, 127.0f);
    else
        geo.valueArc = juce::Range<float> (-127.0f, a);

    return geo;
}

void paintVectorKnob (juce::Graphics& g, const VectorKnob::Geometry& geo, juce::Colour track, juce::Colour valueArc,
                      juce::Colour pointerColour, std::optional<juce::Colour> body)
{
    // Later shapes cover earlier ones, so the body must follow the arcs and the pointer must come
    // last.
    const float s = geo.s;

    // Track: two arcs with a gap of 20 degrees at the top.
    g.setColour (track);
    strokeArc (g, geo.cx, geo.cy, geo.rx, geo.ry, -127.0f, -10.0f, geo.stroke);
    strokeArc (g, geo.cx, geo.cy, geo.rx, geo.ry, 10.0f, 127.0f, geo.stroke);

    // Marker dots at the top and 10 degrees beyond each end of the track.
    juce::Path dot;
    dot.addEllipse (geo.cx - 4.0f * s, 8.0f * s - 4.0f * s, 8.0f * s, 8.0f * s);
    g.fillPath (dot);
    dot.applyTransform (juce::AffineTransform::rotation (radians (-137.0f), geo.cx, geo.cy));
    g.fillPath (dot);
    // The path keeps its first rotation, so 274 degrees more take the dot from -137 to +137.
    dot.applyTransform (juce::AffineTransform::rotation (radians (274.0f), geo.cx, geo.cy));
    g.fillPath (dot);

    if (geo.valueArc)
    {
        g.setColour (valueArc);
        strokeArc (g, geo.cx, geo.cy, geo.valueRadiusX, geo.valueRadiusY, geo.valueArc->getStart(),
                   geo.valueArc->getEnd(), geo.stroke);
    }

    g.setColour (body.value_or (track.withAlpha ((juce::uint8) 0xF0)));
    // With s = 1 and an 88 pixel body the radii are 44 for the track, 36 for the value arc and 30
    // here, which leaves a ring between them. The size is held at 0 or more for tiny knobs.
    g.fillEllipse (14.0f * s + geo.m, 14.0f * s + geo.m, juce::jmax (geo.bodyWidth - 28.0f * s, 0.0f),
                   juce::jmax (geo.bodyHeight - 28.0f * s, 0.0f));

    juce::Path pointer;
    // Built at 12 o'clock and then turned about the centre, so pointerAngle can be used as it is.
    pointer.addEllipse (geo.cx - 4.0f * s, 32.0f * s - 4.0f * s, 8.0f * s, 8.0f * s);
    pointer.applyTransform (juce::AffineTransform::rotation (radians (geo.pointerAngle), geo.cx, geo.cy));
    g.setColour (pointerColour);
    g.fillPath (pointer);
}

VectorKnob::Geometry VectorKnob::geometry()
{
    return vectorKnobGeometry (getWidth(), getHeight(), (float) valueToProportionOfLength (getValue()), arcMode);
}

void VectorKnob::paint (juce::Graphics& g)
{
    // No body colour is passed, so the body takes the track's colour and brightens with it on
    // hover; the value arc and pointer do not change.
    paintVectorKnob (g, geometry(), isMouseOver ? trackColour.withMultipliedBrightness (1.4f) : trackColour, valueArcColour,
                     juce::Colour (0xFFA5A3A5).withMultipliedBrightness (0.7f).brighter (0.4f));
}

void VectorKnob::mouseEnter (const juce::MouseEvent& e)
{
    Knob::mouseEnter (e);
    isMouseOver = true;
    repaint();
}

void VectorKnob::mouseExit (const juce::MouseEvent& e)
{
    Knob::mouseExit (e);
    isMouseOver = false;
    repaint();
}

//==============================================================================
VectorSlider::VectorSlider()
{
    setSliderStyle (juce::Slider::LinearHorizontal);
}

VectorSlider::Geometry VectorSlider::geometry()
{
    const float p = (float) valueToProportionOfLength (getValue());
    const int w = getWidth(), h = getHeight();
    // Leaves 15 pixels at each end, room for the thumb's radius of 7.5. Below a width of 30 the
    // length is 0 and the thumb stays in the middle.
    const int length = juce::jmax (w, 30) - 30;
    const int hw = w / 2, hh = h / 2;
    const int start = hw - length / 2;
    const float x = (float) start + (float) length * p;

    Geometry geo;
    geo.track = { (float) hw - 0.5f * (float) length, (float) hh - 3.0f, (float) length, 6.0f };

    // Example for a width of 230: the track runs from 15 to 215 with its centre at 115. At p =
    // 0.25 x is 65, so the fill covers 15 to 65 from the start, or 65 to 115 from the centre.
    if (fillFromStart)
        geo.fill = { juce::jmin (x, 15.0f), (float) hh - 3.0f, juce::jmax (x - 15.0f, 0.0f), 6.0f };
    else if (p > 0.5f)
        geo.fill = { juce::jmin (x, (float) hw), (float) hh - 3.0f, juce::jmax (x - (float) hw, 0.0f), 6.0f };
    else
        geo.fill = { x, (float) hh - 3.0f, juce::jmax ((float) hw - x, 0.0f), 6.0f };

    geo.thumb = { x - 7.5f, (float) hh - 7.5f, 15.0f, 15.0f };
    return geo;
}

void VectorSlider::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    const float k = isMouseOver ? 1.3f : 1.0f;
    const juce::Colour base (0xFF403F3F);

    g.setColour (base.withMultipliedBrightness (k));
    g.fillRoundedRectangle (geo.track, 2.0f);

    // The fill shares the track's base colour, so the factor 1.6 (2.08 on hover) sets it apart.
    g.setColour (base.withMultipliedBrightness (1.6f * k));
    g.fillRoundedRectangle (geo.fill, 2.0f);

    g.setColour (juce::Colour (0xFF585858).withMultipliedBrightness (k));
    g.fillEllipse (geo.thumb);
    g.setColour (juce::Colour (0xFF797779).withMultipliedBrightness (k));
    g.drawEllipse (geo.thumb, 1.0f);
}

void VectorSlider::mouseEnter (const juce::MouseEvent& e)
{
    Knob::mouseEnter (e);
    isMouseOver = true;
    repaint();
}

void VectorSlider::mouseExit (const juce::MouseEvent& e)
{
    Knob::mouseExit (e);
    isMouseOver = false;
    repaint();
}
} // namespace BrastokGUI::Widgets
