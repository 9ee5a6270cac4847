#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vandrel
{
// "settings.ini": a value tree of type "settings" in JUCE's binary value-tree form.

// Reads the tree; a missing, empty, damaged or foreign file gives an empty "settings" tree.
juce::ValueTree readSettingsTree (const juce::File& file);

// Writes the tree whole, through a temporary file. Returns false when the file could not be replaced.
bool writeSettingsTree (const juce::File& file, const juce::ValueTree& settings);
} // namespace vandrel
