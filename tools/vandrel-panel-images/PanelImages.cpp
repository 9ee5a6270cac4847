#include "tools/vandrel-panel-images/PanelImages.h"
#include "tools/vandrel-panel-images/PanelLabels.h"

#include "browser/MenuCatalogue.h"
#include "core/GearLayouts.h"
#include "gear/GearCatalogue.h"
#include "gear/GearLayoutTable.h"
#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "gear/amps/heads/HeadLayouts.h"
#include "gear/effects/DrivePedalLayouts.h"
#include "gear/effects/EffectPedalLayouts.h"
#include "gear/effects/RackEffectLayouts.h"
#include "gear/impulse_pair/KorvaneLayouts.h"
#include "gear/mixing/MixingLayouts.h"
#include "players/snapshot/SnapshotLayouts.h"
#include "gui/GraphicsPack.h"
#include "gui/ImageDecoding.h"
#include "gui/layout/PanelBuilder.h"
#include "gui/layout/PanelPlacement.h"
#include "gui/widgets/ComboBoxButtons.h"
#include "gui/widgets/FilmStrip.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/Toggle.h"
#include "gui/widgets/VectorKnob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <numeric>
#include <set>

namespace vandrel::panelimages
{
namespace
{
using namespace BrastokGUI::Widgets;
using juce::MathConstants;
using labels::boldFont;
using labels::drawText;
using labels::textWidth;
using labels::touchesAny;

//==============================================================================
// Names, hashes and colours.

juce::uint64 hashBytes (const void* data, size_t size, juce::uint64 hash = 14695981039346656037ull) noexcept
{
    for (auto* p = static_cast<const unsigned char*> (data); size-- > 0; ++p)
        hash = (hash ^ *p) * 1099511628211ull; // FNV-1a, 64 bits
    return hash;
}

juce::uint64 hashText (const juce::String& text, juce::uint64 hash = 14695981039346656037ull) noexcept
{
    return hashBytes (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, hash); // with the 0 byte as separator
}

juce::String storeName (const juce::String& imageName)
{
    return imageName.fromLastOccurrenceOf ("/", false, false);
}

juce::String kindName (Kind kind)
{
    switch (kind)
    {
        case Kind::background: return "background";
        case Kind::knob:       return "knob";
        case Kind::switch3:    return "switch3";
        case Kind::toggle:     return "toggle";
        case Kind::vu:         return "vu";
        case Kind::hotspot:    return "hotspot";
        case Kind::icon:       return "icon";
    }
    return {};
}

// The colours of one name: a hue and a second hue from a stable hash, so units differ and runs agree.
struct Palette
{
    juce::Colour base, light, dark, accent;
};

Palette paletteFor (const juce::String& name)
{
    const auto hash = hashText (name);
    const float hue = (float) (hash % 3600) / 3600.0f;
    const float accentHue = (float) ((hash >> 24) % 3600) / 3600.0f;
    return { juce::Colour::fromHSV (hue, 0.30f, 0.32f, 1.0f), juce::Colour::fromHSV (hue, 0.18f, 0.90f, 1.0f),
             juce::Colour::fromHSV (hue, 0.40f, 0.13f, 1.0f), juce::Colour::fromHSV (accentHue, 0.70f, 0.95f, 1.0f) };
}

// A point at `radius` from `centre` in the direction `angle` (radians clockwise from 12 o'clock).
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

//==============================================================================
// Frame drawings. Each draws one frame into (0, 0, w, h).

constexpr float travelStart = -0.75f * MathConstants<float>::pi;
constexpr float travelEnd = 0.75f * MathConstants<float>::pi;

// A rotary knob at proportion p, or a selector of `positions` detents when positions > 1.
void drawRotary (juce::Graphics& g, float w, float h, float p, const Palette& c, int positions = 0)
{
    const float d = juce::jmin (w, h) * 0.9f;
    const juce::Point<float> centre (w * 0.5f, h * 0.5f);
    const float thickness = juce::jmax (1.5f, d * 0.07f);
    const float ring = d * 0.5f - thickness * 0.5f;
    const float angle = travelStart + juce::jlimit (0.0f, 1.0f, p) * (travelEnd - travelStart);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, ring, ring, 0.0f, travelStart, travelEnd, true);
    g.setColour (c.dark);
    g.strokePath (track, stroke);

    if (positions > 1)
    {
        g.setColour (c.light);
        for (int i = 0; i < positions; ++i)
        {
            const float a = travelStart + (float) i / (float) (positions - 1) * (travelEnd - travelStart);
            g.drawLine ({ polar (centre, ring - thickness * 0.5f, a), polar (centre, ring + thickness * 0.5f, a) },
                        juce::jmax (1.0f, thickness * 0.35f));
        }
    }
    else if (angle > travelStart)
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, ring, ring, 0.0f, travelStart, angle, true);
        g.setColour (c.accent);
        g.strokePath (value, stroke);
    }

    const float body = d * 0.36f;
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
    const float along = vertical ? h : w, across = vertical ? w : h;
    const float start = along * 0.08f, end = along * 0.92f, middle = across * 0.5f;
    const float position = start + p * (end - start);
    const float thickness = juce::jmax (2.0f, across * 0.14f);

    // Drawn along x, turned for the fader so that its travel runs from the bottom up.
    juce::Graphics::ScopedSaveState state (g);
    if (vertical)
        g.addTransform (juce::AffineTransform::rotation (-MathConstants<float>::halfPi).translated (0.0f, h));

    g.setColour (c.dark);
    g.fillRoundedRectangle (start, middle - thickness * 0.5f, end - start, thickness, thickness * 0.5f);
    g.setColour (c.accent);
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
    const float t = n > 1 ? 2.0f * (float) k / (float) (n - 1) - 1.0f : 0.0f;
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

    if (w <= 2.0f * h && h <= 2.0f * w)
    {
        const float r = shorter * 0.42f;
        const juce::Point<float> centre (w * 0.5f, h * 0.5f);
        g.setColour (c.dark.interpolatedWith (c.accent, level));
        g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
        g.setColour (c.dark);
        g.drawEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, juce::jmax (1.0f, shorter * 0.05f));
        return;
    }

    const bool vertical = h > w;
    constexpr int segments = 12;
    const int lit = juce::roundToInt (level * (float) segments);
    const float along = vertical ? h : w, across = vertical ? w : h;
    const float step = along / (float) segments, gap = juce::jmax (1.0f, step * 0.15f);

    g.setColour (c.dark);
    g.fillRect (0.0f, 0.0f, w, h);
    for (int i = 0; i < segments; ++i)
    {
        const float share = (float) i / (float) segments;
        const juce::Colour on = share < 0.65f ? juce::Colour (0xFF3FD15A) : share < 0.85f ? juce::Colour (0xFFF2C12E) : juce::Colour (0xFFE5483B);
        g.setColour (i < lit ? on : c.base);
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
    const juce::Point<float> pivot (w * 0.5f, face.getBottom() + h * 0.15f);
    const float radius = juce::jmin (face.getWidth() * 0.48f, (pivot.y - face.getY()) * 0.86f);
    constexpr float sweep = 0.26f * MathConstants<float>::pi;
    juce::Path arc;
    arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, -sweep, sweep, true);
    g.setColour (juce::Colour (0xFF2A2622));
    g.strokePath (arc, juce::PathStrokeType (juce::jmax (1.5f, h * 0.015f)));
    juce::Path red;
    red.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, sweep * 0.45f, sweep, true);
    g.setColour (juce::Colour (0xFFC0392B));
    g.strokePath (red, juce::PathStrokeType (juce::jmax (3.0f, h * 0.04f)));
    g.setColour (juce::Colour (0xFF2A2622));
    for (int i = 0; i <= 10; ++i)
    {
        const float a = -sweep + (float) i / 10.0f * 2.0f * sweep;
        g.drawLine ({ polar (pivot, radius, a), polar (pivot, radius * (i % 5 == 0 ? 1.12f : 1.07f), a) }, juce::jmax (1.0f, h * 0.012f));
    }
    const float a = -sweep + juce::jlimit (0.0f, 1.0f, level) * 2.0f * sweep;
    g.setColour (juce::Colour (0xFF141414));
    g.drawLine ({ polar (pivot, radius * 0.25f, a), polar (pivot, radius * 1.1f, a) }, juce::jmax (1.5f, h * 0.012f));
}

void drawHotSpotFrame (juce::Graphics& g, const ImagePlan& plan, int lit, const Palette& c)
{
    for (int i = 0; i < plan.areas.size(); ++i)
    {
        const auto area = plan.areas.getReference (i).toFloat();
        const float corner = juce::jmin (area.getWidth(), area.getHeight()) * 0.2f;
        g.setColour (i == lit ? c.accent.withAlpha (0.85f) : c.dark.withAlpha (0.45f));
        g.fillRoundedRectangle (area, corner);
        g.setColour (i == lit ? c.light : c.light.withAlpha (0.45f));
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

    auto title = plan.name.upToLastOccurrenceOf (".", false, false).removeCharacters (" ");
    if (title.startsWith ("icon"))
        title = title.substring (4);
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
    static const juce::uint32 plates[] = { 0xFFE6DCC0, 0xFFB9BDC2, 0xFFC9A84E, 0xFF26262A, 0xFF8E2A22 };
    return juce::Colour (plates[hashText (family) % std::size (plates)]);
}

// A pedal's enclosure: a strong colour of the model's own.
juce::Colour enclosureOf (const juce::String& name)
{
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
    g.drawLine ({ polar (centre, r * 0.75f, turn), polar (centre, r * 0.75f, turn + MathConstants<float>::pi) },
                juce::jmax (1.0f, r * 0.3f));
}

// Eleven marks around a knob, 0 to 10, the long ones at 0, 5 and 10: painted on the faceplate.
void drawScale (juce::Graphics& g, juce::Rectangle<int> knob, juce::Colour colour)
{
    const auto centre = knob.toFloat().getCentre();
    const float r = (float) juce::jmin (knob.getWidth(), knob.getHeight()) * 0.5f;
    g.setColour (colour);
    for (int i = 0; i <= 10; ++i)
    {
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
    const auto disc = [&g, centre] (float r, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    };

    if (plan.look == Look::amp)
    {
        const float r = half * 0.74f;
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
            const float a = angle + (float) i * MathConstants<float>::twoPi / 18.0f;
            g.drawLine ({ polar (centre, r * 0.80f, a), polar (centre, r * 0.97f, a) }, juce::jmax (1.0f, r * 0.06f));
        }
        disc (r * 0.70f, juce::Colour (0xFF222222));
        g.setColour (juce::Colour (0xFFF0F0F0));
        g.drawLine ({ polar (centre, r * 0.25f, angle), polar (centre, r * 0.95f, angle) }, juce::jmax (1.5f, r * 0.10f));
        return;
    }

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
    const auto jewel = c.accent.withHue (0.0f + (c.accent.getHue() > 0.5f ? 0.0f : 0.08f)).withSaturation (0.85f);
    if (lit)
    {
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
    g.fillEllipse (centre.x - j * 0.35f, centre.y - j * 0.55f, j * 0.4f, j * 0.3f);
}

// A pedal's foot switch: the LED above a chrome stomp button.
void drawFootswitch (juce::Graphics& g, juce::Rectangle<float> area, bool lit)
{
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
    g.setColour (lit ? c.accent.withSaturation (0.9f).withBrightness (1.0f) : c.accent.withBrightness (0.22f));
    g.fillEllipse (centre.x - led, centre.y - led, 2.0f * led, 2.0f * led);
}

// The chrome bat lever of the switches and toggles on amps and pedals.
const Palette chromeLever { juce::Colour (0xFF6E7278), juce::Colour (0xFFE8EAEE), juce::Colour (0xFF1A1A1C), juce::Colour (0xFFD9DCE0) };

// An amp's power switch: the pilot lamp, a jewel that glows while the amp is on, centred above a bat
// toggle that is up when on, on every face whatever its shape (the lever keeps an upright plate).
void drawAmpPower (juce::Graphics& g, juce::Rectangle<float> face, bool lit, const Palette& c)
{
    auto lever = face;
    const auto lamp = lever.removeFromTop (face.getHeight() * 0.42f);
    lever = lever.withSizeKeepingCentre (juce::jmin (lever.getWidth(), lever.getHeight() * 0.8f), lever.getHeight());
    drawJewel (g, lamp, lit, c);
    juce::Graphics::ScopedSaveState state (g);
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
        if (plan.frames <= 3)
            return drawLever (g, w, h, k, plan.frames, chromeLever);
        return drawLookKnob (g, w, h, angleAt ((float) k / (float) (plan.frames - 1)), plan);
    }

    const bool lit = k == 1; // a toggle
    const auto face = (plan.face.isEmpty() ? juce::Rectangle<int> (plan.frameWidth, plan.frameHeight) : plan.face).toFloat();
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
    return juce::Colour (cloths[(hashText (family) >> 8) % std::size (cloths)]);
}

void drawGrilleCloth (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour cloth)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.toNearestInt());
    g.setGradientFill (juce::ColourGradient (cloth.brighter (0.15f), area.getTopLeft(), cloth.darker (0.35f), area.getBottomLeft(), false));
    g.fillRect (area);
    constexpr float step = 5.0f;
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
        g.drawHorizontalLine ((int) panel.getY() + 2, panel.getX() + corner, panel.getRight() - corner);
        const float screw = juce::jlimit (4.0f, 10.0f, panel.getHeight() * 0.05f);
        for (float x : { panel.getX() + screw * 2.2f, panel.getRight() - screw * 2.2f })
            for (float y : { panel.getY() + screw * 2.2f, panel.getBottom() - screw * 2.2f })
                drawScrew (g, { x, y }, screw, 0.8f);
    }

    g.setColour (pipingColour.darker (0.3f));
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
    auto text = title;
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
        ink = labels::inkOn (plate);
        for (const auto& knob : plan.knobs)
            drawScale (g, knob, ink);
        if (! plan.title.area.isEmpty())
            drawNamePlate (g, plan.title, c);
    }
    else if (plan.look == Look::pedal)
    {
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
        const float screw = shorter * 0.022f, inset = corner * 0.9f;
        for (auto corner_ : { box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight() })
            drawScrew (g, { corner_.x + (corner_.x < w * 0.5f ? inset : -inset), corner_.y + (corner_.y < h * 0.5f ? inset : -inset) },
                       screw, 0.6f);
        ink = labels::inkOn (colour);
        drawText (g, plan.title, ink, false);
    }
    else // rack face, or a mixing strip when taller than wide
    {
        g.fillAll (juce::Colour (0xFF2A2B2E));
        g.setColour (juce::Colour (0xFF323438));
        for (float y = 3.0f; y < h; y += 6.0f) // brushed
            g.drawHorizontalLine ((int) y, 0.0f, w);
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

    for (const auto& label : plan.labels)
        drawText (g, label, ink, engraved);
}

void drawFrame (juce::Graphics& g, const ImagePlan& plan, int k, const Palette& c)
{
    const float w = (float) plan.frameWidth, h = (float) plan.frameHeight;
    const float p = plan.span > 0 ? juce::jmin ((float) k / (float) plan.span, 1.0f) : 0.0f;

    if (plan.look != Look::plain && plan.kind == Kind::background)
        return drawLookBackground (g, plan, c);
    if (plan.look != Look::plain && (plan.kind == Kind::knob && ! plan.horizontal && ! plan.fat))
        return drawLookFrame (g, plan, k, p, c);
    if (plan.look != Look::plain && (plan.kind == Kind::switch3 || plan.kind == Kind::toggle))
        return drawLookFrame (g, plan, k, p, c);

    switch (plan.kind)
    {
        case Kind::background: drawBackground (g, plan, c); break;
        case Kind::knob:
            if (plan.horizontal)
                drawLinear (g, w, h, p, c, false);
            else if (plan.fat)
                drawLinear (g, w, h, p, c, true);
            else
                drawRotary (g, w, h, p, c);
            break;
        case Kind::switch3:
            if (plan.frames <= 3)
                drawLever (g, w, h, k, plan.frames, c);
            else
                drawRotary (g, w, h, (float) k / (float) (plan.frames - 1), c, plan.frames);
            break;
        case Kind::toggle:  drawToggle (g, w, h, k == 1, c); break;
        case Kind::vu:
            if (plan.look == Look::rack && w > h && h >= 60.0f)
                drawNeedleMeter (g, w, h, p);
            else
                drawMeter (g, w, h, p, c);
            break;
        case Kind::hotspot: drawHotSpotFrame (g, plan, k, c); break;
        case Kind::icon:    drawIcon (g, plan, c); break;
    }
}

//==============================================================================
// Uses: what each widget of a built panel asks of its picture.

struct BuiltPanel
{
    explicit BuiltPanel (const juce::String& text)
    {
        BrastokGUI::createComponentsFromXml (background, text, components, rectangles, backgroundRectangle, nullptr);
    }

    BrastokGUI::GearPanelBackground background;
    juce::OwnedArray<juce::Component> components;
    juce::Array<juce::Rectangle<int>> rectangles;
    juce::Rectangle<int> backgroundRectangle;
};

struct Use
{
    ImagePlan plan;              // the picture this use asks for
    juce::String description;    // kind and id, for the lists
    juce::Component* widget = nullptr; // null for the background
    juce::String problem;        // why no picture can be planned for it
};

// The image name, kind and frames of a widget; an empty name when it names no picture.
ImagePlan describeWidget (const juce::Component& widget)
{
    ImagePlan plan;
    if (auto* toggleSwitch = dynamic_cast<const Switch3*> (&widget))
    {
        plan.kind = Kind::switch3;
        plan.name = toggleSwitch->switchImageName;
        plan.frames = toggleSwitch->positionCount;
    }
    else if (auto* knob = dynamic_cast<const Knob*> (&widget))
    {
        plan.kind = Kind::knob;
        plan.name = knob->imageName;
        plan.frames = knob->frameCount;
        plan.span = knob->frameCount - 1 + (knob->stepped ? 1 : 0) - (knob->wantsOffset ? 1 : 0);
        plan.horizontal = knob->getSliderStyle() == juce::Slider::LinearHorizontal;
        plan.fat = knob->fat;
        plan.grid = ! ((knob->frameCount >= 4 || knob->stepped) && ! knob->fat); // or too wide: below
    }
    else if (auto* toggle = dynamic_cast<const Toggle*> (&widget))
    {
        plan.kind = Kind::toggle;
        plan.name = toggle->imageName;
        plan.frames = toggle->frameCount;
    }
    else if (auto* meter = dynamic_cast<const VUMeter*> (&widget))
    {
        plan.kind = Kind::vu;
        plan.name = meter->imageName;
        plan.frames = meter->frameCount;
        plan.span = meter->frameCount - (meter->frameCount < 11 ? 1 : 0) - (meter->wantsOffset ? 1 : 0);
        plan.fat = meter->fat;
        plan.grid = ! (meter->frameCount >= 11 && ! meter->fat);
    }
    else if (auto* hotSpot = dynamic_cast<const HotSpot*> (&widget))
    {
        plan.kind = Kind::hotspot;
        plan.name = hotSpot->imageName;
        plan.frames = hotSpot->areaCount;
        for (auto area : hotSpot->areas) // halved from the layout's image-scale numbers: back at image scale
            plan.areas.add ({ area.getX() * 2, area.getY() * 2, area.getWidth() * 2, area.getHeight() * 2 });
    }
    plan.name = storeName (plan.name);
    return plan;
}

// Sizes and limits: a picture the store would refuse to decode is not drawn.
juce::String sizeProblem (ImagePlan& plan, juce::Rectangle<int> layoutRectangle)
{
    const auto w = (juce::int64) layoutRectangle.getWidth() * 2, h = (juce::int64) layoutRectangle.getHeight() * 2;
    if (w <= 0 || h <= 0)
        return "its size " + juce::String (layoutRectangle.getWidth()) + " x " + juce::String (layoutRectangle.getHeight()) + " holds no pixel";
    if (plan.frames <= 0)
        return "it has no frames";
    if (w > ImageDecoding::maxSide || h > ImageDecoding::maxSide)
        return "a frame of " + juce::String (w) + " x " + juce::String (h) + " is larger than the store decodes";

    plan.frameWidth = (int) w;
    plan.frameHeight = (int) h;

    // A strip that is not taller than wide is read as the grid (knob and meter).
    if ((plan.kind == Kind::knob || plan.kind == Kind::vu) && w >= h * plan.frames)
        plan.grid = true;

    const auto decodes = [&plan]
    {
        const auto pixels = (juce::int64) plan.width() * plan.height();
        return plan.width() <= ImageDecoding::maxSide && plan.height() <= ImageDecoding::maxSide && pixels <= ImageDecoding::maxPixels;
    };

    // A knob's strip too tall for the store (a large pedal of many frames) is drawn as the ten-column grid,
    // which the knob reads from a picture that is not taller than wide.
    if (! decodes() && plan.kind == Kind::knob && ! plan.grid && plan.frames >= 10)
    {
        plan.grid = true;
        if (! decodes() || plan.width() < plan.height())
            plan.grid = false;
    }

    if (! decodes())
        return "its picture of " + juce::String (plan.width()) + " x " + juce::String (plan.height()) + " is larger than the store decodes";
    return {};
}

// The title of a background: the name its unit shows in the footer and the browser when one layout uses
// it, else the picture's own name.
juce::String titleText (const ImagePlan& plan)
{
    if (plan.gears.size() == 1 && plan.unitName.isNotEmpty())
        return plan.look == Look::pedal ? plan.unitName.toUpperCase() : plan.unitName;
    auto title = plan.gears.size() == 1 ? plan.gears[0] : plan.name.upToLastOccurrenceOf (".", false, false);
    if (plan.gears.size() > 1 && title.endsWith ("BG") && title.length() > 2)
        title = title.dropLastCharacters (2);
    if (plan.gears.size() == 1 && title.contains ("Processor") && title.length() > 9)
        title = title.replace ("Processor", "");
    return plan.look == Look::pedal ? title.toUpperCase() : title;
}

// The title where no widget is: on an amp centred on its grille cloth; else (or when the grille has no
// room) the highest free band of the rows shown, centred, else at the left or right; smaller when nothing
// is free; none when no size fits.
ImagePlan::Label placeTitle (const ImagePlan& plan, const std::vector<juce::Rectangle<int>>& taken)
{
    const auto text = titleText (plan);
    const int w = plan.frameWidth, h = plan.frameHeight;
    const int margin = juce::jmax (6, juce::jmin (w, h) / 22);
    const bool amp = plan.look == Look::amp;
    const auto shown = plan.shown.isEmpty() ? juce::Rectangle<int> (w, h) : plan.shown;
    const auto sizeOf = [&] (float height)
    {
        const int th = juce::roundToInt (height * (amp ? 1.45f : 1.2f));
        return std::pair { textWidth (text, th) + (amp ? th : 0), th };
    };
    const float largest = juce::jlimit (16.0f, 80.0f, (float) h * 0.085f);

    if (amp && ! plan.grille.isEmpty())
        for (float height = largest; height >= 10.0f; height *= 0.85f)
        {
            const auto [tw, th] = sizeOf (height);
            const auto area = juce::Rectangle<int> (tw, th).withCentre (plan.grille.getCentre());
            if (plan.grille.reduced (margin / 2).contains (area) && ! touchesAny (area.expanded (2), taken))
                return { text, area };
        }

    for (float height = largest; height >= 10.0f; height *= 0.85f)
    {
        const auto [tw, th] = sizeOf (height);
        if (tw > w - 2 * margin)
            continue; // too long for the panel at this size
        for (int y = juce::jmax (margin, shown.getY() + margin / 2); y + th <= juce::jmin (h - margin, shown.getBottom() - margin / 2); y += 2)
            for (int x : { (w - tw) / 2, margin, w - margin - tw })
                if (juce::Rectangle<int> area (x, y, tw, th); ! touchesAny (area.expanded (2), taken))
                    return { text, area };
    }
    return {};
}

// An amp's face in the rows the editor shows of it: the control panel across the face around every
// widget (with room for a label above and below), the grille cloth in the larger part left above or
// below it.
void planAmpFace (ImagePlan& plan)
{
    const auto picture = juce::Rectangle<int> (plan.frameWidth, plan.frameHeight);
    const auto used = plan.extent;
    // The editor moves a panel whose widgets reach under its bands (SlotPanel): the rows it shows move
    // the other way on the picture.
    using AmpView = BrastokGUI::AmpView;
    const float slotPerPixel = (float) AmpView::ampSlotHeight / (float) juce::jmax (1, plan.frameHeight);
    const int shift = AmpView::shiftToShow ((used.toFloat() * slotPerPixel).toNearestInt());
    plan.shown = AmpView::clearAreaOf (picture.toFloat()).translated (0.0f, (float) -shift / slotPerPixel)
                     .getSmallestIntegerContainer().getIntersection (picture);
    const auto face = plan.shown.reduced (juce::jmax (4, plan.frameWidth / 120), juce::jmax (4, plan.frameHeight / 70));
    if (used.isEmpty())
    {
        plan.grille = face;
        return;
    }
    const int pad = juce::jmax (8, plan.frameHeight / 28); // a label's room
    plan.controlPanel = juce::Rectangle<int> (face.getX(), used.getY() - pad, face.getWidth(), used.getHeight() + 2 * pad)
                            .getUnion (used.expanded (pad / 2)).getIntersection (picture);
    const int gap = juce::jmax (4, pad / 2);
    const auto above = face.withBottom (juce::jmax (face.getY(), plan.controlPanel.getY() - gap));
    const auto below = face.withTop (juce::jmin (face.getBottom(), plan.controlPanel.getBottom() + gap));
    plan.grille = above.getHeight() >= below.getHeight() ? above : below;
    if (plan.grille.getHeight() < pad)
        plan.grille = {};
}

// The part of a toggle's rectangle that no other widget of the panel covers (frame pixels): the band below
// or above the widgets stacked over it, whichever is larger; the whole frame when none is.
juce::Rectangle<int> freeFace (const BuiltPanel& panel, int index)
{
    const auto r = panel.rectangles[index];
    int top = r.getY(), bottom = r.getBottom();
    bool covered = false;
    // Boxes that meet at their transparent corners (a quarter of the smaller one at most) cover nothing.
    const auto area = [] (juce::Rectangle<int> a) { return (juce::int64) a.getWidth() * a.getHeight(); };
    for (int i = 0; i < panel.rectangles.size(); ++i)
        if (const auto other = panel.rectangles[i];
            i != index && area (other.getIntersection (r)) * 4 > juce::jmin (area (other), area (r)))
        {
            covered = true;
            top = juce::jmax (top, panel.rectangles[i].getBottom());
            bottom = juce::jmin (bottom, panel.rectangles[i].getY());
        }
    if (! covered)
        return {};
    const auto below = r.withTop (juce::jmin (top, r.getBottom())), above = r.withBottom (juce::jmax (bottom, r.getY()));
    const auto face = below.getHeight() >= above.getHeight() ? below : above;
    return face.getHeight() >= 8 ? (face - r.getPosition()) * 2 : juce::Rectangle<int>();
}

// What a knob of the look draws of its frame: the share of half its shorter side that its disc (on an amp
// the scale around it) covers; 1 for a widget that draws its whole frame.
float discShare (const juce::Component& widget, Look look)
{
    const auto* knob = dynamic_cast<const Knob*> (&widget);
    if (knob == nullptr || knob->fat || knob->getSliderStyle() == juce::Slider::LinearHorizontal)
        return 1.0f;
    if (auto* toggleSwitch = dynamic_cast<const Switch3*> (&widget))
        return toggleSwitch->positionCount > 3 && look != Look::plain ? (look == Look::amp ? 0.78f : 0.9f) : 1.0f;
    switch (look)
    {
        case Look::amp:   return 0.98f; // the scale marks reach 0.97
        case Look::pedal: return 0.9f;
        case Look::rack:  return 0.86f;
        case Look::plain: return 0.98f;
    }
    return 1.0f;
}

// The part of widget `index` that shows (image pixels, in the layout's place): a knob the square around its
// disc, a stacked toggle the part it draws, hot spots their areas, the others their whole rectangles.
juce::Rectangle<int> shownArea (const BuiltPanel& panel, int index, Look look)
{
    auto area = panel.rectangles[index] * 2;
    if (dynamic_cast<const Toggle*> (panel.components[index]) != nullptr)
        if (const auto face = freeFace (panel, index); ! face.isEmpty())
            area = face + area.getPosition(); // a toggle stacked under others shows only this part
    if (auto* hotSpot = dynamic_cast<const HotSpot*> (panel.components[index]); hotSpot != nullptr && ! hotSpot->areas.isEmpty())
    {
        juce::Rectangle<int> drawn; // its areas, halved from the layout's picture scale
        for (auto a : hotSpot->areas)
            drawn = drawn.isEmpty() ? a * 2 : drawn.getUnion (a * 2);
        area = (drawn + area.getPosition()).getIntersection (area);
    }
    if (const float share = discShare (*panel.components[index], look); share < 1.0f)
    {
        const float side = (float) juce::jmin (area.getWidth(), area.getHeight()) * share;
        area = area.toFloat().withSizeKeepingCentre (side, side).getSmallestIntegerContainer();
    }
    return area;
}

// What a player takes widget `index` for (image pixels, in the layout's place), as a label's nearness to it
// is judged: a rotary knob the square centred in its rectangle, hot spots their areas, the others their
// whole rectangles.
juce::Rectangle<int> boxArea (const BuiltPanel& panel, int index)
{
    auto area = panel.rectangles[index] * 2;
    auto* widget = panel.components[index];
    if (auto* knob = dynamic_cast<const Knob*> (widget); knob != nullptr && knob->isRotary() && ! knob->fat)
        return area.withSizeKeepingCentre (juce::jmin (area.getWidth(), area.getHeight()), juce::jmin (area.getWidth(), area.getHeight()));
    if (auto* hotSpot = dynamic_cast<const HotSpot*> (widget); hotSpot != nullptr && ! hotSpot->areas.isEmpty())
    {
        juce::Rectangle<int> areas;
        for (auto a : hotSpot->areas)
            areas = areas.isEmpty() ? a * 2 : areas.getUnion (a * 2);
        return (areas + area.getPosition()).getIntersection (area);
    }
    return area;
}

// The controls of a panel (knobs, switches, toggles, selectors) with the text they are labelled by, at
// image scale (area: the part of the widget that shows, shownArea).
std::vector<ImagePlan::Label> wantedLabels (const BuiltPanel& panel, const Layout& layout, std::vector<juce::Rectangle<int>>* boxes = nullptr)
{
    // What a widget does, where the layout says so (its help text), by id.
    std::map<juce::String, juce::String> help;
    if (const auto root = juce::parseXML (layout.text))
        for (auto* element : root->getChildIterator())
            if (element->hasAttribute ("help"))
                help[element->getStringAttribute ("id")] = element->getStringAttribute ("help");
    std::vector<ImagePlan::Label> labels;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> labelled;
    for (int i = 0; i < panel.components.size(); ++i)
    {
        auto* widget = panel.components[i];
        const bool control = dynamic_cast<const Knob*> (widget) != nullptr || dynamic_cast<const Toggle*> (widget) != nullptr
                             || dynamic_cast<const HotSpot*> (widget) != nullptr
                             || dynamic_cast<const ComboBoxButtons*> (widget) != nullptr;
        if (! control || widget->getComponentID().isEmpty())
            continue;
        const auto id = widget->getComponentID();
        const auto area = shownArea (panel, i, layout.look);
        // Two widgets of one parameter stacked on each other (a switch and its hot spots) take one label.
        if (std::any_of (labelled.begin(), labelled.end(), [&] (const auto& other) { return other.first == id && other.second.intersects (area); }))
            continue;
        labelled.push_back ({ id, area });
        labels.push_back ({ labels::labelText (layout, id, help.count (id) > 0 ? help[id] : juce::String()), area });
        if (boxes != nullptr)
            boxes->push_back (boxArea (panel, i));
    }
    return labels;
}

std::vector<Use> usesOf (BuiltPanel& panel, const Layout& layout)
{
    const auto& gear = layout.gear;
    std::vector<Use> uses;

    if (const auto name = storeName (panel.background.imageName); name.isNotEmpty())
    {
        Use use;
        use.plan.kind = Kind::background;
        use.plan.name = name;
        use.description = "background";
        use.problem = sizeProblem (use.plan, panel.backgroundRectangle);
        const int slotHeight = layout.slotHeight > 0 ? layout.slotHeight : panel.backgroundRectangle.getHeight();
        use.plan.shownScale = (float) slotHeight / (float) juce::jmax (1, 2 * panel.backgroundRectangle.getHeight());
        uses.push_back (std::move (use));
    }

    for (int i = 0; i < panel.components.size(); ++i)
    {
        auto* widget = panel.components[i];
        Use use;
        use.plan = describeWidget (*widget);
        if (use.plan.name.isEmpty())
            continue;
        use.widget = widget;
        use.plan.id = widget->getComponentID();
        if (use.plan.kind == Kind::toggle)
            use.plan.face = freeFace (panel, i);
        use.description = kindName (use.plan.kind) + " \"" + widget->getComponentID() + "\"";
        use.problem = sizeProblem (use.plan, panel.rectangles[i]);
        uses.push_back (std::move (use));
    }

    for (auto& use : uses)
    {
        use.plan.gear = gear;
        use.plan.unitName = layout.name;
        use.plan.look = layout.look;
        use.plan.family = layout.family;
    }
    return uses;
}

// The parts of a panel's widgets that show on its background's picture and what a player takes them for
// (image pixels), added to `plan`; those off the picture are left out.
void addWidgetAreas (const BuiltPanel& panel, Look look, ImagePlan& plan)
{
    const auto origin = panel.backgroundRectangle.getPosition() * 2;
    const auto picture = juce::Rectangle<int> (panel.backgroundRectangle.getWidth(), panel.backgroundRectangle.getHeight()) * 2;
    for (int i = 0; i < panel.rectangles.size(); ++i)
        if (const auto area = shownArea (panel, i, look) - origin; area.intersects (picture))
        {
            plan.widgets.push_back (area);
            plan.boxes.push_back (boxArea (panel, i) - origin);
        }
}

// What a background shows of its first layout's widgets: the labels wanted, the knobs' scales and the
// meters' bezels.
void describeFace (const BuiltPanel& panel, const Layout& layout, ImagePlan& plan)
{
    const auto origin = panel.backgroundRectangle.getPosition();
    plan.labelBoxes.clear();
    plan.labels = wantedLabels (panel, layout, &plan.labelBoxes);
    for (auto& label : plan.labels)
        label.area = label.area - origin * 2;
    for (auto& box : plan.labelBoxes)
        box = box - origin * 2;
    for (int i = 0; i < panel.components.size(); ++i)
    {
        const auto area = (panel.rectangles[i] - origin) * 2;
        auto* knob = dynamic_cast<const Knob*> (panel.components[i]);
        if (knob != nullptr && dynamic_cast<const Switch3*> (knob) == nullptr && ! knob->fat
            && knob->getSliderStyle() != juce::Slider::LinearHorizontal)
            plan.knobs.push_back (area);
        if (dynamic_cast<const VUMeter*> (panel.components[i]) != nullptr)
            plan.meters.push_back (area);
    }
}

// Whether two layouts of one background want the same labels, scales and bezels on it.
bool sameFace (const ImagePlan& a, const ImagePlan& b)
{
    const auto sameLabels = std::equal (a.labels.begin(), a.labels.end(), b.labels.begin(), b.labels.end(),
                                        [] (const auto& x, const auto& y) { return x.text == y.text && x.area == y.area && x.upright == y.upright; });
    return sameLabels && a.knobs == b.knobs && a.meters == b.meters;
}

// The frames a widget shows at its minimum and maximum; empty rectangles where it shows none.
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> framesAtTheEnds (juce::Component& widget)
{
    if (auto* toggleSwitch = dynamic_cast<Switch3*> (&widget))
    {
        toggleSwitch->setValue (0.0, juce::dontSendNotification);
        const auto first = toggleSwitch->sourceFrame();
        toggleSwitch->setValue (toggleSwitch->positionCount - 1, juce::dontSendNotification);
        return { first, toggleSwitch->sourceFrame() };
    }
    if (auto* knob = dynamic_cast<Knob*> (&widget))
    {
        knob->setValue (knob->getMinimum(), juce::dontSendNotification);
        const auto first = knob->sourceFrame();
        knob->setValue (knob->getMaximum(), juce::dontSendNotification);
        return { first, knob->sourceFrame() };
    }
    if (auto* toggle = dynamic_cast<Toggle*> (&widget))
    {
        toggle->setToggleState (false, juce::dontSendNotification);
        const auto first = toggle->sourceFrame();
        toggle->setToggleState (true, juce::dontSendNotification);
        return { first, toggle->sourceFrame() };
    }
    if (auto* meter = dynamic_cast<VUMeter*> (&widget))
    {
        meter->level = 0.0f;
        const auto first = meter->sourceFrame();
        meter->level = 1.0f;
        return { first, meter->sourceFrame() };
    }
    if (auto* hotSpot = dynamic_cast<HotSpot*> (&widget))
    {
        hotSpot->selectedIndex = 0;
        const auto first = hotSpot->sourceFrame();
        hotSpot->selectedIndex = hotSpot->areaCount - 1;
        return { first, hotSpot->sourceFrame() };
    }
    return {};
}

juce::Image imageOf (const juce::Component& widget)
{
    if (auto* knob = dynamic_cast<const Knob*> (&widget))
        return knob->image;
    if (auto* toggle = dynamic_cast<const Toggle*> (&widget))
        return toggle->image;
    if (auto* meter = dynamic_cast<const VUMeter*> (&widget))
        return meter->image;
    if (auto* hotSpot = dynamic_cast<const HotSpot*> (&widget))
        return hotSpot->image;
    return {};
}

// Why the widget of `use` cannot draw its picture from `image`, or empty.
juce::String drawingProblem (const Use& use, const juce::Image& image)
{
    if (image.isNull())
        return "it is not in the pack";
    if (use.widget == nullptr || dynamic_cast<VectorKnob*> (use.widget) != nullptr)
        return {}; // a background is drawn whole; a vector knob draws no picture

    const auto [first, last] = framesAtTheEnds (*use.widget);
    if (FilmStrip::holdsFrame (image, first) && FilmStrip::holdsFrame (image, last))
        return {};
    if (use.plan.grid && use.plan.frames < 10)
        return "grid under ten frames";
    return juce::String ("no frame at the ") + (FilmStrip::holdsFrame (image, first) ? "maximum" : "minimum");
}
} // namespace

//==============================================================================
int ImagePlan::width() const noexcept
{
    return grid ? 10 * frameWidth : frameWidth;
}

int ImagePlan::height() const noexcept
{
    if (kind == Kind::background || kind == Kind::icon)
        return frameHeight;
    return grid ? juce::jmax (1, frames / 10) * frameHeight : frames * frameHeight;
}

juce::Rectangle<int> ImagePlan::cell (int k) const noexcept
{
    if (! grid)
        return { 0, k * frameHeight, frameWidth, frameHeight };
    const int rows = juce::jmax (1, frames / 10);
    return { (k / rows) * frameWidth, (k % rows) * frameHeight, frameWidth, frameHeight };
}

std::unique_ptr<GearProcessor> unitOf (const juce::String& gear)
{
    const auto& factory = RadeRedavuvo2::builtInGearFactory();
    const auto& text = GearLayouts::find (gear);
    if (auto unit = factory.create (gear); text.isEmpty() || unit->getGuiXml() == text)
        return unit;

    // The catalogue key of each layout text, from one unit of every key.
    static const std::map<juce::String, juce::String> keyOfText = [&factory]
    {
        std::map<juce::String, juce::String> keys;
        for (const auto& key : factory.keys())
            keys.emplace (factory.create (key)->getGuiXml(), key);
        return keys;
    }();
    const auto found = keyOfText.find (text);
    return factory.create (found != keyOfText.end() ? found->second : gear);
}

namespace
{
// The look and family of a registry row, from the writer of its text.
std::pair<Look, juce::String> lookOf (const GearLayouts::LayoutText& row)
{
    using Writer = juce::String (*)();
    static const Writer mixing[] = {
        &MixingLayouts::vraksel, &MixingLayouts::barlum,  &MixingLayouts::kadun,   &MixingLayouts::livrix,
        &MixingLayouts::krastis, &MixingLayouts::nuvnel,  &MixingLayouts::rotlan,  &MixingLayouts::kliklis,
        &MixingLayouts::grorven, &MixingLayouts::trekmar, &MixingLayouts::spura,   &MixingLayouts::savper,
        &MixingLayouts::trusdar, &MixingLayouts::deessor, &MixingLayouts::gate,    &MixingLayouts::hplp,
        &MixingLayouts::drumGate, &MixingLayouts::transientPlus,
    };
    if (row.writeFor == &DrivePedalLayouts::write || row.writeFor == &EffectPedalLayouts::write)
        return { Look::pedal, "pedals" };
    if (row.writeFor == &RackEffectLayouts::write)
        return { Look::rack, "rack" };
    if (std::find (std::begin (mixing), std::end (mixing), row.write) != std::end (mixing))
        return { Look::rack, "mixing" };
    if (row.writeFor == &KorvaneLayouts::write)
    {
        // The second-generation amps are amps like the others, one family per picture folder; its
        // pedals keep the plain look.
        const auto panels = KorvaneLayouts::panels();
        const auto panel = std::find_if (panels.begin(), panels.end(), [&row] (const auto& p) { return juce::String (p.model) == row.gear; });
        if (panel != panels.end() && ! panel->pedal)
            return { Look::amp, juce::String ("impulse_pair/") + panel->folder };
        return { Look::plain, "players" };
    }
    if (row.write == &SnapshotLayouts::snapshotPlayer || juce::String (row.gear) == "BlankFXProcessor")
        return { Look::plain, "players" };
    if (row.writeFor == &SnapshotLayouts::embeddedUnit)
        return { Look::amp, "snapshot" };
    // The amp heads and combos, one family per folder.
    static const Writer heads[] = { &HeadLayouts::tulvo, &HeadLayouts::sitvik, &HeadLayouts::brenvi };
    static const Writer fixedChain[] = {
        &FixedChainLayouts::hovdar,  &FixedChainLayouts::kosdor,  &FixedChainLayouts::tutkel, &FixedChainLayouts::narlo,
        &FixedChainLayouts::skokzor, &FixedChainLayouts::zevros,  &FixedChainLayouts::tovnis, &FixedChainLayouts::ditnel,
        &FixedChainLayouts::statvak, &FixedChainLayouts::klakni,  &FixedChainLayouts::klukra, &FixedChainLayouts::flotrel,
        &FixedChainLayouts::drokzel, &FixedChainLayouts::klanma,
    };
    if (std::find (std::begin (heads), std::end (heads), row.write) != std::end (heads))
        return { Look::amp, "heads" };
    if (std::find (std::begin (fixedChain), std::end (fixedChain), row.write) != std::end (fixedChain))
        return { Look::amp, "fixed_chain" };
    return { Look::amp, "core_based" };
}

std::vector<Layout::Parameter> parametersOf (GearProcessor* unit)
{
    std::vector<Layout::Parameter> parameters;
    if (auto* manager = unit != nullptr ? unit->getDirtManager() : nullptr)
        for (const auto& id : manager->parameterIds)
            if (auto* parameter = manager->parameterState.getParameter (id))
                parameters.push_back ({ id, parameter->getName (64), parameter->getDefaultValue() });

    // A name that several parameters share, or that has nothing of its id (a placeholder), names none of
    // them: the id, in words, stands in.
    const auto compact = [] (const juce::String& text) { return text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789"); };
    for (auto& parameter : parameters)
    {
        const auto id = compact (parameter.id), name = compact (parameter.name);
        const bool related = id.isNotEmpty() && name.isNotEmpty()
                             && (name.startsWith (id.substring (0, 3)) || id.startsWith (name.substring (0, 3)));
        if (! related || std::count_if (parameters.begin(), parameters.end(), [&parameter] (const auto& p) { return p.name == parameter.name; }) > 1)
            parameter.name = labels::wordsOf (parameter.id);
    }
    return parameters;
}
} // namespace

namespace
{
const juce::StringArray& ampRowIds()
{
    static const juce::StringArray ids = []
    {
        juce::StringArray found;
        for (const auto& row : MenuCatalogue::ampRows())
            found.add (row.id);
        return found;
    }();
    return ids;
}
} // namespace

std::vector<Layout> registeredLayouts()
{
    std::vector<Layout> layouts;
    for (const auto& row : GearLayouts::registry())
    {
        const auto [look, family] = lookOf (row);
        const auto text = GearLayouts::find (row.gear);
        const auto unit = unitOf (row.gear);
        // The name only of a unit whose panel this is (not the empty unit's "None").
        const bool own = unit != nullptr && text.isNotEmpty() && unit->getGuiXml() == text;
        // Amps and the players of the amp list show in the amp slot, the rest in the pre and post slots.
        const bool inAmpSlot = look == Look::amp || ampRowIds().contains (row.gear);
        layouts.push_back ({ row.gear, text, look, family, parametersOf (unit.get()), own ? unit->getCurrentItemName().trim() : juce::String(),
                             inAmpSlot ? BrastokGUI::AmpView::ampSlotHeight : BrastokGUI::GearView::slotHeight });
    }
    return layouts;
}

LayoutImages imagesOf (const Layout& layout)
{
    LayoutImages images;
    BuiltPanel panel (layout.text);
    for (const auto& use : usesOf (panel, layout))
    {
        if (use.problem.isNotEmpty())
            images.problems.add (layout.gear + ": " + use.description + " cannot draw " + use.plan.name + ": " + use.problem);
        else
            images.drawn.addIfNotAlreadyThere (use.plan.name);
    }
    return images;
}

juce::Image draw (const ImagePlan& plan)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, plan.width()), juce::jmax (1, plan.height()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    const auto palette = paletteFor (plan.name);
    const int frames = plan.kind == Kind::background || plan.kind == Kind::icon ? 1 : plan.frames;

    for (int k = 0; k < frames; ++k)
    {
        const auto cell = plan.cell (k);
        if (! image.getBounds().contains (cell))
            continue; // a grid that cannot hold every frame: the widget never shows those

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cell);
        g.setOrigin (cell.getPosition());
        drawFrame (g, plan, k, palette);
    }
    return image;
}

juce::Image withoutLabels (const ImagePlan& plan, const juce::Image& picture)
{
    auto bare = picture.createCopy();
    if (plan.kind != Kind::background || plan.labels.empty())
        return bare;
    auto unlabelled = plan;
    unlabelled.labels.clear();
    juce::RectangleList<int> where;
    for (const auto& label : plan.labels)
        where.add (label.area.expanded (4));
    juce::Graphics g (bare);
    g.reduceClipRegion (where);
    drawFrame (g, unlabelled, 0, paletteFor (plan.name));
    return bare;
}

juce::StringArray registeredIcons()
{
    return MenuCatalogue::iconFiles();
}

juce::String cacheKey (const std::vector<Layout>& layouts, const juce::StringArray& icons)
{
    auto hash = hashText ("panel images " + juce::String (generatorVersion));
    for (const auto& layout : layouts)
    {
        hash = hashText (layout.text, hashText (layout.gear, hash));
        hash = hashText (layout.family, hashText (juce::String ((int) layout.look), hash));
        hash = hashText (layout.name, hash);
        for (const auto& parameter : layout.parameters)
            hash = hashText (parameter.name, hashText (parameter.id, hash));
    }
    for (const auto& icon : icons)
        hash = hashText (icon, hashText ("icon", hash));
    return juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16);
}

Result planImages (const std::vector<Layout>& layouts, const juce::StringArray& icons)
{
    Result result;
    std::map<juce::String, size_t> planOf; // store name -> index in result.images
    std::map<juce::String, juce::String> firstUse;
    std::set<juce::String> facesDiffer; // backgrounds whose layouts label, scale or bezel other places

    for (const auto& layout : layouts)
    {
        BuiltPanel panel (layout.text);
        for (auto& use : usesOf (panel, layout))
        {
            const auto where = layout.gear + "'s " + use.description + " of " + juce::String (use.plan.frames) + " frames";
            if (use.problem.isNotEmpty())
            {
                result.problems.add (layout.gear + ": " + use.description + " cannot draw " + use.plan.name + ": " + use.problem);
                continue;
            }

            const auto found = planOf.find (use.plan.name);
            if (use.plan.kind == Kind::background)
            {
                auto& shown = found == planOf.end() ? use.plan : result.images[found->second];
                addWidgetAreas (panel, layout.look, shown);
                const auto picture = juce::Rectangle<int> (panel.backgroundRectangle.getWidth(), panel.backgroundRectangle.getHeight()) * 2;
                for (auto r : panel.rectangles)
                    if (const auto area = (r - panel.backgroundRectangle.getPosition()) * 2; area.intersects (picture))
                        shown.extent = shown.extent.isEmpty() ? area : shown.extent.getUnion (area);
            }
            if (found == planOf.end())
            {
                if (use.plan.kind == Kind::background)
                    describeFace (panel, layout, use.plan);
                use.plan.gears.add (layout.gear);
                planOf[use.plan.name] = result.images.size();
                firstUse[use.plan.name] = where;
                result.images.push_back (std::move (use.plan));
                continue;
            }

            auto& plan = result.images[found->second];
            plan.gears.addIfNotAlreadyThere (layout.gear);
            if (use.plan.kind == Kind::background)
            {
                ImagePlan face;
                describeFace (panel, layout, face);
                if (! sameFace (face, plan))
                    facesDiffer.insert (plan.name);
            }
            // A knob strip that another use reads as the ten-column grid (a fat knob) is drawn as that grid
            // when it comes out wider than tall: the strip's readers then read it as the grid too.
            const bool gridServesBoth = plan.kind == Kind::knob && use.plan.kind == Kind::knob && plan.frames == use.plan.frames
                                        && plan.frames >= 10 && plan.frames % 10 == 0
                                        && 10 * (juce::int64) plan.frameWidth >= (juce::int64) (plan.frames / 10) * plan.frameHeight;
            if (plan.grid != use.plan.grid && gridServesBoth)
                plan.grid = true;
            // Otherwise a strip read as the grid shows slices of the other's frames.
            else if (plan.kind != use.plan.kind || plan.frames != use.plan.frames || plan.grid != use.plan.grid)
                result.problems.add (use.plan.name + ": " + where + (use.plan.grid ? " (grid)" : "") + " conflicts with "
                                     + firstUse[use.plan.name] + (plan.grid ? " (grid)" : "") + " (the first use wins)");
        }
    }

    for (const auto& icon : icons)
    {
        const auto name = storeName (icon);
        if (name.isEmpty())
            continue;
        if (const auto found = planOf.find (name); found != planOf.end())
        {
            if (result.images[found->second].kind != Kind::icon)
                result.problems.add (name + ": a browser icon conflicts with " + firstUse[name] + " (the first use wins)");
            continue;
        }
        ImagePlan plan;
        plan.name = name;
        plan.gear = "gear browser";
        plan.kind = Kind::icon;
        plan.frameWidth = iconWidth;
        plan.frameHeight = iconHeight;
        planOf[name] = result.images.size();
        firstUse[name] = "a browser icon";
        result.images.push_back (std::move (plan));
    }

    // Labels, scales and bezels only on a background whose layouts agree on them; then the labels, in a
    // size a player reads in the slot, and the title where no widget is.
    for (auto& plan : result.images)
    {
        if (plan.kind != Kind::background)
            continue;
        if (facesDiffer.count (plan.name) > 0)
        {
            result.problems.add (plan.name + ": its layouts (" + plan.gears.joinIntoString (", ") + ") differ in labels, scales or bezels: it shows none");
            plan.labels.clear();
            plan.knobs.clear();
            plan.meters.clear();
        }
        if (plan.look == Look::amp)
            planAmpFace (plan);
        auto bounds = juce::Rectangle<int> (plan.frameWidth, plan.frameHeight).reduced (4);
        if (! plan.controlPanel.isEmpty()) // on the control panel, in the rows the amp view shows
            bounds = plan.controlPanel.getIntersection (plan.shown).reduced (4, 2);
        // The widgets a player sees: in the rows the amp view shows, on the picture.
        const auto seen = plan.shown.isEmpty() ? juce::Rectangle<int> (plan.frameWidth, plan.frameHeight) : plan.shown;
        std::vector<ImagePlan::Label> wanted;
        std::vector<juce::Rectangle<int>> wantedBoxes;
        for (size_t i = 0; i < plan.labels.size(); ++i)
            if (seen.contains (plan.labels[i].area.getCentre()))
            {
                wanted.push_back (plan.labels[i]);
                wantedBoxes.push_back (plan.labelBoxes[i]);
            }
        plan.labels = labels::placeLabels (wanted, wantedBoxes, bounds, plan.widgets, plan.boxes, labels::smallestLabelHeight (plan.shownScale));
        plan.labelBoxes.clear();
        for (size_t i = 0, placed = 0; i < wanted.size(); ++i)
        {
            // Placed labels keep the order wanted; a shortened one ends as its whole text does.
            if (placed < plan.labels.size() && wanted[i].text.endsWith (plan.labels[placed].text))
                ++placed;
            else
                result.problems.add (plan.name + ": no place for the label \"" + wanted[i].text + "\"");
        }
        auto taken = plan.widgets;
        for (const auto& label : plan.labels)
            taken.push_back (labels::inkOf (label));
        plan.title = placeTitle (plan, taken);
    }

    std::sort (result.images.begin(), result.images.end(), [] (const ImagePlan& a, const ImagePlan& b) { return a.name < b.name; });
    return result;
}

juce::MemoryBlock drawPack (const std::vector<ImagePlan>& images)
{
    // Drawing stays on this thread (the framework's typefaces load glyphs unguarded); PNG encoding, most of
    // the time, runs beside it on the other cores. A few images at most wait, and records keep plan order.
    // The streams write into blocks of their own (a stream's block is copied out at the end), a picture's
    // reserved ahead: left to grow itself, a stream adds at most a megabyte at a time, copying it all.
    const auto encode = [] (juce::Image image)
    {
        juce::MemoryBlock png;
        {
            juce::MemoryOutputStream stream (png, false);
            stream.preallocate ((size_t) image.getWidth() * (size_t) image.getHeight());
            juce::PNGImageFormat().writeImageToStream (image, stream);
        } // the stream trims the block to what it wrote
        return png;
    };
    const auto workers = (size_t) juce::jlimit (1, 8, juce::SystemStats::getNumCpus());
    std::deque<std::future<juce::MemoryBlock>> encoding;
    juce::MemoryBlock packed;
    {
        juce::MemoryOutputStream pack (packed, false);
        size_t written = 0;
        const auto writeNext = [&]
        {
            const auto png = encoding.front().get();
            encoding.pop_front();
            GraphicsPack::writeRecord (pack, images[written++].name, png.getData(), png.getSize());
        };

        for (const auto& plan : images)
        {
            encoding.push_back (std::async (std::launch::async, encode, draw (plan)));
            if (encoding.size() > workers)
                writeNext();
        }
        while (! encoding.empty())
            writeNext();
    }
    return packed;
}

juce::Range<int> partOf (const std::vector<ImagePlan>& images, int part, int parts)
{
    parts = juce::jmax (1, parts);
    part = juce::jlimit (0, parts - 1, part);
    std::vector<juce::int64> before { 0 }; // pixels of the plans before each index
    for (const auto& plan : images)
        before.push_back (before.back() + (juce::int64) plan.width() * plan.height());
    // The first index whose plans before it hold at least k / parts of the pixels.
    const auto cut = [&] (int k)
    {
        if (k >= parts)
            return (int) images.size();
        const auto share = before.back() * k / parts;
        return (int) (std::lower_bound (before.begin(), before.end(), share) - before.begin());
    };
    return { cut (part), juce::jmax (cut (part), cut (part + 1)) };
}

void checkUses (Result& result, const std::vector<Layout>& layouts)
{
    GraphicsStore store;
    juce::MemoryInputStream packStream (result.pack, false);
    GraphicsPack::readRecords (packStream, store);
    checkUses (result, layouts, store);
}

void checkUses (Result& result, const std::vector<Layout>& layouts, const GraphicsStore& store)
{
    for (const auto& layout : layouts)
    {
        BuiltPanel panel (layout.text);
        BrastokGUI::loadPanelImages (store, panel.background, panel.components);
        for (const auto& use : usesOf (panel, layout))
        {
            if (use.problem.isNotEmpty())
                continue; // listed by planImages
            const auto image = use.widget != nullptr ? imageOf (*use.widget) : panel.background.image;
            if (const auto problem = drawingProblem (use, image); problem.isNotEmpty())
                result.problems.add (layout.gear + ": " + use.description + " cannot draw " + use.plan.name + ": " + problem);
        }
    }
    for (const auto& plan : result.images)
        if (plan.kind == Kind::icon && ! store.getImage (plan.name).isValid())
            result.problems.add ("gear browser: icon " + plan.name + " does not decode");
}

Result generate (const std::vector<Layout>& layouts, const juce::StringArray& icons)
{
    auto result = planImages (layouts, icons);
    result.pack = drawPack (result.images);
    checkUses (result, layouts);
    return result;
}

//==============================================================================
RenderedPanel renderPanel (const Layout& layout, const GraphicsStore& store, int height, BrastokGUI::DirtManager* unit)
{
    BuiltPanel panel (layout.text);
    BrastokGUI::loadPanelImages (store, panel.background, panel.components);
    if (unit != nullptr)
        for (auto* widget : panel.components)
            if (auto* parameter = unit->parameterState.getParameter (widget->getComponentID()))
            {
                const auto id = widget->getComponentID();
                if (auto* knob = dynamic_cast<Knob*> (widget))
                    knob->attachToParameter (*parameter, id, unit);
                else if (auto* toggle = dynamic_cast<Toggle*> (widget))
                    toggle->attachToParameter (*parameter, id, unit);
                else if (auto* hotSpot = dynamic_cast<HotSpot*> (widget))
                    hotSpot->attachToParameter (*parameter, id, unit);
            }

    const int slotHeight = height > 0 ? height : juce::jmax (1, panel.backgroundRectangle.getHeight());
    const auto probe = BrastokGUI::PanelPlacement::compute (0, slotHeight, panel.backgroundRectangle);
    const int slotWidth = juce::jlimit (1, 16384, probe.panel.getWidth());

    juce::Component slot;
    slot.setSize (slotWidth, slotHeight);
    juce::ImageComponent backgroundView;
    BrastokGUI::placePanel (slot, backgroundView, panel.background, panel.backgroundRectangle, panel.components,
                            panel.rectangles);

    RenderedPanel rendered;
    rendered.image = juce::Image (juce::Image::ARGB, slotWidth, slotHeight, true, juce::SoftwareImageType());
    {
        juce::Graphics g (rendered.image);
        slot.paintEntireComponent (g, true);
    }

    for (auto* widget : panel.components)
    {
        RenderedPanel::Widget entry;
        entry.description = kindName (describeWidget (*widget).kind) + " \"" + widget->getComponentID() + "\"";
        entry.bounds = widget->getBounds();
        entry.hasImage = imageOf (*widget).isValid() && dynamic_cast<VectorKnob*> (widget) == nullptr;

        if (entry.hasImage && ! entry.bounds.isEmpty())
        {
            juce::Image alone (juce::Image::ARGB, entry.bounds.getWidth(), entry.bounds.getHeight(), true, juce::SoftwareImageType());
            {
                juce::Graphics g (alone);
                widget->paintEntireComponent (g, true);
            }
            const juce::Image::BitmapData pixels (alone, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < alone.getHeight() && ! entry.visible; ++y)
                for (int x = 0; x < alone.getWidth() && ! entry.visible; ++x)
                    entry.visible = pixels.getPixelColour (x, y).getAlpha() > 0;
        }
        rendered.widgets.push_back (entry);
    }

    slot.removeAllChildren(); // the widgets go with the panel, after the slot lets them go
    return rendered;
}
} // namespace vandrel::panelimages
