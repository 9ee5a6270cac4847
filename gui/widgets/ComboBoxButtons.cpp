/*
 * Shows the selected item between two arrows that change the bound parameter rather than the list
 * selection. An arrow click runs step, which writes the parameter through the host, while the
 * ParameterLink ties the parameter to the selection that paint reads. Nothing in this class fills
 * items, so its owner must supply the texts for ids 1, 2 and so on, or the text stays blank.
 */
#include "gui/widgets/ComboBoxButtons.h"

namespace BrastokGUI::Widgets
{
ComboBoxButtons::ComboBoxButtons() : juce::ComboBox (juce::String())
{
    for (auto* arrow : { &previousButton, &nextButton })
    {
        arrow->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*arrow);
    }
}

ComboBoxButtons::~ComboBoxButtons()
{
    dismissAutomationMenu();
}

void ComboBoxButtons::attachToParameter (juce::RangedAudioParameter& parameter, juce::String id, DirtManager* manager)
{
    bindTo (id, manager);
    attachment.reset();
    attachment = std::make_unique<ParameterLink> (parameter, static_cast<juce::ComboBox&> (*this));
    attachment->sendInitialUpdate();

    // The arrows have no action until this point. The lambdas hold the parameter by reference, so
    // it must outlive them; attaching again replaces both.
    nextButton.onClick = [this, &parameter] { step (parameter, 1); };
    previousButton.onClick = [this, &parameter] { step (parameter, -1); };
    readAutomationNumber();
}

void ComboBoxButtons::step (juce::RangedAudioParameter& parameter, int direction)
{
    // The parameter itself is read and written: the manager's value tree trails it by a timer tick,
    // so a step read from the tree could repeat a value and then be lost as "no change".
    const auto& range = parameter.getNormalisableRange();
    const int start = (int) range.start, end = (int) range.end;
    const int v = (int) parameter.convertFrom0to1 (parameter.getValue());
    // With limits 0 and 4, stepping up from 4 gives 0 and stepping down from 0 gives 4.
    const int next = direction > 0 ? (v < end ? v + 1 : start) : (v > start ? v - 1 : end);

    // The gesture calls bracket the write so that the host sees one complete edit. The value is
    // sent normalised: 3 in a linear range of 0 to 4 goes out as 0.75.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) next));
    parameter.endChangeGesture();
}

void ComboBoxButtons::resized()
{
    const int side = juce::jmax (0, getHeight());
    previousButton.setBounds (0, 0, side, getHeight());
    // Copies the first arrow's size, so that one must be placed first. In a 200 x 30 selector the
    // arrows are 30 wide and start at 0 and 170.
    nextButton.setBounds (getWidth() - previousButton.getWidth(), previousButton.getY(),
                          previousButton.getWidth(), previousButton.getHeight());
}

void ComboBoxButtons::paint (juce::Graphics& g)
{
    const int id = getSelectedId();
    shownText = (id >= 1 && id <= items.size()) ? items[id - 1] : juce::String();

    g.setColour (isEnabled() ? textColour : textColour.withAlpha ((juce::uint8) 0x21));
    g.setFont (font);
    g.drawText (shownText, getLocalBounds(), juce::Justification::centred, true);
}

void ComboBoxButtons::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ComboBoxButtons::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void ComboBoxButtons::mouseDown (const juce::MouseEvent& e)
{
    if (isRightPress (e) && parameterManager != nullptr)
        showAutomationMenu (*this, *this, makeAutomationMenu (*this, *this));
    else
        juce::ComboBox::mouseDown (e);
}

void ComboBoxButtons::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}
} // namespace BrastokGUI::Widgets
