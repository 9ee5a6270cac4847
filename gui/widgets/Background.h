#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace BrastokGUI::Widgets
{
// The panel background of a gear slot (the base of the chain-slot frame). A knob inside it places the
// value pop-up against the background's position plus `popupOffset`.
class Background : public juce::Component
{
public:
    juce::Point<float> popupOffset; // pixels, added to the background's position
};
} // namespace BrastokGUI::Widgets
