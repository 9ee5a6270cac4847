/*
 * Turns parameter values into display text with a unit, and plugs that conversion into a slider.
 */
#include "editor/DisplayFunctions.h"

#include <cmath>

namespace BrastokGUI
{
namespace
{
// Fixed point, one decimal, always '.' (snprintf's "%f" would follow the process locale).
juce::String oneDecimal (float value)
{
    if (! std::isfinite (value))
        return juce::String (value);
    // Rounding to whole tenths first carries properly: 9.96 becomes 100 tenths and reads "10.0".
    const double tenths = std::round ((double) value * 10.0);
    // The sign is kept apart because integer division would lose it: -0.5 gives magnitude 5, whose
    // whole part 5 / 10 is a plain 0, so the text is "-" + "0" + "." + "5".
    const bool negative = std::signbit (value);
    const auto magnitude = (long long) std::abs (tenths);
    return juce::String (negative ? "-" : "") + juce::String (magnitude / 10) + "." + juce::String (magnitude % 10);
}
} // namespace

juce::String formatValueText (const juce::String& unit, float value)
{
    if (unit == "db")
        return (value > 0.0f ? "+" : "") + oneDecimal (value) + " dB";
    if (unit == "%")
        return oneDecimal (value) + "%";
    if (unit == "hz")
        return value < 1000.0f ? oneDecimal (value) + " Hz" : oneDecimal (value / 1000.0f) + " Khz";
    if (unit == "ratio")
        return oneDecimal (value) + " : 1";
    return oneDecimal (value) + " " + unit;
}

void getDisplayFunction (juce::String unit, juce::Slider* slider)
{
    jassert (slider != nullptr);
    slider->textFromValueFunction = [slider, unit] (double) { return formatValueText (unit, (float) slider->getValue()); };
}
} // namespace BrastokGUI
