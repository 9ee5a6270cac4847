#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Conversion of the sibling product's state (XML root "Tessmark2", already turned into a value tree)
// into a "RadeRedavuvo2" state tree. Pure: reads nothing but the tree and, for an impulse-response
// cabinet, the one ".wav" file it names.
namespace vandrel::tessmark
{
// The converted tree. `presetName` stands in when the state carries no preset name ("PRESETS" when
// it is empty too).
juce::ValueTree convertState (const juce::ValueTree& sibling, const juce::String& presetName);

// Embeds an impulse-response file: accepts only an absolute path to a regular file whose name ends
// in ".wav" (any case) and that the basic audio formats read with a rate of 1 to 768,000 Hz. Reads
// at most 2 channels and trunc(rate x 0.2) frames, pads to exactly that many frames with silence,
// and writes a 32-bit WAV image into `destination`. False (and `destination` untouched) otherwise.
bool embedImpulseResponse (const juce::String& path, juce::MemoryBlock& destination);
} // namespace vandrel::tessmark
