#pragma once

#include "gui/widgets/AutomationMenu.h"
#include "gui/widgets/ParameterLink.h"
#include "gui/widgets/ContentArea.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace BrastokGUI::Widgets
{
// A drop-down that paints its own rounded box, picture and selected text, and can be bound to a choice
// parameter (the item index is the parameter's value). The framework's text label inside it is never
// laid out. Item id k shows items[k - 1]. Message thread only.
class ComboBox : public juce::ComboBox, public ParameterBinding, public ContentPicture
{
public:
    ComboBox();
    ~ComboBox() override;

    // setImages (ContentPicture): mode 1 draws the picture in the content area, mode 2 in a square at
    // the right end, other modes none.

    // `items` = the text split at every ";" (an empty piece stays an item); the pieces are added to the
    // list with ids 1, 2, ... The list is not cleared first: give a drop-down its items once.
    void setItems (juce::String itemText);

    // Binds the selection to `parameter` (see AutomationMenu.h); a bound drop-down offers the automation
    // menu on a right press.
    void attachToParameter (juce::RangedAudioParameter& parameter, juce::String parameterId, DirtManager* manager);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    // Where paint draws (local pixels): the rounded box, the content area inside it and the selected
    // text's line; clearTextBounds is that line less the part under a right-end picture (the arrow).
    juce::Rectangle<float> boxBounds() const noexcept;
    juce::Rectangle<float> contentBounds() const noexcept;
    juce::Rectangle<float> textBounds() const noexcept;
    juce::Rectangle<float> clearTextBounds() const noexcept;

    juce::StringArray items;
    std::function<void()> onDoubleClick;
    bool isMouseOver = false;
    juce::String text; // the shown text; every paint rewrites it from the selection
    juce::Font font { 14.0f };
    juce::Colour textColour { 0xFFFFFFFF };
    juce::Justification justification { juce::Justification::centredLeft };
    std::unique_ptr<ParameterLink> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBox)
};
} // namespace BrastokGUI::Widgets
