#pragma once

#include "core/GearLayouts.h"

// The layout table of every gear unit, assembled beside the catalogue from the family folders' layouts.
namespace GearLayouts
{
std::span<const LayoutText> registry();

// The registered text of `gear`, or an empty string when none is registered.
const juce::String& find (const juce::String& gear);
} // namespace GearLayouts
