/*
 * Draws the header and footer icons as vector shapes. The drawing functions start from a centred
 * square made by square() and place their parts as fractions of its side, so an icon keeps its
 * proportions at other image sizes. Lines go through stroke(), which gives them a common rounded
 * look. The functions keep no state between calls, and the two power icons share one shape and
 * differ in colour.
 */
#include "resources/EditorIconDrawings.h"

#include <cmath>

namespace vandrel::resources::editor
{
namespace
{
const juce::Colour ink = juce::Colours::white;

// Rounded caps reach half the stroke width beyond the end points, so a path needs that much room
// inside the image.
juce::PathStrokeType stroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// Uses the shorter side, so circles stay round in an oblong image. For 64 x 64 and a fraction of
// 0.8 the side is 51.2, running from 6.4 to 57.6.
juce::Rectangle<float> square (float w, float h, float fraction)
{
    const float s = fraction * juce::jmin (w, h);
    return juce::Rectangle<float> (s, s).withCentre ({ 0.5f * w, 0.5f * h });
}

void drawPower (juce::Graphics& g, float w, float h, juce::Colour colour)
{
    const auto r = square (w, h, 0.7f);
    juce::Path p;
    // JUCE measures arc angles clockwise from the top. Running from 0.2 pi to 1.8 pi leaves a gap
    // of 72 degrees at the top, which the upright bar passes through.
    p.addCentredArc (r.getCentreX(), r.getCentreY(), 0.45f * r.getWidth(), 0.45f * r.getHeight(), 0.0f,
                     juce::MathConstants<float>::pi * 0.2f, juce::MathConstants<float>::pi * 1.8f, true);
    p.startNewSubPath (r.getCentreX(), r.getY() - 0.02f * r.getHeight());
    p.lineTo (r.getCentreX(), r.getCentreY());
    g.setColour (colour);
    g.strokePath (p, stroke (0.12f * r.getWidth()));
}
} // namespace

void drawJackIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.8f);
    const float x = r.getX(), y = r.getCentreY(), s = r.getWidth();
    g.setColour (ink);
    // The parts run left to right with narrow gaps between them, for example from 0.42 to 0.46 of
    // the side, so that they read as separate contacts.
    g.fillRoundedRectangle (x, y - 0.14f * s, 0.42f * s, 0.28f * s, 0.05f * s);  // body
    g.fillRect (x + 0.46f * s, y - 0.08f * s, 0.3f * s, 0.16f * s);             // sleeve
    g.fillRect (x + 0.8f * s, y - 0.06f * s, 0.08f * s, 0.12f * s);             // ring
    g.fillEllipse (x + 0.9f * s, y - 0.07f * s, 0.1f * s, 0.14f * s);           // tip
}

void drawTunerIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.8f);
    const float s = r.getWidth(), cx = r.getCentreX();
    juce::Path p;
    p.startNewSubPath (cx - 0.18f * s, r.getY());
    p.lineTo (cx - 0.18f * s, r.getY() + 0.45f * s);
    // The two curves meet at the bottom of the U and take its square corners as control points,
    // which rounds them. The stem then starts at that meeting point, 0.62 of the side down.
    p.quadraticTo (cx - 0.18f * s, r.getY() + 0.62f * s, cx, r.getY() + 0.62f * s);
    p.quadraticTo (cx + 0.18f * s, r.getY() + 0.62f * s, cx + 0.18f * s, r.getY() + 0.45f * s);
    p.lineTo (cx + 0.18f * s, r.getY());
    p.startNewSubPath (cx, r.getY() + 0.62f * s);
    p.lineTo (cx, r.getBottom());
    g.setColour (ink);
    g.strokePath (p, stroke (0.09f * s));
}

void drawMidiIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.8f);
    const float s = r.getWidth();
    g.setColour (ink);
    // Shrinking by half the line width puts the ring's outer edge exactly on the square.
    g.drawEllipse (r.reduced (0.04f * s), 0.08f * s);
    const float pin = 0.1f * s, radius = 0.26f * s;
    for (int i = 0; i < 5; ++i)
    {
        // Here y grows downwards, so 0.75 pi is the lower left. Steps of 67.5 degrees take the
        // pins over the top (i = 2) to the lower right (i = 4), leaving the bottom free for the
        // notch.
        const float a = juce::MathConstants<float>::pi * (0.75f + 0.375f * (float) i);
        g.fillEllipse (juce::Rectangle<float> (pin, pin).withCentre ({ r.getCentreX() + radius * std::cos (a),
                                                                       r.getCentreY() + radius * std::sin (a) }));
    }
    g.fillRect (r.getCentreX() - 0.08f * s, r.getBottom() - 0.22f * s, 0.16f * s, 0.1f * s);
}

void drawHQIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.8f);
    const float s = r.getWidth(), top = r.getY() + 0.22f * s, bottom = r.getY() + 0.78f * s;
    juce::Path p;
    p.startNewSubPath (r.getX() + 0.04f * s, top);
    p.lineTo (r.getX() + 0.04f * s, bottom);
    p.startNewSubPath (r.getX() + 0.38f * s, top);
    p.lineTo (r.getX() + 0.38f * s, bottom);
    p.startNewSubPath (r.getX() + 0.04f * s, 0.5f * (top + bottom));
    p.lineTo (r.getX() + 0.38f * s, 0.5f * (top + bottom));
    p.addEllipse (r.getX() + 0.52f * s, top, 0.42f * s, bottom - top);
    // The tail starts inside the bowl, at 0.62 of the side down, and ends outside it at 0.82, so
    // it crosses the lower right of the Q.
    p.startNewSubPath (r.getX() + 0.78f * s, bottom - 0.16f * s);
    p.lineTo (r.getX() + 0.98f * s, bottom + 0.04f * s);
    g.setColour (ink);
    g.strokePath (p, stroke (0.08f * s));
}

void drawWideIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.8f);
    const float s = r.getWidth(), cy = r.getCentreY();
    juce::Path p;
    p.startNewSubPath (r.getX(), cy);
    p.lineTo (r.getRight(), cy);
    // Multiplying by side turns the barbs back towards the centre at both ends. Drawing both barbs
    // as one line through the tip gives it a rounded joint.
    for (float side : { -1.0f, 1.0f })
    {
        const float tipX = side < 0 ? r.getX() : r.getRight();
        p.startNewSubPath (tipX - side * 0.22f * s, cy - 0.2f * s);
        p.lineTo (tipX, cy);
        p.lineTo (tipX - side * 0.22f * s, cy + 0.2f * s);
    }
    p.startNewSubPath (r.getCentreX(), cy - 0.3f * s);
    p.lineTo (r.getCentreX(), cy + 0.3f * s);
    g.setColour (ink);
    g.strokePath (p, stroke (0.08f * s));
}

void drawHelpIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.8f);
    const float s = r.getWidth(), cx = r.getCentreX();
    g.setColour (ink);
    g.drawEllipse (r.reduced (0.04f * s), 0.07f * s);
    juce::Path q;
    // The hook runs clockwise from 108 degrees left of the top to the right-hand side. The next
    // line continues from there to the centre, just above the dot.
    q.addCentredArc (cx, r.getY() + 0.38f * s, 0.15f * s, 0.14f * s, 0.0f, -juce::MathConstants<float>::halfPi * 1.2f,
                     juce::MathConstants<float>::halfPi, true);
    q.lineTo (cx, r.getY() + 0.6f * s);
    g.strokePath (q, stroke (0.08f * s));
    g.fillEllipse (juce::Rectangle<float> (0.1f * s, 0.1f * s).withCentre ({ cx, r.getY() + 0.74f * s }));
}

void drawCogIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.84f);
    const float s = r.getWidth(), cx = r.getCentreX(), cy = r.getCentreY();
    juce::Path cog;
    const int teeth = 8;
    // Four points make one tooth: remainders 1 and 2 lie on the outer radius, 0 and 3 on the inner
    // one. The 32 points are 11.25 degrees apart, starting at the top and going clockwise.
    for (int i = 0; i < teeth * 4; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / (float) (teeth * 4);
        const float radius = (i % 4 == 1 || i % 4 == 2) ? 0.5f * s : 0.38f * s;
        const juce::Point<float> pt (cx + radius * std::sin (a), cy - radius * std::cos (a));
        if (i == 0)
            cog.startNewSubPath (pt);
        else
            cog.lineTo (pt);
    }
    cog.closeSubPath();
    cog.addEllipse (juce::Rectangle<float> (0.32f * s, 0.32f * s).withCentre ({ cx, cy }));
    // Even-odd filling turns the inner ellipse into a hole, whichever way the two outlines run.
    cog.setUsingNonZeroWinding (false);
    g.setColour (ink);
    g.fillPath (cog);
}

void drawMenuIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.7f);
    g.setColour (ink);
    // The tops lie at 0.1, 0.45 and 0.8 of the square's height, so the last bar ends at 0.92.
    for (int i = 0; i < 3; ++i)
        g.fillRoundedRectangle (r.getX(), r.getY() + (0.1f + 0.35f * (float) i) * r.getHeight(), r.getWidth(),
                                0.12f * r.getHeight(), 0.05f * r.getHeight());
}

void drawPedalIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.86f);
    const float s = r.getWidth();
    const auto body = juce::Rectangle<float> (0.62f * s, 0.9f * s).withCentre (r.getCentre());
    g.setColour (ink);
    g.drawRoundedRectangle (body, 0.07f * s, 0.07f * s);
    // getRelativePoint takes fractions of the body, not of the square, so the controls move with
    // the body if its size changes.
    for (float fx : { 0.3f, 0.7f })
        g.fillEllipse (juce::Rectangle<float> (0.14f * s, 0.14f * s).withCentre (body.getRelativePoint (fx, 0.18f)));
    g.fillRect (juce::Rectangle<float> (0.46f * body.getWidth(), 0.05f * s).withCentre (body.getRelativePoint (0.5f, 0.42f)));
    g.drawEllipse (juce::Rectangle<float> (0.2f * s, 0.2f * s).withCentre (body.getRelativePoint (0.5f, 0.75f)), 0.06f * s);
}

void drawAmpIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.9f);
    const float s = r.getWidth();
    const auto body = juce::Rectangle<float> (0.96f * s, 0.56f * s).withCentre (r.getCentre());
    g.setColour (ink);
    g.drawRoundedRectangle (body, 0.06f * s, 0.07f * s);
    // The handle ends 0.02 of the side above the body's edge, while the outline reaches 0.035
    // above it, so the two join without a gap.
    g.fillRoundedRectangle (juce::Rectangle<float> (0.3f * s, 0.08f * s).withCentre ({ body.getCentreX(), body.getY() - 0.06f * s }),
                            0.03f * s);
    for (int i = 0; i < 5; ++i)
        g.fillEllipse (juce::Rectangle<float> (0.1f * s, 0.1f * s)
                           .withCentre (body.getRelativePoint (0.2f + 0.15f * (float) i, 0.62f)));
}

void drawFXIcon (juce::Graphics& g, float w, float h)
{
    const auto r = square (w, h, 0.86f);
    const float s = r.getWidth();
    g.setColour (ink);
    const float levels[] = { 0.3f, 0.65f, 0.45f };
    for (int i = 0; i < 3; ++i)
    {
        // The sliders stand at 0.2, 0.5 and 0.8 of the side. Levels count down from the top of the
        // slot, so 0.3 is the highest cap.
        const float x = r.getX() + (0.2f + 0.3f * (float) i) * s;
        g.fillRect (x - 0.025f * s, r.getY() + 0.08f * s, 0.05f * s, 0.84f * s);
        g.fillRoundedRectangle (juce::Rectangle<float> (0.2f * s, 0.1f * s)
                                    .withCentre ({ x, r.getY() + (0.08f + 0.84f * levels[i]) * s }),
                                0.03f * s);
    }
}

// Both states use the same geometry, so swapping the pictures changes the colour without moving
// the symbol.
void drawPowerIconOff (juce::Graphics& g, float w, float h) { drawPower (g, w, h, ink); }
void drawPowerIconOrange (juce::Graphics& g, float w, float h) { drawPower (g, w, h, juce::Colour (0xFFDC8931)); }
} // namespace vandrel::resources::editor
