#pragma once

#include "dsp/JuceIncludes.h"

#include <span>

// Panel layout texts of the gear units. Each is built once, on first use, and read-only afterwards;
// any thread may read them.
namespace GearLayouts
{
// The empty unit: a bare effect panel whose one knob lies outside the visible area.
const juce::String& blankFX();

// One row of the registry: the gear (its class, or a hosted model's display name, or a snapshot
// unit's catalogue name) and its layout text, given literally or by a writer that builds it from a
// widget table (then `text` is null); a family's writer may serve many rows and take the gear's name.
// Gear subsystems add their rows as they land.
struct LayoutText
{
    const char* gear;
    const char* text;
    juce::String (*write)() = nullptr;
    juce::String (*writeFor)(const char* gear) = nullptr;
};
} // namespace GearLayouts
