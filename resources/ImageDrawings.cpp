/*
 * Ties the compiled-in pictures' file names and pixel sizes to the functions that draw them, in
 * one constant table that imageDrawings() hands out. The functions defined here draw in white and
 * place their shapes as fractions of the width, the height or the shorter side, so one function
 * can serve several sizes. The folder icons build on a shared outline, and the two arrows on one
 * triangle. The cabinet and editor pictures come from their own namespaces, the microphones
 * through a template that fixes index and angle.
 */
#include "resources/ImageDrawings.h"

#include "resources/CabinetImageDrawings.h"
#include "resources/EditorIconDrawings.h"

#include <cmath>

namespace vandrel::resources
{
namespace
{
const juce::Colour ink = juce::Colours::white;

// The drop-down arrow: a chevron pointing down, centred.
void drawDownIcon (juce::Graphics& g, float w, float h)
{
    // In a square image both arms slope at 45 degrees: at 64 x 64 they run from (16, 24.3) down to
    // (32, 40.3) and up to (48, 24.3).
    juce::Path chevron;
    chevron.startNewSubPath (0.25f * w, 0.38f * h);
    chevron.lineTo (0.5f * w, 0.63f * h);
    chevron.lineTo (0.75f * w, 0.38f * h);

    g.setColour (ink);
    g.strokePath (chevron, juce::PathStrokeType (0.1f * w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A folder: a body with a tab at its top left, as one outline.
juce::Path folderOutline (juce::Rectangle<float> body, float tabWidth, float tabHeight)
{
    juce::Path p;
    // The tab rises above the given body, so a caller must leave tabHeight free over it. Its right
    // edge slopes at 45 degrees, because it moves tabHeight across while it drops tabHeight.
    p.startNewSubPath (body.getX(), body.getY());
    p.lineTo (body.getX(), body.getY() - tabHeight);
    p.lineTo (body.getX() + tabWidth, body.getY() - tabHeight);
    p.lineTo (body.getX() + tabWidth + tabHeight, body.getY());
    p.lineTo (body.getRight(), body.getY());
    p.lineTo (body.getRight(), body.getBottom());
    p.lineTo (body.getX(), body.getBottom());
    p.closeSubPath();
    // The fixed 2 pixels keep the corners visibly round in small pictures. A body 92.8 pixels high
    // gets a radius of about 5.2, one of 39.7 still about 3.4.
    return p.createPathWithRoundedCorners (0.035f * body.getHeight() + 2.0f);
}

// Two stacked folder outlines; the front one hides the back one. Returns the front body.
juce::Rectangle<float> drawTwoFolders (juce::Graphics& g, float w, float h)
{
    const float stroke = 0.055f * h;
    const juce::Rectangle<float> back (0.30f * w, 0.20f * h, 0.62f * w, 0.58f * h);
    const juce::Rectangle<float> front (0.08f * w, 0.36f * h, 0.66f * w, 0.56f * h);
    const float tabWidth = 0.22f * w, tabHeight = 0.09f * h;

    g.setColour (ink);
    {
        // The image is transparent, so the front folder cannot cover the back one with a
        // background colour. The back one is clipped instead, and the clip has to end before the
        // front one is drawn, or its outline would be cut away too.
        juce::Graphics::ScopedSaveState clip (g);
        // Growing the area by a whole stroke width leaves a clear gap: at a height of 160 the
        // stroke is 8.8 pixels, the front outline takes 4.4 of them outside its edge, and about
        // 4.4 stay empty.
        g.excludeClipRegion (front.expanded (stroke).toNearestInt());
        // The front's tab lies outside its body and needs its own exclusion. withTop keeps the
        // bottom edge and raises the top by the tab's height, and the width includes the tab's
        // slope.
        g.excludeClipRegion (front.withTop (front.getY() - tabHeight).withWidth (tabWidth + tabHeight).expanded (stroke).toNearestInt());
        g.strokePath (folderOutline (back, tabWidth, tabHeight), juce::PathStrokeType (stroke));
    }
    g.strokePath (folderOutline (front, tabWidth, tabHeight), juce::PathStrokeType (stroke));
    // The returned body leaves out the tab, so a caller that centres something on it gets the
    // middle of the folder's face.
    return front;
}

void drawFolderIcon (juce::Graphics& g, float w, float h)
{
    drawTwoFolders (g, w, h);
}

// The folders with a curved arrow inside the front one: a half turn on the right whose upper end
// points left.
void drawFolderBackIcon (juce::Graphics& g, float w, float h)
{
    const auto front = drawTwoFolders (g, w, h);
    // The shift to the right and down makes up for the arrowhead, which sticks out to the left at
    // the top of the turn.
    const auto centre = front.getCentre().translated (0.06f * front.getWidth(), 0.04f * front.getHeight());
    const float radius = 0.25f * front.getHeight();
    const float stroke = 0.05f * h;

    juce::Path turn;
    turn.startNewSubPath (centre.x - 0.4f * radius, centre.y + radius);
    turn.lineTo (centre.x, centre.y + radius);
    // Angles count clockwise from the top, so going from pi down to 0 leads from the bottom over
    // the right side to the top. The arc joins the line before it, as it does not start a new
    // sub-path.
    turn.addCentredArc (centre.x, centre.y, 1.1f * radius, radius, 0.0f, juce::MathConstants<float>::pi, 0.0f);
    // The line stops at 0.15 of the radius left of the centre, just inside the head, whose base is
    // at 0.05, so the line's rounded end stays hidden.
    turn.lineTo (centre.x - 0.15f * radius, centre.y - radius);
    // The colour is still the one drawTwoFolders set, so that call must come first.
    g.strokePath (turn, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const juce::Point<float> tip (centre.x - 0.75f * radius, centre.y - radius);
    juce::Path head;
    head.addTriangle (tip, tip.translated (0.7f * radius, -0.5f * radius), tip.translated (0.7f * radius, 0.5f * radius));
    g.fillPath (head.createPathWithRoundedCorners (1.5f));
}

// Three mixer faders (slots with caps at different heights) in a rounded frame.
void drawFadersIcon (juce::Graphics& g, float w, float h)
{
    const float stroke = 0.05f * h;
    const auto frame = juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (0.12f * w, 0.06f * h);
    g.setColour (ink);
    g.drawRoundedRectangle (frame, 0.1f * frame.getHeight(), stroke);

    // Fractions of the slot measured from its top, so 0.32 is the highest cap. At 218 x 160 the
    // slot runs from about 32.1 to 127.9, and 0.62 puts the first cap at about 91.5.
    const float capHeights[] = { 0.62f, 0.32f, 0.5f };
    for (int i = 0; i < 3; ++i)
    {
        const float x = frame.getX() + frame.getWidth() * (0.25f + 0.25f * (float) i);
        const float top = frame.getY() + 0.16f * frame.getHeight(), bottom = frame.getBottom() - 0.16f * frame.getHeight();
        g.drawLine (x, top, x, bottom, 0.4f * stroke);
        const float y = top + capHeights[i] * (bottom - top);
        g.fillRoundedRectangle (juce::Rectangle<float> (0.13f * frame.getWidth(), 0.12f * frame.getHeight()).withCentre ({ x, y }), 0.02f * h);
    }
}

// A filled five-pointed star with rounded points.
void drawStarIcon (juce::Graphics& g, float w, float h)
{
    juce::Path star;
    const float outer = 0.46f * juce::jmin (w, h);
    // A five-pointed star reaches its full radius upwards but only about 0.81 of it downwards, so
    // its centre sits a little below the middle, at 0.53 of the height.
    star.addStar ({ 0.5f * w, 0.53f * h }, 5, 0.45f * outer, outer);
    g.setColour (ink);
    g.fillPath (star.createPathWithRoundedCorners (0.08f * outer));
}

// A filled triangle pointing left (-1) or right (+1).
void drawArrow (juce::Graphics& g, float w, float h, float direction)
{
    const float cx = 0.5f * w, cy = 0.5f * h, half = 0.3f * juce::jmin (w, h);
    juce::Path arrow;
    // The sign of direction mirrors the triangle about the centre. At 160 x 160, half is 48, so +1
    // puts the tip at x = 128 and the base at x = 32.
    arrow.addTriangle (cx + direction * half, cy, cx - direction * half, cy - 1.1f * half, cx - direction * half, cy + 1.1f * half);
    g.setColour (ink);
    g.fillPath (arrow.createPathWithRoundedCorners (0.08f * half));
}

void drawArrowB (juce::Graphics& g, float w, float h) { drawArrow (g, w, h, -1.0f); }
void drawArrowF (juce::Graphics& g, float w, float h) { drawArrow (g, w, h, 1.0f); }

// A magnifier: a ring with a handle to the lower right (the gear browser's search box).
void drawMagnifierIcon (juce::Graphics& g, float w, float h)
{
    const float side = juce::jmin (w, h), stroke = 0.09f * side;
    const juce::Point<float> centre (0.42f * w, 0.42f * h);
    const float radius = 0.27f * side;
    g.setColour (ink);
    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), stroke);
    // The sideways and downward distance to the ring's outer edge at 45 degrees, which is the
    // outer radius divided by the square root of 2. At 160 x 160 that is 50.4 / 1.414, about 35.6,
    // so the handle starts on the edge and not inside the lens.
    const float edge = (radius + 0.5f * stroke) * juce::MathConstants<float>::sqrt2 * 0.5f;
    juce::Path handle;
    handle.startNewSubPath (centre.translated (edge, edge));
    handle.lineTo (0.86f * w, 0.86f * h);
    g.strokePath (handle, juce::PathStrokeType (1.4f * stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A push pin seen from the side, leaning right: round head, collar, needle to the lower left.
void drawPinIcon (juce::Graphics& g, float w, float h)
{
    const float side = juce::jmin (w, h);
    g.setColour (ink);
    // The pin is built upright about the line x = 0.5 * side, with y = 0 just below the collar;
    // negative y is the head's side. The parts overlap slightly, so no gap shows between them.
    juce::Path pin;
    pin.addRoundedRectangle (0.36f * side, -0.46f * side, 0.28f * side, 0.36f * side, 0.07f * side);  // head
    pin.addRoundedRectangle (0.20f * side, -0.14f * side, 0.60f * side, 0.13f * side, 0.05f * side);  // collar
    pin.addRectangle (0.46f * side, -0.02f * side, 0.08f * side, 0.46f * side);                       // needle
    // The order matters: the pin first turns by 0.6 radians, about 34 degrees clockwise, about the
    // point (0.5 * side, 0), and then that point moves to the middle of the image.
    g.fillPath (pin, juce::AffineTransform::rotation (0.6f, 0.5f * side, 0.0f).translated (0.5f * w - 0.5f * side, 0.5f * h));
}

// A knob: a ring with a pointer from the centre towards the upper left.
void drawKnobIcon (juce::Graphics& g, float w, float h)
{
    const float side = juce::jmin (w, h), stroke = 0.09f * side, radius = 0.30f * side;
    const juce::Point<float> centre (0.5f * w, 0.5f * h);
    g.setColour (ink);
    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), stroke);
    // The angle is in radians clockwise from the top, so -0.8 is about 46 degrees to the left.
    const auto tip = centre.getPointOnCircumference (0.75f * radius, -0.8f);
    g.drawLine ({ centre, tip }, stroke);
    for (int i = 0; i < 5; ++i)
    {
        // The five scale dots run from -2.4 to 2.4 radians, about 137 degrees to either side of
        // the top, which leaves the bottom open. At 1.4 strokes from the ring's centre line they
        // keep a gap of 0.4 strokes to the ring.
        const float angle = -2.4f + 1.2f * (float) i;
        g.fillEllipse (juce::Rectangle<float> (stroke, stroke).withCentre (centre.getPointOnCircumference (radius + 1.4f * stroke, angle)));
    }
}

// A page with its upper right corner folded and a plus sign on it.
void drawNewFileIcon (juce::Graphics& g, float w, float h)
{
    const float side = juce::jmin (w, h), stroke = 0.07f * side;
    const juce::Rectangle<float> page (0.5f * w - 0.3f * side, 0.5f * h - 0.4f * side, 0.6f * side, 0.8f * side);
    const float fold = 0.22f * side;
    juce::Path outline;
    outline.startNewSubPath (page.getX(), page.getY());
    outline.lineTo (page.getRight() - fold, page.getY());
    outline.lineTo (page.getRight(), page.getY() + fold);
    outline.lineTo (page.getRight(), page.getBottom());
    outline.lineTo (page.getX(), page.getBottom());
    outline.closeSubPath();
    // These two edges and the outline's diagonal form the triangle of the folded corner. They are
    // a separate sub-path so that closing the page does not include them.
    outline.startNewSubPath (page.getRight() - fold, page.getY());
    outline.lineTo (page.getRight() - fold, page.getY() + fold);
    outline.lineTo (page.getRight(), page.getY() + fold);
    g.setColour (ink);
    // Mitred joints keep the paper's corners sharp.
    g.strokePath (outline, juce::PathStrokeType (stroke, juce::PathStrokeType::mitered));
    // The plus sits slightly below the page's middle, to stay clear of the fold.
    const auto c = page.getCentre().translated (0.0f, 0.08f * side);
    const float arm = 0.14f * side;
    g.drawLine (c.x - arm, c.y, c.x + arm, c.y, stroke);
    g.drawLine (c.x, c.y - arm, c.x, c.y + arm, stroke);
}

// A folder outline with a plus sign inside.
void drawNewFolderIcon (juce::Graphics& g, float w, float h)
{
    const float side = juce::jmin (w, h), stroke = 0.07f * side;
    // The body lies below the middle to make room for the tab: with the tab's 0.1 the icon spans
    // from 0.34 of the side above the middle to 0.38 below it.
    const juce::Rectangle<float> body (0.5f * w - 0.42f * side, 0.5f * h - 0.24f * side, 0.84f * side, 0.62f * side);
    g.setColour (ink);
    g.strokePath (folderOutline (body, 0.3f * side, 0.1f * side), juce::PathStrokeType (stroke));
    const auto c = body.getCentre();
    const float arm = 0.15f * side;
    g.drawLine (c.x - arm, c.y, c.x + arm, c.y, stroke);
    g.drawLine (c.x, c.y - arm, c.x, c.y + arm, stroke);
}

// The model-sharing site's logo beside "Get More NAMs": a globe of meridians and parallels.
void drawModelSiteLogo (juce::Graphics& g, float w, float h)
{
    const float side = juce::jmin (w, h), stroke = 0.07f * side;
    // The ring is drawn centred on this edge, so taking off a whole stroke leaves half a stroke of
    // margin outside it.
    const auto globe = juce::Rectangle<float> (side, side).withCentre ({ 0.5f * w, 0.5f * h }).reduced (stroke);
    g.setColour (juce::Colours::white);
    g.drawEllipse (globe, stroke);
    // Taking 30 percent off both sides leaves an ellipse 40 percent as wide and just as high,
    // which reads as a pair of curved meridians.
    g.drawEllipse (globe.reduced (0.3f * globe.getWidth(), 0.0f), stroke);
    g.drawLine (globe.getCentreX(), globe.getY(), globe.getCentreX(), globe.getBottom(), stroke);
    g.drawLine (globe.getX(), globe.getCentreY(), globe.getRight(), globe.getCentreY(), stroke);
    for (const float y : { 0.25f, 0.75f })
    {
        // Half the length of the circle's chord at this height, so the parallels end on the ring.
        // For y = 0.25, dy is 0.5 and the factor is the square root of 0.75, about 0.87; y = 0.75
        // gives the same.
        const float dy = std::abs (y - 0.5f) * 2.0f, half = 0.5f * globe.getWidth() * std::sqrt (1.0f - dy * dy);
        const float ly = globe.getY() + y * globe.getHeight();
        g.drawLine (globe.getCentreX() - half, ly, globe.getCentreX() + half, ly, stroke);
    }
}

// The microphone list's pictures, by index of the cabinet loader's microphone names.
template <int index, bool angled>
void microphone (juce::Graphics& g, float w, float h)
{
    // Index and angle are template arguments, so each pairing is a function of its own with the
    // same three parameters as the other drawing functions and fits into the table.
    cabinet::drawMicrophone (g, w, h, index, angled);
}

// The stage's first microphone picture, before a microphone is chosen.
void stageMicrophone (juce::Graphics& g, float w, float h) { cabinet::drawMicrophone (g, w, h, 0, false); }

// Lookups compare file names exactly, so a renamed entry must be renamed where it is looked up.
// The order of the rows is also the order of the embedded images. The microphone indices 0 to 10
// have a straight and an angled row each and must keep to the order of the microphone names. The
// magnifier appears twice, at 160 and at 64 pixels.
constexpr ImageDrawing drawings[] = {
    { "DownIcon.png", 64, 64, drawDownIcon },
    { "FolderIcon.png", 218, 160, drawFolderIcon, 2938 },
    { "FolderBackIcon.png", 218, 160, drawFolderBackIcon },
    { "FadersIcon.png", 218, 160, drawFadersIcon },
    { "StarIcon.png", 160, 160, drawStarIcon },
    { "ArrowB.png", 160, 160, drawArrowB },
    { "ArrowF.png", 160, 160, drawArrowF },
    { "MagnifierIcon.png", 160, 160, drawMagnifierIcon, 2744 },
    { "ModelSiteLogo.png", 64, 64, drawModelSiteLogo },
    { "Icon45.png", 64, 64, cabinet::drawIcon45 },
    { "PhaseIcon.png", 64, 64, cabinet::drawPhaseIcon },
    { "CabIcon.png", 64, 64, cabinet::drawCabIcon },
    { "DownloadIcon.png", 64, 64, cabinet::drawDownloadIcon },
    { "IRLogo.png", 64, 64, cabinet::drawIRLogo },
    { "Speaker.png", 724, 724, cabinet::drawSpeaker, 578141 },
    { "Microphone.png", 1000, 1000, stageMicrophone, 157436 },
    { "Dynamic57VStraight.png", 256, 256, microphone<0, false> },
    { "Dynamic57VAngled.png", 256, 256, microphone<0, true> },
    { "Dynamic57MStraight.png", 256, 256, microphone<1, false> },
    { "Dynamic57MAngled.png", 256, 256, microphone<1, true> },
    { "CondenserU47FStraight.png", 256, 256, microphone<2, false> },
    { "CondenserU47FAngled.png", 256, 256, microphone<2, true> },
    { "Ribbon160Straight.png", 256, 256, microphone<3, false> },
    { "Ribbon160Angled.png", 256, 256, microphone<3, true> },
    { "Dynamic906Straight.png", 256, 256, microphone<4, false> },
    { "Dynamic906Angled.png", 256, 256, microphone<4, true> },
    { "Dynamic545Straight.png", 256, 256, microphone<5, false> },
    { "Dynamic545Angled.png", 256, 256, microphone<5, true> },
    { "Dynamic421MStraight.png", 256, 256, microphone<6, false> },
    { "Dynamic421MAngled.png", 256, 256, microphone<6, true> },
    { "Condenser87Straight.png", 256, 256, microphone<7, false> },
    { "Condenser87Angled.png", 256, 256, microphone<7, true> },
    { "Condenser414Straight.png", 256, 256, microphone<8, false> },
    { "Condenser414Angled.png", 256, 256, microphone<8, true> },
    { "Dynamic7BStraight.png", 256, 256, microphone<9, false> },
    { "Dynamic7BAngled.png", 256, 256, microphone<9, true> },
    { "Ribbon121Straight.png", 256, 256, microphone<10, false> },
    { "Ribbon121Angled.png", 256, 256, microphone<10, true> },
    { "JackIcon.png", 64, 64, editor::drawJackIcon },
    { "TunerIcon.png", 64, 64, editor::drawTunerIcon },
    { "MidiIcon.png", 64, 64, editor::drawMidiIcon },
    { "HQIcon.png", 64, 64, editor::drawHQIcon },
    { "WideIcon.png", 64, 64, editor::drawWideIcon },
    { "HelpIcon.png", 64, 64, editor::drawHelpIcon },
    { "CogIcon.png", 64, 64, editor::drawCogIcon },
    { "MenuIcon.png", 64, 64, editor::drawMenuIcon },
    { "PedalIcon.png", 64, 64, editor::drawPedalIcon },
    { "AmpIcon.png", 64, 64, editor::drawAmpIcon },
    { "FXIcon.png", 64, 64, editor::drawFXIcon },
    { "PowerIconOff.png", 64, 64, editor::drawPowerIconOff },
    { "PowerIconOrange.png", 64, 64, editor::drawPowerIconOrange },
    { "PinIcon.png", 64, 64, drawPinIcon },
    { "KnobIcon.png", 64, 64, drawKnobIcon },
    { "SearchIcon.png", 64, 64, drawMagnifierIcon },
    { "NewFileIcon.png", 64, 64, drawNewFileIcon },
    { "NewFolderIcon.png", 64, 64, drawNewFolderIcon },
};
} // namespace

std::span<const ImageDrawing> imageDrawings() noexcept
{
    // The span takes its length from the array, so a new row needs no count changed, and it stays
    // valid because the table lives as long as the program.
    return drawings;
}
} // namespace vandrel::resources
