#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace BrastokGUI::Widgets
{
// The overlay in which knobs show their value while it changes. The processor owns one and hands it to
// the slots' panel builders; it is transparent to the mouse and empty until a knob shows a value.
class PopupManager : public juce::Component
{
public:
    PopupManager()
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupManager)
};
} // namespace BrastokGUI::Widgets
