#pragma once

#include <juce_graphics/juce_graphics.h>

// What the cabinet panels draw over themselves while files are dragged over them: the panel darkened and
// a white line of text in its middle, shortened with an ellipsis when asked.
inline void paintDropHint (juce::Graphics& g, juce::Rectangle<int> panel, const juce::String& text, bool ellipsis)
{
    g.setColour (juce::Colour (0xBF000000));
    g.fillRoundedRectangle (panel.reduced (1).toFloat(), 4.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (22.0f));
    g.drawText (text, panel, juce::Justification::centred, ellipsis);
}
