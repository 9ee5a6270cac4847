#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace BrastokGUI::Widgets
{
// A static caption: its text in `colour` and `font`, placed by `justification`, with an ellipsis when too
// long. Message thread only.
class TextLabel : public juce::Component
{
public:
    TextLabel (juce::String text, juce::Justification justification, int fontHeight);

    // Replaces the text; a default font of `fontHeight` pixels (the framework keeps heights within
    // 0.1 to 10000), colour 0xFFD1D1D1.
    void setText (juce::String text, juce::Justification justification, int fontHeight);

    void paint (juce::Graphics&) override;

    juce::String text;
    juce::Font font;
    juce::Colour colour;
    juce::Justification justification { juce::Justification::centred };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextLabel)
};
} // namespace BrastokGUI::Widgets
