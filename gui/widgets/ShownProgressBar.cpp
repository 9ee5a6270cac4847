/*
 * Each change of visibility or window runs follow, which copies isShowing to the bar's own visible
 * flag.
 */
#include "gui/widgets/ShownProgressBar.h"

namespace BrastokGUI::Widgets
{
ShownProgressBar::ShownProgressBar (double& value) : juce::ComponentMovementWatcher (this), bar (value)
{
    // Added hidden, so the bar's timer stays off until follow first finds this component showing.
    addChildComponent (bar);
}

ShownProgressBar::~ShownProgressBar() = default;

void ShownProgressBar::resized() { bar.setBounds (getLocalBounds()); }

void ShownProgressBar::visibilityChanged() { follow(); }

void ShownProgressBar::componentPeerChanged() { follow(); }

void ShownProgressBar::componentVisibilityChanged() { follow(); }

void ShownProgressBar::follow()
{
    const bool shows = isShowing();
    if (bar.isVisible() != shows)
        bar.setVisible (shows);
}
} // namespace BrastokGUI::Widgets
