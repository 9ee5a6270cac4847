#pragma once

#include <juce_graphics/juce_graphics.h>

// Drawing that the file-list panels (IR loader, 3D cabinet, model player) share.

// What a panel draws over itself while files are dragged over it: the area darkened and a white line
// of text in its middle, shortened with an ellipsis when asked.
inline void paintDropHint (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool ellipsis)
{
    g.setColour (juce::Colour (0xBF000000));
    g.fillRoundedRectangle (area.reduced (1).toFloat(), 4.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (22.0f));
    g.drawText (text, area, juce::Justification::centred, ellipsis);
}

// The folder icon over the left end of a folder menu button with bounds `button`: fitted into a box of
// 1.5 times the button's height less 12 by its height less 12, never enlarged, centred in the box.
inline void paintFolderIcon (juce::Graphics& g, const juce::Image& icon, juce::Rectangle<int> button)
{
    if (! icon.isValid())
        return;

    const juce::Rectangle<float> box ((float) button.getX() - 1.0f, (float) button.getY() + 4.0f,
                                      (float) (juce::jmax ((int) (1.5 * button.getHeight()), 12) - 12),
                                      (float) (juce::jmax (button.getHeight(), 12) - 12));
    const float scale = juce::jmin (1.0f, box.getWidth() / (float) icon.getWidth(), box.getHeight() / (float) icon.getHeight());
    const auto area = juce::Rectangle<float> ((float) icon.getWidth() * scale, (float) icon.getHeight() * scale).withCentre (box.getCentre());
    g.drawImage (icon, area);
}
