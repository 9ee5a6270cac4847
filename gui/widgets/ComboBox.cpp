/*
 * Paints a drop-down's box, picture and text itself and leaves the popup list and the selection to
 * the framework. setItems puts the texts both in the root menu and in items, and paint looks the
 * selected id up in items, so the two must stay in step. The geometry is derived in stages, from
 * boxBounds to contentBounds to textBounds, so a change to the box moves everything inside it.
 */
#include "gui/widgets/ComboBox.h"
#include "gui/widgets/ContentArea.h"

namespace BrastokGUI::Widgets
{
namespace
{
const juce::Colour boxColour { 0x29FFFFFF };
const juce::Colour disabledBoxColour { 0x0AFFFFFF };
constexpr juce::uint8 disabledTextAlpha = 0x21;
} // namespace

ComboBox::ComboBox() : juce::ComboBox (juce::String()) {}

ComboBox::~ComboBox()
{
    dismissAutomationMenu();
}

void ComboBox::setItems (juce::String itemText)
{
    items.clear();
    for (int start = 0;;)
    {
        // "A;;B" gives A, an empty piece and B with ids 1, 2 and 3; a trailing ";" adds one empty
        // item at the end.
        const int end = itemText.indexOfChar (start, ';');
        items.add (itemText.substring (start, end < 0 ? itemText.length() : end));
        if (end < 0)
            break;
        start = end + 1;
    }

    // Through the root menu: the framework's addItem refuses an empty text, which would shift the
    // item indices that a parameter attachment selects by.
    for (int i = 0; i < items.size(); ++i)
        getRootMenu()->addItem (i + 1, items[i]);
}

void ComboBox::attachToParameter (juce::RangedAudioParameter& parameter, juce::String id, DirtManager* manager)
{
    bindTo (id, manager);
    attachment.reset(); // the old attachment lets go of the drop-down before the new one takes it
    attachment = std::make_unique<ParameterLink> (parameter, static_cast<juce::ComboBox&> (*this));
    attachment->sendInitialUpdate();
    readAutomationNumber();
}

void ComboBox::mouseEnter (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseEnter (e);
    isMouseOver = true;
    repaint();
}

void ComboBox::mouseExit (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseExit (e);
    isMouseOver = false;
    repaint();
}

void ComboBox::mouseDown (const juce::MouseEvent& e)
{
    if (isRightPress (e) && parameterManager != nullptr)
        showAutomationMenu (*this, *this, makeAutomationMenu (*this, *this));
    else
        juce::ComboBox::mouseDown (e);
}

void ComboBox::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void ComboBox::paint (juce::Graphics& g)
{
    const int id = getSelectedId();
    // The framework reports id 0 when nothing is selected, which gives an empty text here, as does
    // an id past the end of items.
    text = (id >= 1 && id <= items.size()) ? items[id - 1] : juce::String();

    const bool enabled = isEnabled();
    const auto box = boxBounds();
    g.setColour (enabled ? boxColour : disabledBoxColour);
    g.fillRoundedRectangle (box, 4.0f);
    if (isMouseOver)
        g.fillRoundedRectangle (box, 4.0f);

    const auto area = contentBounds();

    if (hasImage)
    {
        g.setOpacity (imageOpacity);
        if (imageMode == 1)
            drawFitted (g, image, area);
        else if (imageMode == 2)
            drawFitted (g, image, rightEndSquare (area));
        g.setOpacity (1.0f);
    }

    g.setColour (enabled ? textColour : textColour.withAlpha (disabledTextAlpha));
    g.setFont (font);
    g.drawText (text, textBounds(), justification, true);
}

juce::Rectangle<float> ComboBox::boxBounds() const noexcept
{
    // The box leaves 1 pixel free above and at the sides and 5 below: a 100 x 30 drop-down gets a
    // 98 x 24 box.
    return juce::Rectangle<int> (1, 1, juce::jmax (getWidth(), 2) - 2, juce::jmax (getHeight(), 6) - 6).toFloat();
}

juce::Rectangle<float> ComboBox::contentBounds() const noexcept
{
    const auto box = boxBounds();
    return contentArea ((int) box.getWidth(), (int) box.getHeight(), imageInset, imageOffset);
}

juce::Rectangle<float> ComboBox::textBounds() const noexcept { return textArea (contentBounds(), imageMode, justification); }

juce::Rectangle<float> ComboBox::clearTextBounds() const noexcept
{
    const auto line = textBounds();
    if (! hasImage || imageMode != 2)
        return line;
    // For a 100 x 30 drop-down with centred-left text and no inset or offset, the line starts at
    // 13 and the picture's square at 77, which leaves 64 pixels. The jmax keeps the left edge in
    // place when the square begins before the line does.
    return line.withRight (juce::jmax (line.getX(), rightEndSquare (contentBounds()).getX()));
}
} // namespace BrastokGUI::Widgets
