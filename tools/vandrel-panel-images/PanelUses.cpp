#include "tools/vandrel-panel-images/PanelUses.h"
#include "tools/vandrel-panel-images/PanelLabels.h"

#include "gui/ImageDecoding.h"
#include "gui/widgets/ComboBoxButtons.h"
#include "gui/widgets/FilmStrip.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/Toggle.h"
#include "gui/widgets/VectorKnob.h"

#include <algorithm>
#include <map>

namespace vandrel::panelimages::uses
{
namespace
{
using namespace BrastokGUI::Widgets;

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
} // namespace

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

bool sameFace (const ImagePlan& a, const ImagePlan& b)
{
    const auto sameLabels = std::equal (a.labels.begin(), a.labels.end(), b.labels.begin(), b.labels.end(),
                                        [] (const auto& x, const auto& y) { return x.text == y.text && x.area == y.area && x.upright == y.upright; });
    return sameLabels && a.knobs == b.knobs && a.meters == b.meters;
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
} // namespace vandrel::panelimages::uses
