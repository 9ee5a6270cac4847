#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace BrastokGUI::Widgets
{
// The panel background of a gear slot (the base of the chain-slot frame). A knob inside it places the
// value pop-up against the background's position plus `popupOffset`.
class Background : public juce::Component
{
public:
    // [message thread] A request from a panel inside the slot ("setCab", "setIR", "cabCallDownloads");
    // the slot holder answers it, the plain background ignores it.
    virtual void handleMessage (const juce::String& message, const juce::var& value) {}

    juce::Point<float> popupOffset; // pixels, added to the background's position
};
} // namespace BrastokGUI::Widgets
