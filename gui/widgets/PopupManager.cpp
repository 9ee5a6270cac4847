/*
 * Places a bubble under a knob and paints it with centred text and an arrow pointing up. The
 * position is worked out in the parent's coordinates, so the caller must pass the knob's corner in
 * those.
 */
#include "gui/widgets/PopupManager.h"

namespace BrastokGUI::Widgets
{
PopupManager::PopupManager()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

void PopupManager::showBelow (juce::Point<int> knobTopLeft, int knobWidth, int knobHeight)
{
    const int bubbleWidth = (int) (widthFactor * (float) knobWidth);
    // Centres the bubble under the knob: at x 100 with width 40 and factor 2, without an offset,
    // it is 80 wide and starts at 80.
    const int x = knobTopLeft.x + knobWidth / 2 + (int) horizontalOffset - bubbleWidth / 2;
    const int y = (int) ((float) (knobTopLeft.y + knobHeight) - verticalOffset);

    // A bubble that would run past the parent's bottom is moved up to end 4 pixels above it, even
    // if it then covers the knob.
    if (auto* parent = getParentComponent(); parent != nullptr && parent->getHeight() < y + bubbleHeight)
        setBounds (x, parent->getHeight() - (bubbleHeight + 4), bubbleWidth, bubbleHeight);
    else
        setBounds (x, y, bubbleWidth, bubbleHeight);

    setVisible (true);
}

void PopupManager::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    constexpr float arrowHeight = 8.0f;

    const juce::Rectangle<float> body (0.0f, arrowHeight, (float) w, (float) juce::jmax (h - 8, 0));
    const juce::Point<float> tip ((float) (w / 2), 0.0f);
    // The arrow narrows with a small bubble: a body 60 wide and 25 high gets a width of 5.
    const float arrowWidth = juce::jmin (15.0f, 0.2f * (float) w, 0.2f * body.getHeight());

    juce::Path bubble;
    bubble.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 5.0f, arrowWidth);

    // An opacity of 0 or less selects the default of 190/255, about 0.75, so it does not hide the
    // bubble.
    g.setColour (colour.withAlpha (opacity <= 0.0f ? 190.0f / 255.0f : opacity));
    g.fillPath (bubble);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.strokePath (bubble, juce::PathStrokeType (0.5f));

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (text, body, juce::Justification::centred, true);
}
} // namespace BrastokGUI::Widgets
