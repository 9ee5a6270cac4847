#include "tools/vandrel-panel-images/PanelImages.h"

#include "browser/MenuCatalogue.h"
#include "core/GearLayouts.h"
#include "gear/GearLayoutTable.h"
#include "gui/GraphicsPack.h"
#include "gui/ImageDecoding.h"
#include "gui/layout/PanelBuilder.h"
#include "gui/layout/PanelPlacement.h"
#include "gui/widgets/FilmStrip.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/Toggle.h"
#include "gui/widgets/VectorKnob.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <map>

namespace vandrel::panelimages
{
namespace
{
using namespace BrastokGUI::Widgets;
using juce::MathConstants;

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

juce::Font boldFont (float height)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold);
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

    // The unit's name when one layout uses the picture, else the picture's own name.
    juce::String title = plan.gears.size() == 1 ? plan.gears[0] : plan.name.upToLastOccurrenceOf (".", false, false);
    if (plan.gears.size() == 1 && title.endsWith ("Processor") && title.length() > 9)
        title = title.dropLastCharacters (9);

    const float titleHeight = juce::jlimit (12.0f, 72.0f, h * 0.07f);
    g.setColour (c.light);
    g.setFont (boldFont (titleHeight));
    g.drawText (title, juce::Rectangle<float> (0.0f, border * 5.0f, w, titleHeight * 1.4f), juce::Justification::centred, true);

    for (const auto& label : plan.labels)
    {
        g.setFont (boldFont ((float) label.area.getHeight() * 0.8f));
        g.drawText (label.text, label.area.toFloat(), juce::Justification::centred, true);
    }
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

void drawFrame (juce::Graphics& g, const ImagePlan& plan, int k, const Palette& c)
{
    const float w = (float) plan.frameWidth, h = (float) plan.frameHeight;
    const float p = plan.span > 0 ? juce::jmin ((float) k / (float) plan.span, 1.0f) : 0.0f;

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
        case Kind::vu:      drawMeter (g, w, h, p, c); break;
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

std::vector<Use> usesOf (BuiltPanel& panel, const juce::String& gear)
{
    std::vector<Use> uses;

    if (const auto name = storeName (panel.background.imageName); name.isNotEmpty())
    {
        Use use;
        use.plan.kind = Kind::background;
        use.plan.name = name;
        use.description = "background";
        use.problem = sizeProblem (use.plan, panel.backgroundRectangle);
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
        use.description = kindName (use.plan.kind) + " \"" + widget->getComponentID() + "\"";
        use.problem = sizeProblem (use.plan, panel.rectangles[i]);
        uses.push_back (std::move (use));
    }

    for (auto& use : uses)
        use.plan.gear = gear;
    return uses;
}

// The knob ids of a panel as labels under their knobs, at image scale.
std::vector<ImagePlan::Label> knobLabels (const BuiltPanel& panel)
{
    std::vector<ImagePlan::Label> labels;
    for (int i = 0; i < panel.components.size(); ++i)
    {
        auto* knob = dynamic_cast<const Knob*> (panel.components[i]);
        if (knob == nullptr || dynamic_cast<const Switch3*> (knob) != nullptr || knob->getComponentID().isEmpty())
            continue;

        const auto r = panel.rectangles[i] * 2;
        const int textHeight = juce::jlimit (12, 30, r.getHeight() / 3);
        labels.push_back ({ knob->getComponentID(), { r.getX() - r.getWidth() / 4, r.getBottom() + 2, r.getWidth() * 3 / 2, textHeight } });
    }
    return labels;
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

std::vector<Layout> registeredLayouts()
{
    std::vector<Layout> layouts;
    for (const auto& row : GearLayouts::registry())
        layouts.push_back ({ row.gear, GearLayouts::find (row.gear) });
    return layouts;
}

LayoutImages imagesOf (const Layout& layout)
{
    LayoutImages images;
    BuiltPanel panel (layout.text);
    for (const auto& use : usesOf (panel, layout.gear))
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

juce::StringArray registeredIcons()
{
    return MenuCatalogue::iconFiles();
}

juce::String cacheKey (const std::vector<Layout>& layouts, const juce::StringArray& icons)
{
    auto hash = hashText ("panel images " + juce::String (generatorVersion));
    for (const auto& layout : layouts)
        hash = hashText (layout.text, hashText (layout.gear, hash));
    for (const auto& icon : icons)
        hash = hashText (icon, hashText ("icon", hash));
    return juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16);
}

Result generate (const std::vector<Layout>& layouts, const juce::StringArray& icons)
{
    Result result;
    std::map<juce::String, size_t> planOf; // store name -> index in result.images
    std::map<juce::String, juce::String> firstUse;

    for (const auto& layout : layouts)
    {
        BuiltPanel panel (layout.text);
        for (auto& use : usesOf (panel, layout.gear))
        {
            const auto where = layout.gear + "'s " + use.description + " of " + juce::String (use.plan.frames) + " frames";
            if (use.problem.isNotEmpty())
            {
                result.problems.add (layout.gear + ": " + use.description + " cannot draw " + use.plan.name + ": " + use.problem);
                continue;
            }

            const auto found = planOf.find (use.plan.name);
            if (found == planOf.end())
            {
                if (use.plan.kind == Kind::background)
                    use.plan.labels = knobLabels (panel);
                use.plan.gears.add (layout.gear);
                planOf[use.plan.name] = result.images.size();
                firstUse[use.plan.name] = where;
                result.images.push_back (std::move (use.plan));
                continue;
            }

            auto& plan = result.images[found->second];
            plan.gears.addIfNotAlreadyThere (layout.gear);
            if (plan.kind != use.plan.kind || plan.frames != use.plan.frames)
                result.problems.add (use.plan.name + ": " + where + " conflicts with " + firstUse[use.plan.name]
                                     + " (the first use wins)");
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

    // Labels only on a background that one layout alone uses.
    for (auto& plan : result.images)
        if (plan.gears.size() > 1)
            plan.labels.clear();

    std::sort (result.images.begin(), result.images.end(), [] (const ImagePlan& a, const ImagePlan& b) { return a.name < b.name; });

    // Drawing stays on this thread (the framework's typefaces load glyphs unguarded); PNG encoding, most of
    // the time, runs beside it on the other cores. A few images at most wait, and records keep plan order.
    const auto encode = [] (juce::Image image)
    {
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        return png.getMemoryBlock();
    };
    const auto workers = (size_t) juce::jlimit (1, 8, juce::SystemStats::getNumCpus());
    std::deque<std::future<juce::MemoryBlock>> encoding;
    juce::MemoryOutputStream pack;
    size_t written = 0;
    const auto writeNext = [&]
    {
        const auto png = encoding.front().get();
        encoding.pop_front();
        GraphicsPack::writeRecord (pack, result.images[written++].name, png.getData(), png.getSize());
    };

    for (const auto& plan : result.images)
    {
        encoding.push_back (std::async (std::launch::async, encode, draw (plan)));
        if (encoding.size() > workers)
            writeNext();
    }
    while (! encoding.empty())
        writeNext();
    result.pack = pack.getMemoryBlock();

    // Every use as a panel will read it: through the pack and the store.
    GraphicsStore store;
    juce::MemoryInputStream packStream (result.pack, false);
    GraphicsPack::readRecords (packStream, store);

    for (const auto& layout : layouts)
    {
        BuiltPanel panel (layout.text);
        BrastokGUI::loadPanelImages (store, panel.background, panel.components);
        for (const auto& use : usesOf (panel, layout.gear))
        {
            if (use.problem.isNotEmpty())
                continue; // listed above
            const auto image = use.widget != nullptr ? imageOf (*use.widget) : panel.background.image;
            if (const auto problem = drawingProblem (use, image); problem.isNotEmpty())
                result.problems.add (layout.gear + ": " + use.description + " cannot draw " + use.plan.name + ": " + problem);
        }
    }
    for (const auto& plan : result.images)
        if (plan.kind == Kind::icon && ! store.getImage (plan.name).isValid())
            result.problems.add ("gear browser: icon " + plan.name + " does not decode");
    return result;
}

//==============================================================================
RenderedPanel renderPanel (const Layout& layout, const GraphicsStore& store, int height)
{
    BuiltPanel panel (layout.text);
    BrastokGUI::loadPanelImages (store, panel.background, panel.components);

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
