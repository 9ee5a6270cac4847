#pragma once

#include "gui/GraphicsStore.h"
#include "gui/layout/PanelBuilder.h"

#include <array>

namespace BrastokGUI
{
// Where a gear slot shows the panel that createComponentsFromXml built: one scale for the whole panel
// (slot height over background height), the background centred horizontally in the slot, every widget
// at its layout rectangle times the scale. Rounding is to nearest with halves to even.
struct PanelPlacement
{
    // s = slotHeight / background height (in double, kept as float), times the unit's panel scale
    // factor guiScale[0] when that is not 1; a layout without background height has scale 1. The
    // panel is the background rectangle scaled, left = truncate(guiScale[2] + slot width div 2 -
    // panel width div 2), top = truncate(guiScale[3]).
    static PanelPlacement compute (int slotWidth, int slotHeight, juce::Rectangle<int> backgroundRectangle,
                                   std::array<float, 4> guiScale = { 1.0f, 1.0f, 0.0f, 0.0f });

    // A widget's bounds in the slot from its layout rectangle:
    // (round(s x) + left, round(s y) + top, round(s x + s w) - round(s x), round(s y + s h) - round(s y)).
    juce::Rectangle<int> widgetBounds (juce::Rectangle<int> layoutRectangle) const noexcept;

    // A hit rectangle (widget coordinates): the smallest integer rectangle holding it times s.
    juce::Rectangle<int> hitRectangle (juce::Rectangle<int> layoutHitRectangle) const noexcept;

    float scale = 1.0f;
    juce::Rectangle<int> panel; // the background's place in the slot
};

// The amp view of the editor, in content pixels (922 x 530): the amp slot is (0, 0, 922, ampSlotHeight) and
// its panel is placed from the slot's top, so the header band covers the panel's rows above `top`, the
// amp helper strip the `helperStripHeight` rows from `helperStripTop`, and the footer band those from
// `bottom` on. The editor lays its bands out from these numbers and the panel-image generator keeps
// the name plate and the face inside `clearTop` .. `bottom`.
struct AmpView
{
    static constexpr int width = 922, ampSlotHeight = 518;
    static constexpr int headerBandHeight = 60, lineHeight = 4;
    static constexpr int top = headerBandHeight + lineHeight;      // below the upper amp line
    static constexpr int helperStripTop = headerBandHeight, helperStripHeight = 41;
    static constexpr int clearTop = helperStripTop + helperStripHeight; // below the helper strip
    static constexpr int bottom = 466;                              // the lower amp line's top

    // The vertical shift (slot pixels) that brings a panel whose widgets span `widgets` (slot pixels)
    // inside the clear rows, as far as the span fits: 0 when it lies inside already.
    static int shiftToShow (juce::Rectangle<int> widgets) noexcept
    {
        if (widgets.isEmpty())
            return 0;
        if (widgets.getY() < clearTop)
            return juce::jmin (clearTop - widgets.getY(), juce::jmax (0, bottom - widgets.getBottom()));
        if (widgets.getBottom() > bottom)
            return -juce::jmin (widgets.getBottom() - bottom, juce::jmax (0, widgets.getY() - clearTop));
        return 0;
    }

    // The rows of the slot that no band or strip covers.
    static juce::Rectangle<int> clearArea() noexcept { return { 0, clearTop, width, bottom - clearTop }; }
    // The same rows in the units of a panel whose background is `backgroundHeight` high (the slot's
    // height shows the whole background).
    static juce::Rectangle<float> clearAreaOf (juce::Rectangle<float> background) noexcept
    {
        const float s = background.getHeight() / (float) ampSlotHeight;
        return { background.getX(), background.getY() + s * (float) clearTop, background.getWidth(), s * (float) (bottom - clearTop) };
    }
};

// The pre and post views of the editor at 100 % (content pixels, 922 x 530): each gear slot is slotHeight
// high. The panel-image generator sizes the pedals', rack effects' and mixing units' labels for it.
struct GearView
{
    static constexpr int slotHeight = 338;
};

// To nearest, halves to even, held in the int range (NaN gives 0).
int roundHalfEven (double value) noexcept;

// [message thread] Loads the panel's pictures from `store`: the background's, then every widget's by
// its image name (a switch's from switchImageName into the knob's image).
void loadPanelImages (const GraphicsStore& store, GearPanelBackground& background,
                      juce::OwnedArray<juce::Component>& components);

// [message thread] Shows a built panel in `slot`: `backgroundView` (centred placement) at the panel
// rectangle, added first, then every component i on top of the ones before at widgetBounds of
// rectangle i ((0, 0, 0, 0) when the list is shorter). Hit rectangles of knobs, toggles and switches
// are scaled (once per build) and each switch keeps the scale for its click areas. Returns the placement.
PanelPlacement placePanel (juce::Component& slot, juce::ImageComponent& backgroundView,
                           const GearPanelBackground& background, juce::Rectangle<int> backgroundRectangle,
                           juce::OwnedArray<juce::Component>& components,
                           const juce::Array<juce::Rectangle<int>>& rectangles,
                           std::array<float, 4> guiScale = { 1.0f, 1.0f, 0.0f, 0.0f });
} // namespace BrastokGUI
