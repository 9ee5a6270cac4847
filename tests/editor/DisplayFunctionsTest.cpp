/*
 * Checks the text a value gets for its unit, first by direct calls over a table, then through the
 * function installed on a slider.
 */
#include "editor/DisplayFunctions.h"

#include <gtest/gtest.h>

namespace
{
struct FormatCase
{
    const char* unit;
    float value;
    const char* expected;
};

TEST (ValueText, FormatsEachUnit)
{
    // The Hz to Khz switch looks at the unrounded value, so 999.96 stays in Hz and prints as
    // 1000.0. Units match by case: "DB" gets the plain number and unit, without the plus sign.
    const FormatCase cases[] = {
        { "db", 3.0f, "+3.0 dB" },     { "db", 0.0f, "0.0 dB" },       { "db", -6.0f, "-6.0 dB" },
        { "db", -0.04f, "-0.0 dB" },   { "hz", 999.0f, "999.0 Hz" },   { "hz", 999.96f, "1000.0 Hz" },
        { "hz", 1000.0f, "1.0 Khz" },  { "hz", 2500.0f, "2.5 Khz" },   { "%", 50.0f, "50.0%" },
        { "ratio", 4.0f, "4.0 : 1" },  { "ms", 20.0f, "20.0 ms" },     { "DB", 3.0f, "3.0 DB" },
        { "", 1.25f, "1.3 " },
    };
    for (const auto& c : cases)
        EXPECT_EQ (BrastokGUI::formatValueText (c.unit, c.value), juce::String (c.expected)) << c.unit << " " << c.value;
}

// The slider's text shows its own value, whatever value the framework asks about.
TEST (ValueText, SliderFunctionFormatsTheCurrentValue)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Slider slider;
    // The range holds both 3 and -12, so setValue clamps neither.
    slider.setRange (-70.0, 26.0);
    slider.setValue (3.0, juce::dontSendNotification);
    BrastokGUI::getDisplayFunction ("db", &slider);
    EXPECT_EQ (slider.getTextFromValue (-20.0), "+3.0 dB");
    slider.setValue (-12.0, juce::dontSendNotification);
    EXPECT_EQ (slider.textFromValueFunction (26.0), "-12.0 dB");
}
} // namespace
