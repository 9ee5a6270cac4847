#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace BrastokGUI::Widgets
{
// The framework's progress bar, polling its value only while it shows on the screen. The bar polls on its
// own 30 ms timer (a repaint each time in its endless animation) whenever its own visible flag is set,
// whatever its parents and window show; here it is visible only while this component shows, so a bar in
// a hidden view or a closed menu wakes nothing. [message thread]
class ShownProgressBar : public juce::Component,
                         private juce::ComponentMovementWatcher
{
public:
    // `value`: as the framework's bar reads it (0..1, outside it the endless animation); outlives this.
    explicit ShownProgressBar (double& value);
    ~ShownProgressBar() override;

    void resized() override;
    void visibilityChanged() override;

    // Whether the bar polls and animates now (tests).
    bool isPolling() const noexcept { return bar.isVisible(); }

    juce::ProgressBar bar;

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void follow();
};
} // namespace BrastokGUI::Widgets
