#pragma once

#include "dsp/JuceIncludes.h"

// Constant name tables, built once on first use and read-only afterwards (any thread). The order of
// the entries is behaviour: users and saved states refer to them by index.
namespace GearNames
{
// The cabinet loader's microphones, indexed by its "mic" parameter.
const juce::StringArray& cabMicNames();
// The same microphones, index for index, as the sibling product's states name them.
const juce::StringArray& tessmarkMicNames();
// Display names of the second-generation amp and pedal models.
const juce::StringArray& korvaneAmpNames();
const juce::StringArray& korvanePedalNames();
} // namespace GearNames
