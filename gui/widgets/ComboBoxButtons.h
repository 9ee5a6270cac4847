#pragma once

#include "gui/widgets/AutomationMenu.h"
#include "gui/widgets/ParameterLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace BrastokGUI::Widgets
{
// A selector that shows the chosen item as centred text between two arrow buttons at its ends; a
// click on the text opens the item list. Once bound, "▶" and "◀" step the parameter up and down and
// wrap at its limits. Item id k shows items[k - 1]. A right press opens the automation menu only when
// bound. Message thread only.
class ComboBoxButtons : public juce::ComboBox, public ParameterBinding
{
public:
    ComboBoxButtons();
    ~ComboBoxButtons() override;

    // Binds the selection to `parameter` (see AutomationMenu.h) and gives the arrows their actions.
    void attachToParameter (juce::RangedAudioParameter& parameter, juce::String parameterId, DirtManager* manager);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::StringArray items;
    std::function<void()> onDoubleClick;
    juce::TextButton nextButton { juce::String::fromUTF8 ("\xe2\x96\xb6") };     // "▶"
    juce::TextButton previousButton { juce::String::fromUTF8 ("\xe2\x97\x80") }; // "◀"
    juce::String shownText; // the text drawn last
    juce::Font font { 14.0f };
    juce::Colour textColour { 0xFFFFFFFF };
    std::unique_ptr<ParameterLink> attachment;

private:
    // Moves the bound parameter one step (+1 or -1), wrapping from one limit to the other.
    void step (juce::RangedAudioParameter& parameter, int direction);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxButtons)
};
} // namespace BrastokGUI::Widgets
