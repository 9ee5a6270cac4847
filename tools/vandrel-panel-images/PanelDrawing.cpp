/*
 * Paints single frames of control-panel pictures (knobs, switches, toggles, meters, icons and
 * backgrounds) from an ImagePlan, using vector drawing in JUCE. Control enters at drawFrame, which
 * turns the frame number into a proportion and sends amp, pedal and rack looks to the drawLook
 * functions, and whatever those do not take to the generic drawings. Colours and knob styles come
 * from hashes of names, so the same name yields the same picture on each run. Knob angles and the
 * scale marks painted on backgrounds share travelStart and travelEnd, which is what keeps
 * separately drawn pictures in step. Nothing is remembered between frames.
 */
#include "tools/vandrel-panel-images/PanelDrawing.h"
#include "tools/vandrel-panel-images/PanelLabels.h"

#include <cmath>
#include <iterator>

namespace vandrel::panelimages::drawing
{
namespace
{
using juce::MathConstants;
using labels::boldFont;
using labels::drawText;

// The running hash is a parameter so that several pieces can be chained: pass the result of one
// call as the start of the next. An empty buffer returns the start value unchanged. The bytes are
// taken as unsigned and the multiplication wraps at 64 bits, so the value does not depend on the
// signedness of char; altering the constants would recolour the pictures.
juce::uint64 hashBytes (const void* data, size_t size, juce::uint64 hash = 14695981039346656037ull) noexcept
{
    for (auto* p = static_cast<const unsigned char*> (data); size-- > 0; ++p)
        hash = (hash ^ *p) * 1099511628211ull; // FNV-1a, 64 bits
    return hash;
}
} // namespace

juce::uint64 hashText (const juce::String& text, juce::uint64 hash) noexcept
{
    // Counting the terminator keeps chained texts apart: "ab" then "c" hashes different bytes from
    // "a" then "bc", although the letters in a row are the same. An empty string still mixes in
    // one byte.
    return hashBytes (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, hash); // with the 0 byte as separator
}

// Derives a colour scheme from the name alone. Saturation and brightness are fixed and just the
// hues vary, so the step from the pale tone to the near-black one stays about the same whatever
// the name. The braces are positional: their order has to follow the fields of Palette.
Palette paletteFor (const juce::String& name)
{
    const auto hash = hashText (name);
    // The remainder gives hue steps of a tenth of a degree: a remainder of 900 becomes 0.25, a
    // quarter of the way round the colour wheel.
    const float hue = (float) (hash % 3600) / 3600.0f;
    // Taking the accent from higher bits lets it differ from the base hue; the same bits would
    // give both the same hue for every name.
    const float accentHue = (float) ((hash >> 24) % 3600) / 3600.0f;
    return { juce::Colour::fromHSV (hue, 0.30f, 0.32f, 1.0f), juce::Colour::fromHSV (hue, 0.18f, 0.90f, 1.0f),
             juce::Colour::fromHSV (hue, 0.40f, 0.13f, 1.0f), juce::Colour::fromHSV (accentHue, 0.70f, 0.95f, 1.0f) };
}

namespace
{
// A point at `radius` from `centre` in the direction `angle` (radians clockwise from 12 o'clock).
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    // JUCE measures this angle the same way as Path::addCentredArc does, so a pointer or tick
    // placed with polar meets the end of an arc drawn with the same angle.
    return centre.getPointOnCircumference (radius, angle);
}

//==============================================================================
// Frame drawings. Each draws one frame into (0, 0, w, h).

constexpr float travelStart = -0.75f * MathConstants<float>::pi;
// The travel covers 270 degrees, from about half past seven to half past four on a clock face,
// with the gap at the bottom. Proportion 0.5 gives angle 0, straight up.
constexpr float travelEnd = 0.75f * MathConstants<float>::pi;

// A rotary knob at proportion p, or a selector of `positions` detents when positions > 1.
void drawRotary (juce::Graphics& g, float w, float h, float p, const Palette& c, int positions = 0)
{
    const float d = juce::jmin (w, h) * 0.9f;
    const juce::Point<float> centre (w * 0.5f, h * 0.5f);
    const float thickness = juce::jmax (1.5f, d * 0.07f);
    // The radius of the stroke's centre line. Half the thickness is taken off so that the outer
    // edge ends at d / 2: in a 100 by 100 frame d is 90, the thickness 6.3 and the ring 41.85,
    // which puts the edge at 45 and leaves a margin of 5.
    const float ring = d * 0.5f - thickness * 0.5f;
    // The clamp keeps the pointer within the travel if p is out of range. A p of 0.25 gives -135 +
    // 67.5 = -67.5 degrees.
    const float angle = travelStart + juce::jlimit (0.0f, 1.0f, p) * (travelEnd - travelStart);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, ring, ring, 0.0f, travelStart, travelEnd, true);
    g.setColour (c.dark);
    g.strokePath (track, stroke);

    // A selector shows its detents as ticks instead of a filled arc. The test for more than one
    // position also protects the division by positions - 1 below.
    if (positions > 1)
    {
        g.setColour (c.light);
        for (int i = 0; i < positions; ++i)
        {
            // The first and last ticks fall on the two ends of the travel: five positions stand
            // 67.5 degrees apart. The caller passes p as k / (positions - 1), so the pointer lands
            // exactly on tick k.
            const float a = travelStart + (float) i / (float) (positions - 1) * (travelEnd - travelStart);
            g.drawLine ({ polar (centre, ring - thickness * 0.5f, a), polar (centre, ring + thickness * 0.5f, a) },
                        juce::jmax (1.0f, thickness * 0.35f));
        }
    }
    else if (angle > travelStart)
    {
        // Reached when p is above 0; at 0 the arc would have no length, so the bare track is left.
        // The arc ends at the pointer's angle and covers that part of the dark track.
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, ring, ring, 0.0f, travelStart, angle, true);
        g.setColour (c.accent);
        g.strokePath (value, stroke);
    }

    const float body = d * 0.36f;
    // The knob body goes from brighter at the top to darker at the bottom, which makes it look lit
    // from above. It is painted before the pointer, which would otherwise be hidden.
    g.setGradientFill (juce::ColourGradient (c.base.brighter (0.5f), centre.x, centre.y - body, c.base.darker (0.4f),
                                             centre.x, centre.y + body, false));
    g.fillEllipse (centre.x - body, centre.y - body, 2.0f * body, 2.0f * body);
    g.setColour (c.dark);
    g.drawEllipse (centre.x - body, centre.y - body, 2.0f * body, 2.0f * body, juce::jmax (1.0f, d * 0.02f));

    g.setColour (c.light);
    g.drawLine ({ polar (centre, body * 0.25f, angle), polar (centre, body * 0.9f, angle) }, juce::jmax (1.5f, d * 0.06f));
}

// A horizontal slider (thumb moving right) or, with `vertical`, a fader (cap moving up).
void drawLinear (juce::Graphics& g, float w, float h, float p, const Palette& c, bool vertical)
{
    p = juce::jlimit (0.0f, 1.0f, p);
    // Both orientations are computed as a horizontal slider in lengths along and across the
    // travel, so the drawing below exists once and the transform alone makes the difference.
    const float along = vertical ? h : w, across = vertical ? w : h;
    // The inset of 8 percent at both ends leaves room for the thumb. With a length of 100 the
    // travel runs from 8 to 92, and the 8 wide thumb covers 4 to 12 at p = 0.
    const float start = along * 0.08f, end = along * 0.92f, middle = across * 0.5f;
    const float position = start + p * (end - start);
    const float thickness = juce::jmax (2.0f, across * 0.14f);

    // Drawn along x, turned for the fader so that its travel runs from the bottom up.
    juce::Graphics::ScopedSaveState state (g);
    // A quarter turn anticlockwise followed by a shift of h maps (x, y) to (y, h - x). For a fader
    // 100 high the start at x = 8 lands at y = 92 and the end at x = 92 lands at y = 8, so a
    // larger p moves the cap up. The saved state removes the turn again on return.
    if (vertical)
        g.addTransform (juce::AffineTransform::rotation (-MathConstants<float>::halfPi).translated (0.0f, h));

    g.setColour (c.dark);
    g.fillRoundedRectangle (start, middle - thickness * 0.5f, end - start, thickness, thickness * 0.5f);
    g.setColour (c.accent);
    // The filled part stops under the middle of the thumb, whose later painting hides the rounded
    // end.
    g.fillRoundedRectangle (start, middle - thickness * 0.5f, position - start, thickness, thickness * 0.5f);

    const float thumbLength = juce::jmax (4.0f, along * 0.08f), thumbWidth = across * 0.7f;
    const juce::Rectangle<float> thumb (position - thumbLength * 0.5f, middle - thumbWidth * 0.5f, thumbLength, thumbWidth);
    g.setColour (c.light);
    g.fillRoundedRectangle (thumb, thumbLength * 0.25f);
    g.setColour (c.dark);
    g.drawRoundedRectangle (thumb, thumbLength * 0.25f, 1.0f);
}

// A bat-handle lever on a plate, at position k of n (0 at the top, or at the left when wider than high).
void drawLever (juce::Graphics& g, float w, float h, int k, int n, const Palette& c)
{
    const float shorter = juce::jmin (w, h);
    const juce::Rectangle<float> plate (w * 0.06f, h * 0.06f, w * 0.88f, h * 0.88f);
    g.setColour (c.dark);
    g.fillRoundedRectangle (plate, shorter * 0.12f);
    g.setColour (c.base);
    g.drawRoundedRectangle (plate, shorter * 0.12f, juce::jmax (1.0f, shorter * 0.03f));

    const juce::Point<float> centre (w * 0.5f, h * 0.5f);
    // Spreads the positions evenly over -1 to 1: with three of them k = 0, 1, 2 gives -1, 0, 1. A
    // single position gets 0, the centre, which avoids dividing by zero.
    const float t = n > 1 ? 2.0f * (float) k / (float) (n - 1) - 1.0f : 0.0f;
    // A square frame counts as upright. Because y grows downwards, t = -1 is the top: in a frame
    // 100 high the tip of position 0 lies at y = 18. Callers that want "on" to be up therefore
    // pass k = 0 for on.
    const auto tip = h >= w ? centre.translated (0.0f, t * h * 0.32f) : centre.translated (t * w * 0.32f, 0.0f);

    const float bushing = shorter * 0.18f;
    g.setColour (c.base.brighter (0.3f));
    g.fillEllipse (centre.x - bushing, centre.y - bushing, 2.0f * bushing, 2.0f * bushing);
    g.setColour (c.light);
    g.drawLine ({ centre, tip }, juce::jmax (2.0f, shorter * 0.12f));
    const float ball = shorter * 0.11f;
    g.setColour (c.accent);
    g.fillEllipse (tip.x - ball, tip.y - ball, 2.0f * ball, 2.0f * ball);
}

// A button body with a lamp, dark or lit.
void drawToggle (juce::Graphics& g, float w, float h, bool lit, const Palette& c)
{
    const float shorter = juce::jmin (w, h);
    const juce::Rectangle<float> body (w * 0.06f, h * 0.06f, w * 0.88f, h * 0.88f);
    g.setColour (c.base);
    g.fillRoundedRectangle (body, shorter * 0.15f);
    g.setColour (c.dark);
    g.drawRoundedRectangle (body, shorter * 0.15f, juce::jmax (1.0f, shorter * 0.04f));

    const auto centre = body.getCentre();
    const float lamp = shorter * 0.24f;
    if (lit)
    {
        // The glow is a radial gradient that reaches zero alpha at 1.9 lamp radii, so its circle
        // has no visible rim. For a shorter side of 100 that is 45.6, still inside the frame's
        // half of 50. It goes over the body but under the lamp.
        g.setGradientFill (juce::ColourGradient (c.accent.withAlpha (0.8f), centre.x, centre.y, c.accent.withAlpha (0.0f),
                                                 centre.x + lamp * 1.9f, centre.y, true));
        g.fillEllipse (centre.x - lamp * 1.9f, centre.y - lamp * 1.9f, lamp * 3.8f, lamp * 3.8f);
    }
    g.setColour (lit ? c.accent.brighter (0.4f) : c.dark.brighter (0.15f));
    g.fillEllipse (centre.x - lamp, centre.y - lamp, 2.0f * lamp, 2.0f * lamp);
    g.setColour (c.dark);
    g.drawEllipse (centre.x - lamp, centre.y - lamp, 2.0f * lamp, 2.0f * lamp, juce::jmax (1.0f, shorter * 0.03f));
}

// A level display: a lamp whose brightness is the level when about square, else a bar of segments
// along the long side.
void drawMeter (juce::Graphics& g, float w, float h, float level, const Palette& c)
{
    level = juce::jlimit (0.0f, 1.0f, level);
    const float shorter = juce::jmin (w, h);

    // Neither side may be more than twice the other for the lamp form; a 40 by 20 frame is still a
    // lamp, a 41 by 20 one becomes a bar.
    if (w <= 2.0f * h && h <= 2.0f * w)
    {
        const float r = shorter * 0.42f;
        const juce::Point<float> centre (w * 0.5f, h * 0.5f);
        // The level is the blend itself: 0 gives the dark colour, 1 the full accent.
        g.setColour (c.dark.interpolatedWith (c.accent, level));
        g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
        g.setColour (c.dark);
        g.drawEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, juce::jmax (1.0f, shorter * 0.05f));
        return;
    }

    const bool vertical = h > w;
    constexpr int segments = 12;
    // Rounds to the nearest whole segment: a level of 0.5 lights 6 of 12, and one of 0.04 (0.48
    // segments) lights none.
    const int lit = juce::roundToInt (level * (float) segments);
    const float along = vertical ? h : w, across = vertical ? w : h;
    const float step = along / (float) segments, gap = juce::jmax (1.0f, step * 0.15f);

    g.setColour (c.dark);
    g.fillRect (0.0f, 0.0f, w, h);
    for (int i = 0; i < segments; ++i)
    {
        const float share = (float) i / (float) segments;
        // The colour follows the segment's place, not the level. With 12 segments the limits give
        // eight green (0 to 7), three yellow (8 to 10) and one red (11).
        const juce::Colour on = share < 0.65f ? juce::Colour (0xFF3FD15A) : share < 0.85f ? juce::Colour (0xFFF2C12E) : juce::Colour (0xFFE5483B);
        g.setColour (i < lit ? on : c.base);
        // Half a gap on either side of a segment centres it in its step. The upright bar measures
        // this from the bottom edge: at h = 120 the step is 10 and the gap 1.5, so segment 0
        // covers y = 110.75 to 119.25.
        const float from = (float) i * step + gap * 0.5f;
        if (vertical)
            g.fillRect (across * 0.15f, h - from - (step - gap), across * 0.7f, step - gap);
        else
            g.fillRect (from, across * 0.15f, step - gap, across * 0.7f);
    }
}

// A rack's moving-coil meter: a cream face with its arc and a needle at the level.
void drawNeedleMeter (juce::Graphics& g, float w, float h, float level)
{
    const auto face = juce::Rectangle<float> (w, h).reduced (juce::jmin (w, h) * 0.04f);
    g.setColour (juce::Colour (0xFFEFE6C8));
    g.fillRoundedRectangle (face, face.getHeight() * 0.05f);
    // The pivot lies below the cream face, so that the needle and arc form a shallow fan instead
    // of a full dial.
    const juce::Point<float> pivot (w * 0.5f, face.getBottom() + h * 0.15f);
    // The smaller of the width and height limits wins, so the arc fits faces of different shapes.
    // The longest marks reach 1.12 radii; with the factor 0.86 that is about 0.96 of the height
    // from pivot to the top of the face, so they stay inside it.
    const float radius = juce::jmin (face.getWidth() * 0.48f, (pivot.y - face.getY()) * 0.86f);
    constexpr float sweep = 0.26f * MathConstants<float>::pi;
    juce::Path arc;
    arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, -sweep, sweep, true);
    g.setColour (juce::Colour (0xFF2A2622));
    g.strokePath (arc, juce::PathStrokeType (juce::jmax (1.5f, h * 0.015f)));
    juce::Path red;
    // The red zone starts at 0.45 of the right half of the sweep. As level 0.5 is the middle, the
    // needle enters the red at level (1 + 0.45) / 2 = 0.725.
    red.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, sweep * 0.45f, sweep, true);
    g.setColour (juce::Colour (0xFFC0392B));
    g.strokePath (red, juce::PathStrokeType (juce::jmax (3.0f, h * 0.04f)));
    g.setColour (juce::Colour (0xFF2A2622));
    for (int i = 0; i <= 10; ++i)
    {
        const float a = -sweep + (float) i / 10.0f * 2.0f * sweep;
        g.drawLine ({ polar (pivot, radius, a), polar (pivot, radius * (i % 5 == 0 ? 1.12f : 1.07f), a) }, juce::jmax (1.0f, h * 0.012f));
    }
    // Level 0 points to the far left, 0.5 straight up and 1 to the far right, on the same scale as
    // the eleven marks: level 0.3 falls on mark 3.
    const float a = -sweep + juce::jlimit (0.0f, 1.0f, level) * 2.0f * sweep;
    g.setColour (juce::Colour (0xFF141414));
    g.drawLine ({ polar (pivot, radius * 0.25f, a), polar (pivot, radius * 1.1f, a) }, juce::jmax (1.5f, h * 0.012f));
}

void drawHotSpotFrame (juce::Graphics& g, const ImagePlan& plan, int lit, const Palette& c)
{
    // Paints translucent shapes over the plan's areas and leaves the rest of the frame untouched.
    // Area number lit is highlighted; an index that matches no area leaves them all dim.
    for (int i = 0; i < plan.areas.size(); ++i)
    {
        const auto area = plan.areas.getReference (i).toFloat();
        const float corner = juce::jmin (area.getWidth(), area.getHeight()) * 0.2f;
        g.setColour (i == lit ? c.accent.withAlpha (0.85f) : c.dark.withAlpha (0.45f));
        g.fillRoundedRectangle (area, corner);
        g.setColour (i == lit ? c.light : c.light.withAlpha (0.45f));
        // The rectangle is drawn in by half the stroke width, so the 1.5 thick outline stays
        // within its area and does not spill on a neighbour.
        g.drawRoundedRectangle (area.reduced (0.75f), corner, 1.5f);
    }
}

void drawBackground (juce::Graphics& g, const ImagePlan& plan, const Palette& c)
{
    const float w = (float) plan.frameWidth, h = (float) plan.frameHeight, shorter = juce::jmin (w, h);

    g.setGradientFill (juce::ColourGradient (c.base, 0.0f, 0.0f, c.dark, 0.0f, h, false));
    g.fillAll();

    const float border = juce::jmax (2.0f, shorter * 0.01f);
    g.setColour (c.light.withAlpha (0.55f));
    g.drawRoundedRectangle (juce::Rectangle<float> (w, h).reduced (border * 2.0f), border * 3.0f, border);
    g.setColour (c.dark.darker (0.5f));
    g.drawRoundedRectangle (juce::Rectangle<float> (w, h).reduced (border * 4.0f), border * 2.0f, border * 0.5f);

    g.setColour (c.light);
    // An empty title area means that the picture has no title; the font height comes from the
    // area, so there is nothing to set it from.
    if (! plan.title.area.isEmpty())
    {
        g.setFont (boldFont ((float) plan.title.area.getHeight() * 0.78f));
        g.drawText (plan.title.text, plan.title.area.toFloat(), juce::Justification::centred, false);
    }

    for (const auto& label : plan.labels)
        drawText (g, label, c.light, false);
}

// A browser icon: a plate in the name's colours with the first letters of its name.
void drawIcon (juce::Graphics& g, const ImagePlan& plan, const Palette& c)
{
    const auto area = juce::Rectangle<float> ((float) plan.frameWidth, (float) plan.frameHeight).reduced (2.0f);
    g.setGradientFill (juce::ColourGradient (c.light.darker (0.4f), area.getTopLeft(), c.dark, area.getBottomRight(), false));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (c.accent);
    g.drawRoundedRectangle (area, 6.0f, 2.0f);

    // Reduces the file name to the letters worth showing: "icon Black Amp.png" loses its extension
    // and spaces, then the prefix, and ends up as "BLA". A name without a dot is kept whole here.
    // The prefix and suffix tests are case-sensitive.
    auto title = plan.name.upToLastOccurrenceOf (".", false, false).removeCharacters (" ");
    if (title.startsWith ("icon"))
        title = title.substring (4);
    // The length test keeps a title that is nothing but "icon" after the prefix has gone, so
    // "iconicon.png" still shows "ICO" rather than an empty plate.
    if (title.endsWith ("icon") && title.length() > 4)
        title = title.dropLastCharacters (4);
    g.setColour (c.light);
    g.setFont (boldFont (plan.frameHeight * 0.36f));
    g.drawFittedText (title.substring (0, 3).toUpperCase(), area.toNearestInt(), juce::Justification::centred, 1);
}


//==============================================================================
// The looks of the amps, pedals and racks.

// The amps' faceplate: one colour per family folder (cream, silver, gold, black), so a family reads as one.
juce::Colour faceplateOf (const juce::String& family)
{
    // The index is the hash modulo the table size, so adding or removing an entry can give
    // existing families another plate, and two families may share one.
    static const juce::uint32 plates[] = { 0xFFE6DCC0, 0xFFB9BDC2, 0xFFC9A84E, 0xFF26262A, 0xFF8E2A22 };
    return juce::Colour (plates[hashText (family) % std::size (plates)]);
}

// A pedal's enclosure: a strong colour of the model's own.
juce::Colour enclosureOf (const juce::String& name)
{
    // Separate shifts of one hash set hue, saturation and brightness. The floors of 0.55 keep the
    // enclosure from turning grey or black: saturation runs from 0.55 to 0.84 and brightness from
    // 0.55 to 0.89.
    const auto hash = hashText (name);
    return juce::Colour::fromHSV ((float) (hash % 360) / 360.0f, 0.55f + (float) ((hash >> 12) % 30) / 100.0f,
                                  0.55f + (float) ((hash >> 20) % 35) / 100.0f, 1.0f);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float r, float turn)
{
    g.setColour (juce::Colour (0xFF9A9CA0));
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xFF404246));
    g.drawEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, juce::jmax (1.0f, r * 0.15f));
    // The slot joins two opposite points of the head, half a turn apart, so turn sets its slant.
    g.drawLine ({ polar (centre, r * 0.75f, turn), polar (centre, r * 0.75f, turn + MathConstants<float>::pi) },
                juce::jmax (1.0f, r * 0.3f));
}

// Eleven marks around a knob, 0 to 10, the long ones at 0, 5 and 10: painted on the faceplate.
void drawScale (juce::Graphics& g, juce::Rectangle<int> knob, juce::Colour colour)
{
    // The marks lie between 0.80 and 0.97 of the knob area's half size. The amp knobs in
    // drawLookKnob stay within about 0.77 of theirs, so a knob picture of the same size laid over
    // the area leaves the scale visible. Widening those knobs would cover the marks.
    const auto centre = knob.toFloat().getCentre();
    const float r = (float) juce::jmin (knob.getWidth(), knob.getHeight()) * 0.5f;
    g.setColour (colour);
    for (int i = 0; i <= 10; ++i)
    {
        // Uses the same travel as the knob frames, so mark 5 is straight up and the pointer at p =
        // 0.3 meets mark 3.
        const float a = travelStart + (float) i / 10.0f * (travelEnd - travelStart);
        const float inner = i % 5 == 0 ? r * 0.80f : r * 0.86f;
        g.drawLine ({ polar (centre, inner, a), polar (centre, r * 0.97f, a) }, juce::jmax (1.0f, r * (i % 5 == 0 ? 0.06f : 0.04f)));
    }
}

// A knob of the look at angle `angle`: a chicken-head or skirted amp knob (inside the scale marks), a
// pedal's knurled black knob, or a rack's silver cap.
void drawLookKnob (juce::Graphics& g, float w, float h, float angle, const ImagePlan& plan)
{
    const juce::Point<float> centre (w * 0.5f, h * 0.5f);
    const float half = juce::jmin (w, h) * 0.5f;
    // Fills a circle about the knob's centre, and leaves its colour set in g. That is why a colour
    // is set again after a disc and before the next line is drawn.
    const auto disc = [&g, centre] (float r, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    };

    if (plan.look == Look::amp)
    {
        const float r = half * 0.74f;
        // The style hangs on the picture's name and not on the angle, so the frames of one knob
        // agree on it.
        if (hashText (plan.name) % 2 == 0) // skirted: a black skirt with a pointer line, a metal cap
        {
            disc (r, juce::Colour (0xFF111111));
            disc (r * 0.62f, juce::Colour (0xFFC8C4BA));
            disc (r * 0.50f, juce::Colour (0xFFDAD6CC));
            g.setColour (juce::Colour (0xFFF4F1E8));
            g.drawLine ({ polar (centre, r * 0.64f, angle), polar (centre, r * 0.98f, angle) }, juce::jmax (1.5f, r * 0.12f));
            g.setColour (juce::Colour (0xFF222222));
            g.drawLine ({ polar (centre, r * 0.10f, angle), polar (centre, r * 0.48f, angle) }, juce::jmax (1.0f, r * 0.06f));
        }
        else // chicken-head: a round hub and a tapered pointer with a white line
        {
            disc (r * 0.58f, juce::Colour (0xFF161616));
            // The outline is built around the origin, pointing up, and placed by the transform
            // below. The order matters there: turning first and moving second spins the pointer
            // about its hub, while the reverse would swing it around the corner of the frame.
            juce::Path pointer;
            pointer.startNewSubPath (-r * 0.36f, 0.0f);
            pointer.lineTo (-r * 0.12f, -r * 0.98f);
            pointer.quadraticTo (0.0f, -r * 1.04f, r * 0.12f, -r * 0.98f);
            pointer.lineTo (r * 0.36f, 0.0f);
            pointer.quadraticTo (0.0f, r * 0.62f, -r * 0.36f, 0.0f);
            pointer.closeSubPath();
            const auto place = juce::AffineTransform::rotation (angle).translated (centre);
            g.setColour (juce::Colour (0xFF161616));
            g.fillPath (pointer, place);
            g.setColour (juce::Colour (0xFF3A3A3A));
            g.strokePath (pointer, juce::PathStrokeType (juce::jmax (1.0f, r * 0.04f)), place);
            g.setColour (juce::Colour (0xFFF4F1E8));
            g.drawLine ({ polar (centre, r * 0.15f, angle), polar (centre, r * 0.90f, angle) }, juce::jmax (1.5f, r * 0.08f));
        }
        return;
    }

    if (plan.look == Look::pedal)
    {
        const float r = half * 0.88f;
        disc (r, juce::Colour (0xFF141414));
        g.setColour (juce::Colour (0xFF3C3C3C)); // the knurl turns with the knob
        for (int i = 0; i < 18; ++i)
        {
            // Starting the ridges at the pointer's angle makes them travel from frame to frame.
            // They are 20 degrees apart, and the first lies under the wider white pointer line.
            const float a = angle + (float) i * MathConstants<float>::twoPi / 18.0f;
            g.drawLine ({ polar (centre, r * 0.80f, a), polar (centre, r * 0.97f, a) }, juce::jmax (1.0f, r * 0.06f));
        }
        disc (r * 0.70f, juce::Colour (0xFF222222));
        g.setColour (juce::Colour (0xFFF0F0F0));
        g.drawLine ({ polar (centre, r * 0.25f, angle), polar (centre, r * 0.95f, angle) }, juce::jmax (1.5f, r * 0.10f));
        return;
    }

    // Whatever is neither amp nor pedal ends here. The discs go from large to small because the
    // later ones cover the middle of the earlier ones.
    const float r = half * 0.84f; // rack
    disc (r, juce::Colour (0xFF121314));
    disc (r * 0.78f, juce::Colour (0xFFB8BCC2));
    disc (r * 0.62f, juce::Colour (0xFFCDD1D6));
    g.setColour (juce::Colour (0xFF1A1A1A));
    g.drawLine ({ polar (centre, r * 0.20f, angle), polar (centre, r * 0.76f, angle) }, juce::jmax (1.5f, r * 0.09f));
}

// A faceted jewel lamp in a chrome bezel, dark or glowing.
void drawJewel (juce::Graphics& g, juce::Rectangle<float> area, bool lit, const Palette& c)
{
    const auto centre = area.getCentre();
    const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.40f;
    // Real jewels come in few colours, so the accent's hue merely chooses between two: an accent
    // hue above 0.5 gives red (0.0), others an orange (0.08).
    const auto jewel = c.accent.withHue (0.0f + (c.accent.getHue() > 0.5f ? 0.0f : 0.08f)).withSaturation (0.85f);
    if (lit)
    {
        // The glow's radius is 0.40 * 1.25 = 0.5 of the shorter side, so it fades out exactly at
        // the edge of the area.
        g.setGradientFill (juce::ColourGradient (jewel.withAlpha (0.7f), centre.x, centre.y, jewel.withAlpha (0.0f),
                                                 centre.x + r * 1.25f, centre.y, true));
        g.fillEllipse (centre.x - r * 1.25f, centre.y - r * 1.25f, r * 2.5f, r * 2.5f);
    }
    g.setColour (juce::Colour (0xFFB0B3B8));
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xFF505357));
    g.drawEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, juce::jmax (1.0f, r * 0.08f));
    const float j = r * 0.72f;
    g.setColour (lit ? jewel.brighter (0.3f) : jewel.darker (1.6f));
    g.fillEllipse (centre.x - j, centre.y - j, 2.0f * j, 2.0f * j);
    g.setColour (lit ? juce::Colours::white.withAlpha (0.55f) : juce::Colours::white.withAlpha (0.18f));
    for (int i = 0; i < 6; ++i) // facets
    {
        const float a = (float) i * MathConstants<float>::pi / 3.0f;
        g.drawLine ({ polar (centre, j * 0.35f, a), polar (centre, j * 0.95f, a) }, juce::jmax (1.0f, j * 0.06f));
    }
    // The highlight reuses the translucent white of the facets, and so is brighter on a lit jewel.
    g.fillEllipse (centre.x - j * 0.35f, centre.y - j * 0.55f, j * 0.4f, j * 0.3f);
}

// A pedal's foot switch: the LED above a chrome stomp button.
void drawFootswitch (juce::Graphics& g, juce::Rectangle<float> area, bool lit)
{
    // Sizes follow this unit, so the switch keeps its proportions in tall or wide areas. An area
    // of 100 by 200 gives min (100, 150, 180) = 100 and an LED radius of 8.
    const float unit = juce::jmin (area.getWidth(), area.getHeight() * 0.75f, 180.0f); // a stomp button is a thumb wide
    const float led = unit * 0.08f;
    const juce::Point<float> ledCentre (area.getCentreX(), area.getY() + led * 1.6f);
    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xB0FF3020), ledCentre.x, ledCentre.y, juce::Colour (0x00FF3020),
                                                 ledCentre.x + led * 2.4f, ledCentre.y, true));
        g.fillEllipse (ledCentre.x - led * 2.4f, ledCentre.y - led * 2.4f, led * 4.8f, led * 4.8f);
    }
    g.setColour (lit ? juce::Colour (0xFFFF4A38) : juce::Colour (0xFF4A0E0A));
    g.fillEllipse (ledCentre.x - led, ledCentre.y - led, 2.0f * led, 2.0f * led);
    g.setColour (juce::Colour (0xFF202020));
    g.drawEllipse (ledCentre.x - led, ledCentre.y - led, 2.0f * led, 2.0f * led, juce::jmax (1.0f, led * 0.2f));

    const float room = area.getBottom() - (ledCentre.y + led * 2.0f);
    // The button takes the smaller of its natural size and what fits below the LED, so a low area
    // shrinks it instead of letting it cover the light. In the 100 by 200 area the room is 171.2,
    // so the radius stays at 36.
    const float r = juce::jmin (unit * 0.36f, room * 0.48f);
    const juce::Point<float> centre (area.getCentreX(), area.getBottom() - room * 0.5f);
    juce::Path nut; // the hexagonal nut under the button
    nut.addPolygon (centre, 6, r * 1.12f, 0.0f);
    g.setColour (juce::Colour (0xFF8C9096));
    g.fillPath (nut);
    g.setColour (juce::Colour (0xFF45484C));
    g.strokePath (nut, juce::PathStrokeType (juce::jmax (1.0f, r * 0.05f)));
    const float b = r * (lit ? 0.74f : 0.78f); // pressed in a little when on
    g.setColour (juce::Colour (0xFFD7DADE));
    g.fillEllipse (centre.x - b, centre.y - b, 2.0f * b, 2.0f * b);
    g.setColour (juce::Colour (0xFF6A6D72));
    g.drawEllipse (centre.x - b, centre.y - b, 2.0f * b, 2.0f * b, juce::jmax (1.0f, b * 0.08f));
    g.setColour (juce::Colour (0xFFF4F6F8));
    g.fillEllipse (centre.x - b * 0.45f, centre.y - b * 0.55f, b * 0.6f, b * 0.4f);
}

// A rack's push button with its LED.
void drawPushButton (juce::Graphics& g, juce::Rectangle<float> area, bool lit, const Palette& c)
{
    const auto body = area.reduced (area.getWidth() * 0.1f, area.getHeight() * 0.1f);
    const float corner = juce::jmin (body.getWidth(), body.getHeight()) * 0.12f;
    g.setColour (juce::Colour (0xFF1A1B1D));
    g.fillRoundedRectangle (body, corner);
    g.setColour (juce::Colour (0xFF5A5D62));
    g.drawRoundedRectangle (body, corner, juce::jmax (1.0f, corner * 0.3f));
    const float led = juce::jmin (body.getWidth(), body.getHeight()) * 0.2f;
    const auto centre = body.getCentre();
    // Off keeps the accent's hue at low brightness, so the unlit LED still shows which colour it
    // will have.
    g.setColour (lit ? c.accent.withSaturation (0.9f).withBrightness (1.0f) : c.accent.withBrightness (0.22f));
    g.fillEllipse (centre.x - led, centre.y - led, 2.0f * led, 2.0f * led);
}

// The chrome bat lever of the switches and toggles on amps and pedals.
const Palette chromeLever { juce::Colour (0xFF6E7278), juce::Colour (0xFFE8EAEE), juce::Colour (0xFF1A1A1C), juce::Colour (0xFFD9DCE0) };

// An amp's power switch: the pilot lamp, a jewel that glows while the amp is on, centred above a bat
// toggle that is up when on, on every face whatever its shape (the lever keeps an upright plate).
void drawAmpPower (juce::Graphics& g, juce::Rectangle<float> face, bool lit, const Palette& c)
{
    // removeFromTop cuts the lamp's share off this copy, which leaves the lower 58 percent for the
    // lever.
    auto lever = face;
    const auto lamp = lever.removeFromTop (face.getHeight() * 0.42f);
    // Limiting the width to 0.8 of the height keeps the plate taller than wide, which is the test
    // by which drawLever moves its tip up and down. A face of 200 by 100 leaves 58 in height and a
    // plate 46.4 wide.
    lever = lever.withSizeKeepingCentre (juce::jmin (lever.getWidth(), lever.getHeight() * 0.8f), lever.getHeight());
    drawJewel (g, lamp, lit, c);
    juce::Graphics::ScopedSaveState state (g);
    // drawLever paints from (0, 0), so the origin is moved to the plate's corner; the saved state
    // puts it back afterwards.
    g.addTransform (juce::AffineTransform::translation (lever.getX(), lever.getY()));
    drawLever (g, lever.getWidth(), lever.getHeight(), lit ? 0 : 1, 2, chromeLever);
}

// One frame of a knob, switch or toggle in the look of its first use.
void drawLookFrame (juce::Graphics& g, const ImagePlan& plan, int k, float p, const Palette& c)
{
    const float w = (float) plan.frameWidth, h = (float) plan.frameHeight;
    const auto angleAt = [] (float share) { return travelStart + juce::jlimit (0.0f, 1.0f, share) * (travelEnd - travelStart); };

    if (plan.kind == Kind::knob)
        return drawLookKnob (g, w, h, angleAt (p), plan);
    if (plan.kind == Kind::switch3)
    {
        // Up to three positions are shown as a lever, more as a turning selector knob. The
        // division below therefore has at least 3 as its divisor.
        if (plan.frames <= 3)
            return drawLever (g, w, h, k, plan.frames, chromeLever);
        return drawLookKnob (g, w, h, angleAt ((float) k / (float) (plan.frames - 1)), plan);
    }

    // Just frame 1 counts as on; other frame numbers draw the off state.
    const bool lit = k == 1; // a toggle
    // Without a face of its own the toggle uses the whole frame.
    const auto face = (plan.face.isEmpty() ? juce::Rectangle<int> (plan.frameWidth, plan.frameHeight) : plan.face).toFloat();
    // The control's id decides, in either letter case: one that contains "power" or "bypass"
    // becomes the lamp and lever on an amp or the foot switch on a pedal. Racks get the push
    // button for both sorts of toggle.
    const bool power = plan.id.containsIgnoreCase ("power") || plan.id.containsIgnoreCase ("bypass");
    if (plan.look == Look::amp && power)
        drawAmpPower (g, face, lit, c);
    else if (plan.look == Look::pedal && power)
        drawFootswitch (g, face, lit);
    else if (plan.look == Look::rack)
        drawPushButton (g, face, lit, c);
    else // a small bat toggle, up when on
        drawLever (g, face.getWidth(), face.getHeight(), lit ? 0 : 1, 2,
                   chromeLever);
}

// The cloth of an amp family's grille: a colour per family folder, woven in two diagonals.
juce::Colour grilleClothOf (const juce::String& family)
{
    static const juce::uint32 cloths[] = { 0xFF4A2320, 0xFFA8946C, 0xFF2C2C2E, 0xFF5E5A54, 0xFF3A3326 };
    // The shift makes the cloth's choice differ from the faceplate's. Both tables have five
    // entries, so without it a given plate would come with the same cloth in every family.
    return juce::Colour (cloths[(hashText (family) >> 8) % std::size (cloths)]);
}

void drawGrilleCloth (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour cloth)
{
    juce::Graphics::ScopedSaveState state (g);
    // The threads start and end beyond the area's sides, so the clip is what gives the cloth its
    // straight edges. It ends with the saved state.
    g.reduceClipRegion (area.toNearestInt());
    g.setGradientFill (juce::ColourGradient (cloth.brighter (0.15f), area.getTopLeft(), cloth.darker (0.35f), area.getBottomLeft(), false));
    g.fillRect (area);
    constexpr float step = 5.0f;
    // A thread leans sideways by the area's height, so the start points have to run on that far
    // past the right side; stopping at the width would leave a bare corner. An area of 100 by 50
    // takes 30 threads in either direction.
    const float span = area.getWidth() + area.getHeight();
    for (int direction = 0; direction < 2; ++direction)
    {
        g.setColour (direction == 0 ? cloth.brighter (0.6f).withAlpha (0.22f) : juce::Colours::black.withAlpha (0.25f));
        // The threads of one direction in one fill: they lie pixels apart, so each pixel comes out as its own
        // line would draw it, with one edge table for the cloth instead of one per thread.
        juce::Path threads;
        for (float d = 0.0f; d < span; d += step)
        {
            const float x = area.getX() + d;
            if (direction == 0)
                threads.addLineSegment ({ x, area.getY(), x - area.getHeight(), area.getBottom() }, 1.2f);
            else
                threads.addLineSegment ({ x - area.getHeight(), area.getY(), x, area.getBottom() }, 1.2f);
        }
        g.fillPath (threads);
    }
}

// An amp's cabinet in the rows the amp view shows: tolex, piping around the face, the grille cloth and
// the control panel in the family's faceplate colour with a screw at each end.
void drawAmpCabinet (juce::Graphics& g, const ImagePlan& plan, juce::Colour plate, const Palette& c)
{
    const auto all = juce::Rectangle<float> ((float) plan.frameWidth, (float) plan.frameHeight);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF24221F), 0.0f, 0.0f, juce::Colour (0xFF121110), 0.0f, all.getHeight(), false));
    g.fillAll(); // tolex
    g.setColour (juce::Colours::white.withAlpha (0.025f));
    for (float y = 1.0f; y < all.getHeight(); y += 3.0f) // its grain
        g.drawHorizontalLine ((int) y, 0.0f, all.getWidth());

    // The part of the picture that the view shows, or the whole picture if the plan names none.
    // The thickness of the piping follows its height: 500 gives 3, with 2 as the least.
    const auto face = (plan.shown.isEmpty() ? all.toNearestInt() : plan.shown).toFloat();
    const float piping = juce::jmax (2.0f, face.getHeight() * 0.006f);
    const auto pipingColour = c.accent.withSaturation (0.45f).withBrightness (0.78f);

    if (! plan.grille.isEmpty())
    {
        const auto grille = plan.grille.toFloat();
        drawGrilleCloth (g, grille, grilleClothOf (plan.family));
        g.setColour (juce::Colours::black.withAlpha (0.5f)); // the baffle's shadow
        g.drawRect (grille, piping * 1.5f);
        g.setColour (pipingColour);
        // Expanding by the piping's thickness puts the line around the cloth instead of on it.
        g.drawRoundedRectangle (grille.expanded (piping), piping * 2.0f, piping);
    }

    if (! plan.controlPanel.isEmpty())
    {
        const auto panel = plan.controlPanel.toFloat();
        const float corner = juce::jmin (panel.getHeight() * 0.08f, 12.0f);
        g.setGradientFill (juce::ColourGradient (plate.brighter (0.12f), panel.getTopLeft(), plate.darker (0.18f), panel.getBottomLeft(), false));
        g.fillRoundedRectangle (panel, corner);
        g.setColour (plate.darker (0.6f));
        g.drawRoundedRectangle (panel, corner, juce::jmax (1.5f, piping * 0.8f));
        g.setColour (plate.brighter (0.5f).withAlpha (0.6f));
        // A thin highlight below the panel's upper edge; it stops short by the corner radius so
        // that it does not cross the rounded ends.
        g.drawHorizontalLine ((int) panel.getY() + 2, panel.getX() + corner, panel.getRight() - corner);
        // The size is held between 4 and 10 whatever the panel's height. A panel 120 high has
        // screws of radius 6, centred 13.2 in from its sides.
        const float screw = juce::jlimit (4.0f, 10.0f, panel.getHeight() * 0.05f);
        for (float x : { panel.getX() + screw * 2.2f, panel.getRight() - screw * 2.2f })
            for (float y : { panel.getY() + screw * 2.2f, panel.getBottom() - screw * 2.2f })
                drawScrew (g, { x, y }, screw, 0.8f);
    }

    g.setColour (pipingColour.darker (0.3f));
    // This line lies wholly outside the face, so it shows where the picture has room beyond the
    // shown part.
    g.drawRoundedRectangle (face.expanded (piping * 2.0f), piping * 4.0f, piping);
}

// The name plate: a raised badge with the unit's name, a rule under it like a logo's underline.
void drawNamePlate (juce::Graphics& g, const ImagePlan::Label& title, const Palette& c)
{
    const auto area = title.area.toFloat();
    const float corner = area.getHeight() * 0.22f;
    g.setColour (juce::Colours::black.withAlpha (0.45f)); // its shadow on the cloth
    g.fillRoundedRectangle (area.translated (3.0f, 4.0f), corner);
    g.setGradientFill (juce::ColourGradient (c.dark.withSaturation (0.5f).brighter (0.35f), area.getTopLeft(),
                                             c.dark.withSaturation (0.5f).darker (0.3f), area.getBottomLeft(), false));
    g.fillRoundedRectangle (area, corner);
    const auto gold = juce::Colour (0xFFD8C690);
    g.setColour (gold);
    g.drawRoundedRectangle (area.reduced (1.5f), corner, juce::jmax (1.5f, area.getHeight() * 0.05f));
    // A copy, because the plan is read-only and the text needs a smaller area than the badge.
    auto text = title;
    // Every term uses the height before the change. At 48 high the text loses 12 at either side
    // and 6 above and below, then moves up by 2, so it ends at 40, just above the rule at about
    // 40.3.
    text.area = text.area.reduced (text.area.getHeight() / 4, text.area.getHeight() / 7).translated (0, -text.area.getHeight() / 24);
    drawText (g, text, juce::Colour (0xFFF1E6C4), false);
    g.setColour (gold.withAlpha (0.8f));
    const float rule = area.getBottom() - area.getHeight() * 0.16f;
    g.drawLine (area.getX() + area.getWidth() * 0.2f, rule, area.getRight() - area.getWidth() * 0.2f, rule, juce::jmax (1.0f, area.getHeight() * 0.025f));
}

void drawLookBackground (juce::Graphics& g, const ImagePlan& plan, const Palette& c)
{
    const float w = (float) plan.frameWidth, h = (float) plan.frameHeight, shorter = juce::jmin (w, h);
    const auto all = juce::Rectangle<float> (w, h);
    juce::Colour ink;
    bool engraved = false;

    if (plan.look == Look::amp)
    {
        const auto plate = faceplateOf (plan.family);
        drawAmpCabinet (g, plan, plate, c);
        // The ink is picked from the plate colour just painted, and then serves both the knob
        // scales and the labels, which keeps the two alike.
        ink = labels::inkOn (plate);
        for (const auto& knob : plan.knobs)
            drawScale (g, knob, ink);
        if (! plan.title.area.isEmpty())
            drawNamePlate (g, plan.title, c);
    }
    else if (plan.look == Look::pedal)
    {
        // The corners outside the rounded enclosure keep this near-black. If the plan lists
        // exactly one gear, the enclosure's colour comes from that gear's name, so pictures of the
        // same gear match even under different file names; otherwise the picture's own name is
        // used.
        g.fillAll (juce::Colour (0xFF0E0E0F));
        // A colour on which its ink reads at more than the least contrast (the border's shades around it).
        const auto colour = labels::groundForInk (enclosureOf (plan.gears.size() == 1 ? plan.gears[0] : plan.name), minimumContrast + 0.5);
        const auto box = all.reduced (shorter * 0.02f);
        const float corner = shorter * 0.06f;
        g.setColour (colour);
        g.fillRoundedRectangle (box, corner);
        g.setColour (colour.brighter (0.35f));
        g.drawRoundedRectangle (box.reduced (1.5f), corner, juce::jmax (2.0f, shorter * 0.008f));
        g.setColour (colour.darker (0.6f));
        g.drawRoundedRectangle (box, corner, 1.5f);
        // The inset is added or subtracted by the side on which a corner lies, which moves all
        // four screws inwards. A shorter side of 500 gives an inset of 27 and a screw radius of
        // 11.
        const float screw = shorter * 0.022f, inset = corner * 0.9f;
        for (auto corner_ : { box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight() })
            drawScrew (g, { corner_.x + (corner_.x < w * 0.5f ? inset : -inset), corner_.y + (corner_.y < h * 0.5f ? inset : -inset) },
                       screw, 0.6f);
        // Chosen from the adjusted colour rather than the raw enclosure colour, since that is the
        // ground the text stands on.
        ink = labels::inkOn (colour);
        drawText (g, plan.title, ink, false);
    }
    else // rack face, or a mixing strip when taller than wide
    {
        g.fillAll (juce::Colour (0xFF2A2B2E));
        g.setColour (juce::Colour (0xFF323438));
        for (float y = 3.0f; y < h; y += 6.0f) // brushed
            g.drawHorizontalLine ((int) y, 0.0f, w);
        // A strip carries its mounting ears at top and bottom, a rack face at left and right. A
        // square picture counts as a rack face.
        const bool strip = h > w;
        const float ear = juce::jmax (8.0f, shorter * (strip ? 0.06f : 0.09f));
        g.setColour (juce::Colour (0xFF3A3C40));
        if (strip)
        {
            g.fillRect (0.0f, 0.0f, w, ear);
            g.fillRect (0.0f, h - ear, w, ear);
            for (float y : { ear * 0.5f, h - ear * 0.5f })
                for (float x : { ear, w - ear })
                    drawScrew (g, { x, y }, ear * 0.28f, 0.3f);
        }
        else
        {
            g.fillRect (0.0f, 0.0f, ear, h);
            g.fillRect (w - ear, 0.0f, ear, h);
            for (float x : { ear * 0.5f, w - ear * 0.5f })
                for (float y : { ear, h - ear })
                    drawScrew (g, { x, y }, ear * 0.28f, 0.3f);
        }
        g.setColour (juce::Colour (0xFF0B0B0C));
        g.drawRect (all, 2.0f);
        for (const auto& meter : plan.meters) // bezels
        {
            // The bezel reaches 2 beyond the meter's area on each side, so a rim remains visible
            // around a meter picture laid over that area.
            const auto bezel = meter.toFloat().expanded (2.0f);
            g.setColour (juce::Colour (0xFF0A0A0B));
            g.fillRect (bezel);
            g.setColour (juce::Colour (0xFF85888D));
            g.drawRect (bezel, 1.5f);
        }
        ink = juce::Colour (0xFFDCDDE0);
        engraved = true;
        drawText (g, plan.title, ink, true);
    }

    // Labels come last, for the ground, scales and ears painted above would cover them.
    for (const auto& label : plan.labels)
        drawText (g, label, ink, engraved);
}
} // namespace

// Entry point for one frame: k is the frame's number and c the palette of the picture. The tests
// run from special to general, so a look's own drawing is taken first and the switch handles what
// is left.
void drawFrame (juce::Graphics& g, const ImagePlan& plan, int k, const Palette& c)
{
    const float w = (float) plan.frameWidth, h = (float) plan.frameHeight;
    // Frame 25 of a span of 100 gives 0.25. Frames past the span stay at 1, and a span of 0 gives
    // 0 instead of a division by zero.
    const float p = plan.span > 0 ? juce::jmin ((float) k / (float) plan.span, 1.0f) : 0.0f;

    if (plan.look != Look::plain && plan.kind == Kind::background)
        return drawLookBackground (g, plan, c);
    // Horizontal and fat knobs are left out here on purpose of shape: they are sliders and faders,
    // which have no look of their own and go on to drawLinear.
    if (plan.look != Look::plain && (plan.kind == Kind::knob && ! plan.horizontal && ! plan.fat))
        return drawLookFrame (g, plan, k, p, c);
    if (plan.look != Look::plain && (plan.kind == Kind::switch3 || plan.kind == Kind::toggle))
        return drawLookFrame (g, plan, k, p, c);

    switch (plan.kind)
    {
        case Kind::background: drawBackground (g, plan, c); break;
        case Kind::knob:
            // A plan with both flags set is drawn as a horizontal slider, because this test comes
            // first.
            if (plan.horizontal)
                drawLinear (g, w, h, p, c, false);
            else if (plan.fat)
                drawLinear (g, w, h, p, c, true);
            else
                drawRotary (g, w, h, p, c);
            break;
        case Kind::switch3:
            // The same limit as in drawLookFrame, so a switch keeps its form, lever or selector,
            // whichever look it has.
            if (plan.frames <= 3)
                drawLever (g, w, h, k, plan.frames, c);
            else
                drawRotary (g, w, h, (float) k / (float) (plan.frames - 1), c, plan.frames);
            break;
        case Kind::toggle:  drawToggle (g, w, h, k == 1, c); break;
        case Kind::vu:
            // The needle needs a wide face at least 60 high to be readable; smaller or upright
            // rack meters, and those of other looks, fall back to the lamp or segment bar.
            if (plan.look == Look::rack && w > h && h >= 60.0f)
                drawNeedleMeter (g, w, h, p);
            else
                drawMeter (g, w, h, p, c);
            break;
        case Kind::hotspot: drawHotSpotFrame (g, plan, k, c); break;
        case Kind::icon:    drawIcon (g, plan, c); break;
    }
}
} // namespace vandrel::panelimages::drawing
