/*
 * Turns the layout rectangles of a built panel into slot pixels, gives the widgets their pictures
 * and puts everything into the slot. placePanel computes one PanelPlacement and uses it for the
 * background view, the widget bounds and the hit rectangles, so they all share one scale and one
 * origin. It hands background.image to the view as it stands, so loadPanelImages has to run first
 * for the background to show. Placing overwrites the stored hit rectangles with scaled ones, so a
 * second placement needs freshly built widgets.
 */
#include "gui/layout/PanelPlacement.h"
#include "gui/widgets/AreaText.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/Toggle.h"

#include <cmath>
#include <limits>

namespace BrastokGUI
{
int roundHalfEven (double value) noexcept
{
    // Infinities end here too and give 0, not the end of the int range.
    if (! std::isfinite (value))
        return 0;
    // A double holds both int limits exactly, so after this clamp the cast cannot overflow.
    const double limited = juce::jlimit<double> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
    return (int) std::nearbyint (limited); // the default rounding mode: halves to even
}

PanelPlacement PanelPlacement::compute (int slotWidth, int slotHeight, juce::Rectangle<int> backgroundRectangle,
                                        std::array<float, 4> guiScale)
{
    PanelPlacement placement;

    // Without a background height the slot height divides by nothing: the panel keeps its size.
    const int backgroundHeight = backgroundRectangle.getHeight();
    // A slot 338 high with a background 676 high gives 0.5.
    placement.scale = backgroundHeight != 0 ? (float) ((double) slotHeight / (double) backgroundHeight) : 1.0f;
    if (guiScale[0] != 1.0f)
        placement.scale *= guiScale[0];

    // The panel rectangle is still empty at this point, so widgetBounds adds no offset and yields
    // the plain scaled size.
    const auto scaled = placement.widgetBounds (backgroundRectangle);
    const int width = scaled.getWidth(), height = scaled.getHeight();
    const auto truncate = [] (float v) { return std::isfinite (v) ? (int) juce::jlimit (-1.0e9f, 1.0e9f, v) : 0; };
    // Both halves are integer divisions: a slot 922 wide and a panel 461 wide give 461 - 230 =
    // 231.
    placement.panel = { truncate (guiScale[2] + (float) (slotWidth / 2 - width / 2)), truncate (guiScale[3]), width, height };
    return placement;
}

juce::Rectangle<int> PanelPlacement::widgetBounds (juce::Rectangle<int> r) const noexcept
{
    const float s = scale;
    const int x = roundHalfEven (s * (float) r.getX()), y = roundHalfEven (s * (float) r.getY());
    // The right and bottom edges are rounded, not the size, so neighbours keep touching. At scale
    // 0.5, x = 1 with width 2 ends at round(1.5) = 2, which is also where a widget at x = 3
    // starts.
    const int right = roundHalfEven (s * (float) r.getX() + s * (float) r.getWidth());
    const int bottom = roundHalfEven (s * (float) r.getY() + s * (float) r.getHeight());
    return { x + panel.getX(), y + panel.getY(), right - x, bottom - y };
}

juce::Rectangle<int> PanelPlacement::hitRectangle (juce::Rectangle<int> r) const noexcept
{
    // When scaleArea yields no value, the hit rectangle becomes empty.
    return Widgets::AreaText::scaleArea (r, scale).value_or (juce::Rectangle<int>());
}

void loadPanelImages (const GraphicsStore& store, GearPanelBackground& background,
                      juce::OwnedArray<juce::Component>& components)
{
    using namespace Widgets;
    background.image = store.getImage (background.imageName);

    for (auto* component : components)
    {
        if (auto* knob = dynamic_cast<Knob*> (component))
        {
            knob->image = store.getImage (knob->imageName);
            // A switch also passes the Knob test, so the picture fetched by imageName is replaced
            // here by the one for switchImageName.
            if (auto* toggleSwitch = dynamic_cast<Switch3*> (knob))
                toggleSwitch->image = store.getImage (toggleSwitch->switchImageName);
        }
        else if (auto* toggle = dynamic_cast<Toggle*> (component))
            toggle->image = store.getImage (toggle->imageName);
        else if (auto* hotSpot = dynamic_cast<HotSpot*> (component))
            hotSpot->image = store.getImage (hotSpot->imageName);
        else if (auto* meter = dynamic_cast<VUMeter*> (component))
            meter->image = store.getImage (meter->imageName);
    }
}

PanelPlacement placePanel (juce::Component& slot, juce::ImageComponent& backgroundView,
                           const GearPanelBackground& background, juce::Rectangle<int> backgroundRectangle,
                           juce::OwnedArray<juce::Component>& components,
                           const juce::Array<juce::Rectangle<int>>& rectangles, std::array<float, 4> guiScale)
{
    using namespace Widgets;
    const auto placement = PanelPlacement::compute (slot.getWidth(), slot.getHeight(), backgroundRectangle, guiScale);

    backgroundView.setImage (background.image, juce::RectanglePlacement::centred);
    backgroundView.setBounds (placement.panel);
    slot.addAndMakeVisible (backgroundView);

    for (int i = 0; i < components.size(); ++i)
    {
        auto* component = components[i];
        component->setBounds (placement.widgetBounds (i < rectangles.size() ? rectangles[i] : juce::Rectangle<int>()));
        slot.addAndMakeVisible (component);

        // Switch3 has to be tested before Knob: a switch would match Knob as well, and its own hit
        // rectangle and scale would stay unset.
        if (auto* toggleSwitch = dynamic_cast<Switch3*> (component))
        {
            toggleSwitch->switchHitTestRect = placement.hitRectangle (toggleSwitch->switchHitTestRect);
            toggleSwitch->scale = placement.scale;
        }
        else if (auto* knob = dynamic_cast<Knob*> (component))
            knob->hitTestRect = placement.hitRectangle (knob->hitTestRect);
        else if (auto* toggle = dynamic_cast<Toggle*> (component))
            toggle->hitTestRect = placement.hitRectangle (toggle->hitTestRect);
    }
    return placement;
}
} // namespace BrastokGUI
