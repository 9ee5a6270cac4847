/*
 * Turns a slider's value into a picture frame and into the text of a pop-up. Painting runs from
 * the value through valueToProportionOfLength to a frame index and then to a source rectangle, so
 * reversing the mapping turns the drag and the picture together. Hovering places the pop-up first
 * and then fits it to its text, while later drags and value changes only refresh it. The pop-up is
 * held weakly and can disappear, so it is checked before use.
 */
#include "gui/widgets/Knob.h"
#include "gui/widgets/Background.h"
#include "gui/widgets/FilmStrip.h"

#include <cmath>

namespace BrastokGUI::Widgets
{
Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setNumDecimalPlacesToDisplay (2);
    setUpValueBox (*this, valueBox, valueBoxHolder);
}

Knob::~Knob()
{
    dismissAutomationMenu();
}

void Knob::attachToParameter (juce::RangedAudioParameter& parameter, juce::String id, DirtManager* manager)
{
    bindTo (id, manager);
    attachment.reset(); // the old attachment lets go of the slider before the new one takes it
    attachment = std::make_unique<ParameterLink> (parameter, static_cast<juce::Slider&> (*this));
    setValue (parameter.convertFrom0to1 (parameter.getValue()), juce::sendNotificationAsync);
    readAutomationNumber();
}

void Knob::doAutomationMenu()
{
    showAutomationMenu (*this, *this, makeAutomationMenu (*this, *this, valueBoxHolder), showMenuAtMouse);
}

//==============================================================================
double Knob::proportionOfLengthToValue (double proportion)
{
    // Must mirror valueToProportionOfLength, so that the two stay inverses. With reverse set, a
    // proportion of 0.25 is looked up as 0.75.
    return juce::Slider::proportionOfLengthToValue (reverse ? 1.0 - proportion : proportion);
}

double Knob::valueToProportionOfLength (double value)
{
    const double p = juce::Slider::valueToProportionOfLength (value);
    return reverse ? 1.0 - p : p;
}

std::optional<juce::int64> Knob::frameIndex() const
{
    auto& self = const_cast<Knob&> (*this); // the framework's mapping is not const
    const double value = getValue();

    // Three frames stand for the values themselves, not for a proportion: 1.9 shows frame 1.
    if (frameCount == 3 && ! stepped)
        return FilmStrip::nearestIndex ((float) std::trunc (value));

    // With the defaults, 60 frames give a span of 58, so half way is frame 29 and the top is frame
    // 58. Stepped without the offset, the span is 60 and the top index lies one past the last
    // frame.
    const int span = frameCount - 1 + (stepped ? 1 : 0) - (wantsOffset ? 1 : 0);
    const float p = (float) self.valueToProportionOfLength (value);
    return FilmStrip::nearestIndex (p * (float) span);
}

juce::Rectangle<int> Knob::sourceFrame() const
{
    const auto index = frameIndex();
    if (image.isNull() || ! index)
        return {};

    // The strip needs a picture taller than it is wide; a short unstepped picture or a fat one is
    // read as a grid whatever its shape.
    if ((frameCount >= 4 || stepped) && ! fat && image.getWidth() < image.getHeight())
        return FilmStrip::verticalFrame (image, frameCount, *index);

    // The ten-column grid. Below ten frames it has no rows: nothing is drawn rather than a division by 0.
    return FilmStrip::gridFrame (image, frameCount, *index);
}

void Knob::paint (juce::Graphics& g)
{
    const auto source = sourceFrame();
    // An index past the last frame gives a rectangle outside the picture, and then nothing is
    // painted.
    if (image.getBounds().contains (source))
        FilmStrip::drawFrame (g, image, source, getWidth(), getHeight());
}

bool Knob::hitTest (int x, int y)
{
    if (useHitTestRect)
        return hitTestRect.contains (x, y);
    return x >= 0 && x < getWidth() && y >= 0 && y < getHeight();
}

//==============================================================================
void Knob::mouseDown (const juce::MouseEvent& e)
{
    // A right press does not reach the slider, so it starts no drag and no parameter gesture.
    if (isRightPress (e))
        doAutomationMenu();
    else
        juce::Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (isEnabled())
        juce::Slider::mouseDrag (e);
    showValuePopup();
}

void Knob::mouseEnter (const juce::MouseEvent&)
{
    // A nonzero automationNumber keeps the pop-up from opening on hover.
    if (automationNumber != 0 || popupManager == nullptr)
        return;

    // getX and getY are relative to the knob's parent, so the background's position and offset are
    // added. Without a Background ancestor the origin stays at 0, 0.
    juce::Point<int> origin;
    if (auto* background = findParentComponentOfClass<Background>())
        origin = { (int) ((float) background->getX() + background->popupOffset.x),
                   (int) ((float) background->getY() + background->popupOffset.y) };

    popupManager->showBelow ({ getX() + origin.x, getY() + origin.y }, getWidth(), getHeight());
    popupManager->setVisible (true);
    popupManager->toFront (false);
    // Comes after showBelow, because it keeps the centre and height of the bounds set there and
    // replaces only the width.
    showValuePopup();
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    if (popupManager != nullptr)
        popupManager->setVisible (false);
}

void Knob::valueChanged()
{
    if (automationNumber == 0 && popupManager != nullptr && popupManager->isVisible())
        showValuePopup();
}

//==============================================================================
juce::String Knob::valuePopupText() const
{
    const double value = getValue();
    if (! tempoMode)
        return const_cast<Knob&> (*this).getTextFromValue (value); // the framework's text is not const

    // Written as a negated range test so that a value that is not a number also ends here. With
    // the 16 default texts, -0.5 gives the first, 15.9 the last and 16 an empty text.
    if (! (value > -1.0 && value < (double) noteDivisionTexts.size()))
        return {};
    return noteDivisionTexts[(int) value]; // truncated toward zero
}

void Knob::showValuePopup()
{
    auto* popup = popupManager.get();
    if (popup == nullptr)
        return;

    popup->text = valuePopupText();

    const float textWidth = std::ceil (juce::Font (14.0f).getStringWidthFloat (popup->text));
    // The 30 pixels are room around the text. A text width of 40 with factor 1 gives 70; a pop-up
    // at x 100 with width 60 then moves to x 95, still centred on 130.
    const int width = juce::jmax (0, (int) (popupWidthFactor * textWidth + 30.0f));
    const auto old = popup->getBounds();
    popup->setBounds (old.getX() + old.getWidth() / 2 - width / 2, old.getY(), width, old.getHeight());
    popup->repaint();
}
} // namespace BrastokGUI::Widgets
