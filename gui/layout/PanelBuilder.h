#pragma once

#include "gui/widgets/PopupManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace BrastokGUI
{
// The panel picture of a gear slot, as the layout names it.
struct GearPanelBackground
{
    juce::Image image;      // cleared by the builder; the slot loads it by imageName
    juce::String imageName;
    int width = 0;
    int height = 0;
};

// [message thread] Builds a gear panel from its layout text: one widget per recognised child of the
// root, in document order, into `components`, with its layout rectangle (x, y, w, h: pixels of the
// unscaled background) at the same index of `rectangles`. Tags (knob, vectorknob, switch3, toggle,
// combo, hotspot, vu, background) match in any letter case; attribute names exactly; everything else
// is skipped. A "background" element fills `background` and `backgroundRectangle` instead (the last
// one counts); without one both keep their values.
//
// The old widgets are deleted first (open automation menus are dismissed before), the rectangles
// emptied and background.image cleared. A text that does not parse leaves the lists empty. Knobs get a
// weak reference to `popup` (may be null). Images, placement and binding are the slot's (PanelPlacement.h).
void createComponentsFromXml (GearPanelBackground& background, const juce::String& layoutText,
                              juce::OwnedArray<juce::Component>& components,
                              juce::Array<juce::Rectangle<int>>& rectangles,
                              juce::Rectangle<int>& backgroundRectangle,
                              Widgets::PopupManager* popup);

// The picture names that a panel built from this layout text loads (loadPanelImages): the last background's,
// then every widget's "image" in document order, each once. A text that does not parse names none.
juce::StringArray layoutImageNames (const juce::String& layoutText);

namespace LayoutNumbers
{
// A number attribute: the text read as a decimal number (leading blanks skipped, reading stops at the
// first character that cannot continue it, none gives 0), truncated toward zero and held in the int
// range.
int readNumber (const juce::String& text) noexcept;
} // namespace LayoutNumbers
} // namespace BrastokGUI
