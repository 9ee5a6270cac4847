#pragma once

#include "core/JuceIncludes.h"

// Panel layout texts of the gear units. Each is built once, on first use, and read-only afterwards;
// any thread may read them.
namespace GearLayouts
{
// The empty unit: a bare effect panel whose one knob lies outside the visible area.
const juce::String& blankFX();
} // namespace GearLayouts
