#pragma once

#include "gui/EditorTimer.h"
#include "gui/widgets/Background.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/TextLabel.h"
#include "gui/widgets/VectorKnob.h"

// The dark backing of the amp helper strip. [message thread]
class AmpHelperMenuBG : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xEB222222)); }
};

// The strip across the amp panel with the input and output trims ("aux1", "aux2"), the module preset
// name and the slot's settings button. Its contents fade in while the mouse is over it and hide on the
// one-second check after the mouse left, unless a trim is being turned. The amp unit owns it (its
// panelComponents); the slot's panel build places and binds it. [message thread]
class AmpHelperMenu : public BrastokGUI::Widgets::Background, private vandrel::EditorTimer
{
public:
    AmpHelperMenu();
    ~AmpHelperMenu() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;
    // The hide check; tests call it for a tick.
    void timerCallback() override;

    bool hideRequested = false;
    AmpHelperMenuBG background;
    BrastokGUI::Widgets::VectorKnob inputKnob, outputKnob;
    BrastokGUI::Widgets::TextLabel inputLabel { "Input", juce::Justification::centredLeft, 14 };
    BrastokGUI::Widgets::TextLabel outputLabel { "Output", juce::Justification::centredLeft, 14 };
    BrastokGUI::Widgets::Button presetButton { "Default", {}, 4, 2, {}, juce::Justification::centred, 0.7f };

    static constexpr int fadeInMs = 160, fadeOutMs = 480, hideCheckMs = 1000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpHelperMenu)
};
