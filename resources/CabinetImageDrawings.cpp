/*
 * Draws the cabinet panel's icons and its speaker and microphone pictures as vectors, straight
 * into the caller's graphics context. Each public function works in an area of w by h with its
 * origin at the top left and holds no state between calls. Thicknesses and most lengths scale with
 * the shorter side, while anchor points follow w and h, so a drawing keeps its proportions best in
 * a square area. Everything is white, shaded by alpha alone. Apart from drawMicrophone, which
 * restores the context, the functions leave their last colour or gradient set.
 */
#include "resources/CabinetImageDrawings.h"

namespace vandrel::resources::cabinet
{
namespace
{
const juce::Colour ink = juce::Colours::white;

juce::PathStrokeType roundStroke (float thickness)
{
    // The rounded caps reach half the thickness past each end point, so paths must stop that far
    // short of the area's edge.
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

void drawIcon45 (juce::Graphics& g, float w, float h)
{
    const float s = juce::jmin (w, h), stroke = 0.08f * s;
    const juce::Point<float> vertex (0.18f * w, 0.8f * h);
    const float arm = 0.66f * s;

    juce::Path angle;
    angle.startNewSubPath (vertex.translated (arm, 0.0f));
    angle.lineTo (vertex);
    // 0.7071 is the cosine and sine of 45 degrees, which keeps both arms equally long. At 100 by
    // 100 the vertex is (18, 80) and the arms end at (84, 80) and about (64.7, 33.3).
    angle.lineTo (vertex.translated (arm * 0.7071f, -arm * 0.7071f));
    g.setColour (ink);
    g.strokePath (angle, roundStroke (stroke));

    // The arc between the arms, clockwise from the diagonal (45 degrees) to the horizontal (90).
    juce::Path arc;
    const float r = 0.38f * s;
    arc.addCentredArc (vertex.x, vertex.y, r, r, 0.0f, juce::MathConstants<float>::pi * 0.25f, juce::MathConstants<float>::halfPi, true);
    g.strokePath (arc, roundStroke (0.6f * stroke));
}

void drawPhaseIcon (juce::Graphics& g, float w, float h)
{
    const float s = juce::jmin (w, h), stroke = 0.08f * s;
    const auto centre = juce::Point<float> (0.5f * w, 0.5f * h);
    g.setColour (ink);
    g.drawEllipse (juce::Rectangle<float> (0.56f * s, 0.56f * s).withCentre (centre), stroke);

    juce::Path slash;
    // Each end lies about 0.51 s from the centre, well outside the circle's radius of 0.28 s, so
    // the slash sticks out on both sides.
    slash.startNewSubPath (centre.translated (-0.36f * s, 0.36f * s));
    slash.lineTo (centre.translated (0.36f * s, -0.36f * s));
    g.strokePath (slash, roundStroke (stroke));
}

void drawCabIcon (juce::Graphics& g, float w, float h)
{
    const float s = juce::jmin (w, h), stroke = 0.06f * s;
    const auto box = juce::Rectangle<float> (0.8f * s, 0.8f * s).withCentre ({ 0.5f * w, 0.5f * h });
    g.setColour (ink);
    g.drawRoundedRectangle (box, 0.08f * s, stroke);

    const float d = 0.28f * s;
    for (int i = 0; i < 4; ++i)
    {
        // The remainder picks the column and the quotient the row: i = 2 gives the lower left
        // speaker. Centres are 0.42 * 0.8 s = 0.336 s apart against a diameter of 0.28 s, so the
        // rings do not touch.
        const auto centre = box.getRelativePoint (i % 2 == 0 ? 0.29f : 0.71f, i / 2 == 0 ? 0.29f : 0.71f);
        g.drawEllipse (juce::Rectangle<float> (d, d).withCentre (centre), 0.6f * stroke);
        g.fillEllipse (juce::Rectangle<float> (0.3f * d, 0.3f * d).withCentre (centre));
    }
}

void drawDownloadIcon (juce::Graphics& g, float w, float h)
{
    const float s = juce::jmin (w, h), stroke = 0.08f * s;
    const float cx = 0.5f * w;
    g.setColour (ink);

    juce::Path arrow;
    arrow.startNewSubPath (cx, 0.14f * h);
    arrow.lineTo (cx, 0.62f * h);
    // The head is a sub-path of its own, so no line joins the shaft's end to the left barb.
    arrow.startNewSubPath (cx - 0.22f * s, 0.42f * h);
    arrow.lineTo (cx, 0.64f * h);
    arrow.lineTo (cx + 0.22f * s, 0.42f * h);
    g.strokePath (arrow, roundStroke (stroke));

    juce::Path tray;
    tray.startNewSubPath (cx - 0.36f * s, 0.66f * h);
    tray.lineTo (cx - 0.36f * s, 0.84f * h);
    tray.lineTo (cx + 0.36f * s, 0.84f * h);
    tray.lineTo (cx + 0.36f * s, 0.66f * h);
    g.strokePath (tray, roundStroke (stroke));
}

void drawIRLogo (juce::Graphics& g, float w, float h)
{
    const float s = juce::jmin (w, h), stroke = 0.1f * s;
    const float top = 0.2f * h, bottom = 0.8f * h, mid = 0.52f * h;
    g.setColour (ink);

    juce::Path letters;
    const float ix = 0.5f * w - 0.28f * s;
    letters.startNewSubPath (ix, top);
    letters.lineTo (ix, bottom);

    // The leg's foot at rx + bowl lies 0.28 s right of the middle, mirroring the first stem;
    // change these offsets together or the pair goes off centre.
    const float rx = 0.5f * w - 0.06f * s, bowl = 0.34f * s;
    letters.startNewSubPath (rx, bottom);
    letters.lineTo (rx, top);
    letters.lineTo (rx + 0.5f * bowl, top);
    // With both control points at 1.05 bowl the curve itself only reaches about 0.91 bowl, just
    // inside the leg's foot.
    letters.cubicTo (rx + 1.05f * bowl, top, rx + 1.05f * bowl, mid, rx + 0.5f * bowl, mid);
    letters.lineTo (rx, mid);
    letters.startNewSubPath (rx + 0.45f * bowl, mid);
    letters.lineTo (rx + bowl, bottom);
    g.strokePath (letters, roundStroke (stroke));
}

void drawSpeaker (juce::Graphics& g, float w, float h)
{
    const auto bounds = juce::Rectangle<float> (w, h);
    const auto centre = bounds.getCentre();
    const float r = 0.5f * juce::jmin (w, h);
    const auto circle = [&centre] (float radius) { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre); };

    // Basket ring with its mounting holes.
    g.setColour (ink.withAlpha (0.9f));
    g.drawEllipse (circle (0.96f * r), 0.05f * r);
    for (int i = 0; i < 8; ++i)
    {
        // 0.3927 is an eighth of pi, half the 45 degree step, so the holes sit either side of the
        // axes.
        const float angle = juce::MathConstants<float>::twoPi * (float) i / 8.0f + 0.3927f;
        const auto hole = centre.getPointOnCircumference (0.96f * r, angle);
        g.fillEllipse (juce::Rectangle<float> (0.05f * r, 0.05f * r).withCentre (hole));
    }

    // The cone: shaded from the surround in towards the cap.
    g.setGradientFill (juce::ColourGradient (ink.withAlpha (0.15f), centre, ink.withAlpha (0.55f), centre.translated (0.86f * r, 0.0f), true));
    g.fillEllipse (circle (0.86f * r));

    g.setColour (ink.withAlpha (0.7f));
    // Gives six rings, from 0.3 to about 0.85 of r; the cone's edge gets its own heavier line
    // below.
    for (float ring = 0.3f; ring < 0.86f; ring += 0.11f)
        g.drawEllipse (circle (ring * r), 0.012f * r);
    g.drawEllipse (circle (0.86f * r), 0.03f * r);

    // Dust cap.
    g.setGradientFill (juce::ColourGradient (ink, centre.translated (-0.06f * r, -0.06f * r), ink.withAlpha (0.45f),
                                             centre.translated (0.22f * r, 0.0f), true));
    // The gradient's centre is shifted up and left, so the highlight sits there and the lower
    // right edge is faintest.
    g.fillEllipse (circle (0.22f * r));
}

void drawMicrophone (juce::Graphics& g, float w, float h, int index, bool angled)
{
    // Three families by name order: dynamics (cylinders), condensers (large heads), ribbons (long heads).
    const bool condenser = index == 2 || index == 7 || index == 8;
    const bool ribbon = index == 3 || index == 10;
    const float s = juce::jmin (w, h);
    // The remainder widens some heads by 2 or 4 percent, so models within a family differ
    // slightly: index 7 gets 1.02, index 8 gets 1.04.
    const float headWidth = (condenser ? 0.2f : (ribbon ? 0.15f : 0.13f)) * s * (1.0f + 0.02f * (float) (index % 3));
    const float headLength = (condenser ? 0.22f : (ribbon ? 0.3f : 0.16f)) * s;
    const float bodyWidth = (condenser ? 0.15f : 0.1f) * s;
    // Head and body always add up to 0.72 s, so a longer head shortens the body: 0.42 s for
    // ribbons, 0.56 s for dynamics.
    const float bodyLength = 0.72f * s - headLength;

    const juce::Point<float> capsule (0.25f * w, 0.125f * h);

    // Undoes the rotation and colours on return.
    juce::Graphics::ScopedSaveState state (g);
    // Turning about the capsule keeps that point fixed while the body swings from straight down to
    // the lower right.
    if (angled)
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi * 0.25f, capsule.x, capsule.y));

    g.setColour (ink);
    const auto head = juce::Rectangle<float> (headWidth, headLength).withCentre ({ capsule.x, capsule.y + 0.5f * headLength - 0.02f * s });
    const float corner = ribbon ? 0.2f * headWidth : 0.5f * headWidth;
    g.drawRoundedRectangle (head, corner, 0.018f * s);

    // The grille's mesh.
    {
        // Ends the clip and the reduced opacity with this block; otherwise the body below would be
        // cut away and drawn faint.
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path outline;
        outline.addRoundedRectangle (head, corner);
        g.reduceClipRegion (outline);
        g.setOpacity (0.6f);
        // Step and head both scale with s, so the line count does not depend on size, and an empty
        // area ends the loops at once.
        const float step = ribbon ? 0.035f * s : 0.025f * s;
        for (float y = head.getY(); y < head.getBottom(); y += step)
            g.drawLine (head.getX(), y, head.getRight(), y, 0.006f * s);
        // Ribbon heads keep horizontal lines only.
        if (! ribbon)
            for (float x = head.getX(); x < head.getRight(); x += step)
                g.drawLine (x, head.getY(), x, head.getBottom(), 0.006f * s);
    }

    const auto body = juce::Rectangle<float> (bodyWidth, bodyLength).withCentre ({ capsule.x, head.getBottom() + 0.5f * bodyLength });
    g.fillRoundedRectangle (body, 0.15f * bodyWidth);

    // A ring between head and body, and the connector at the end.
    g.fillRoundedRectangle (juce::Rectangle<float> (1.15f * juce::jmax (headWidth, bodyWidth), 0.025f * s)
                                .withCentre ({ capsule.x, head.getBottom() }), 0.01f * s);
    g.setColour (ink.withAlpha (0.5f));
    g.fillRect (juce::Rectangle<float> (0.6f * bodyWidth, 0.03f * s).withCentre ({ capsule.x, body.getBottom() + 0.015f * s }));
}
} // namespace vandrel::resources::cabinet
