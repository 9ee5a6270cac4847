#pragma once

#include "core/GearLayouts.h"

// The layout table of every gear unit, assembled beside the catalogue (GearCatalogue.cpp) from the family
// folders' tables. Keys are catalogue names (second-generation models: display names).
namespace GearLayouts
{
// Every row of every family, in family order.
std::span<const LayoutText> registry();

// The text under a catalogue name, or an empty string when no family holds it.
const juce::String& find (const juce::String& gear);
} // namespace GearLayouts
