#pragma once

#include "core/GearTexts.h"


// Widget rows of the pedal panels: a "PedalPanel" background of 291 x 475 and the knobs and toggles drawn
// over it. Shared by the layout writers of the pedal families.
namespace PedalLayoutRows
{
using GearTexts::Attribute;
using GearTexts::WidgetRow;

inline constexpr const char* panel = "PedalPanel";

constexpr WidgetRow pedalPanel (const char* image) { return { "background", panel, nullptr, "0", "0", "291", "475", image }; }

// A knob or toggle bound to `id`, drawn over the pedal panel.
constexpr WidgetRow on (const char* element, const char* id, const char* x, const char* y, const char* w, const char* h,
                        const char* image, const char* background = panel)
{
    return { element, id, "", x, y, w, h, image, background };
}

// A foot switch with a second clickable area.
constexpr WidgetRow footSwitch (const char* x, const char* y, const char* w, const char* h, const char* image,
                                const char* x2, const char* y2, const char* w2, const char* h2)
{
    auto row = on ("toggle", "power", x, y, w, h, image);
    row.options = { Attribute { "x2", x2 }, Attribute { "y2", y2 }, Attribute { "w2", w2 }, Attribute { "h2", h2 } };
    return row;
}

} // namespace PedalLayoutRows
