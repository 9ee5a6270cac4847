#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace BrastokGUI::Widgets
{
// The speech bubble in which a knob shows its value while the mouse is over it or drags it. The
// processor owns the one of the plug-in; the panels' knobs hold a weak reference to it, place it under
// themselves with showBelow, set `text` and repaint. Transparent to the mouse. Message thread only.
class PopupManager : public juce::Component
{
public:
    PopupManager();

    // Places the bubble under a knob whose top-left corner is `knobTopLeft` (in the coordinates of this
    // overlay's parent) and makes it visible: widthFactor x the knob's width wide, 35 pixels high,
    // centred under the knob, moved up to end 4 pixels above the parent's bottom edge when it would
    // reach past it.
    void showBelow (juce::Point<int> knobTopLeft, int knobWidth, int knobHeight);

    void paint (juce::Graphics&) override;

    float widthFactor = 1.35f;      // bubble width as a multiple of the knob's width
    float verticalOffset = 0.0f;    // pixels the bubble is raised above the knob's bottom edge
    float horizontalOffset = 0.0f;  // pixels the bubble is moved right of the knob's centre
    juce::String text;
    float opacity = 0.0f;           // fill opacity; 0 or less means 190/255
    juce::Colour colour { 0xBE2C2C2C }; // fill colour; only red, green and blue are used

    static constexpr int bubbleHeight = 35;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (PopupManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupManager)
};
} // namespace BrastokGUI::Widgets
