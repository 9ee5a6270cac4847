#pragma once

#include "gui/widgets/AutomationMenu.h"
#include "gui/widgets/ParameterLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace BrastokGUI::Widgets
{
// An on/off switch of the gear panels drawn from a two-frame strip (0 = off, 1 = on). A click toggles
// it (radio groups included); only `hitTestRect` takes clicks. A right press opens the automation
// menu, bound or not. Message thread only.
class Toggle : public juce::ToggleButton, public ParameterBinding
{
public:
    Toggle();
    ~Toggle() override;

    // Binds the toggle state to `parameter` (see AutomationMenu.h).
    void attachToParameter (juce::RangedAudioParameter& parameter, juce::String parameterId, DirtManager* manager);

    // The picture's rectangle for the current state; empty when nothing is drawn.
    juce::Rectangle<int> sourceFrame() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    juce::String imageName;
    juce::Rectangle<int> hitTestRect; // clickable area in the toggle's coordinates
    juce::Image image;
    int frameCount = 2;
    std::unique_ptr<ParameterLink> attachment;

private:
    bool pressTakenByMenu = false; // the current press opened the menu: its release is no click

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace BrastokGUI::Widgets
