#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace BrastokGUI
{
// A value with its unit: one decimal, C locale; "db" gets a "+" above zero, "hz" from 1000 on reads in
// "Khz", "%" and "ratio" have their own forms, any other unit follows after a space. Units compare
// exactly (case-sensitive).
juce::String formatValueText (const juce::String& unit, float value);

// Replaces the slider's value-to-text function by one that formats the slider's current value (not the
// value it is asked about) with `unit`. Does not refresh the slider's text. [message thread]
void getDisplayFunction (juce::String unit, juce::Slider* slider);
} // namespace BrastokGUI
