/*
 * Keeps one caption and draws it across the whole bounds; the constructor goes through setText, so
 * both start from the same look.
 */
#include "gui/widgets/TextLabel.h"

namespace BrastokGUI::Widgets
{
TextLabel::TextLabel (juce::String textToShow, juce::Justification textJustification, int fontHeight)
{
    setText (textToShow, textJustification, fontHeight);
}

void TextLabel::setText (juce::String newText, juce::Justification newJustification, int fontHeight)
{
    text = newText;
    font = juce::Font ((float) fontHeight);
    // Every call resets the colour, so a custom one must be assigned afterwards.
    colour = juce::Colour (0xFFD1D1D1);
    justification = newJustification;
    repaint();
}

void TextLabel::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, getLocalBounds(), justification, true);
}
} // namespace BrastokGUI::Widgets
