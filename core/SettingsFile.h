#pragma once

#include "core/UserFile.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vandrel
{
// "settings.ini": a value tree of type "settings" in JUCE's binary value-tree form.

// Largest settings file read; a real one holds a few properties.
constexpr size_t maxSettingsBytes = 1u << 20;

// Reads the tree through the checked tree reader. A missing or empty file gives an empty "settings"
// tree; so does a damaged or foreign one, which `file` then counts as damaged (kept on disk).
juce::ValueTree readSettingsTree (UserFile& file);

// The settings tree in file bytes; an empty "settings" tree when they hold none, `whole` then false
// unless the bytes were empty.
juce::ValueTree settingsFromBytes (const juce::MemoryBlock& bytes, bool& whole);

// A whole number kept in the settings (a window size): `fallback` when the property is missing, is no
// number or is beyond the int range (NaN, 1e300: a cast of those to int is undefined), else the number
// rounded and clamped to [minimum, maximum].
int settingsInteger (const juce::ValueTree& settings, const juce::Identifier& name, int fallback, int minimum, int maximum);

// The tree in file form.
juce::MemoryBlock settingsBytes (const juce::ValueTree& settings);
} // namespace vandrel
