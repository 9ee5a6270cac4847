/*
 * Maps the slider value to a frame of the strip and acts on a left click when the button is
 * released. The press does no more than open the menu for a right button; the release then either
 * reports click areas or steps the value, and listeners hear of a step later, from the message
 * loop.
 */
#include "gui/widgets/Switch3.h"
#include "gui/widgets/AreaText.h"
#include "gui/widgets/FilmStrip.h"

#include <cmath>

namespace BrastokGUI::Widgets
{
Switch3::Switch3()
{
    setSliderStyle (juce::Slider::LinearVertical);
}

void Switch3::setClickAreas (const juce::String& text)
{
    clickAreaText = text;
    clickAreas.addArray (AreaText::readHalvedAreas (text));
}

juce::Rectangle<int> Switch3::sourceFrame() const
{
    const double value = getValue();
    // Tested before the cast, since converting NaN or infinity to an integer is undefined.
    if (! std::isfinite (value) || std::abs (value) > 1.0e6)
        return {};
    return FilmStrip::verticalFrame (image, positionCount, (juce::int64) value);
}

void Switch3::paint (juce::Graphics& g)
{
    FilmStrip::drawFrame (g, image, sourceFrame(), getWidth(), getHeight());
}

bool Switch3::hitTest (int x, int y)
{
    return switchHitTestRect.contains (x, y);
}

void Switch3::mouseDown (const juce::MouseEvent& e)
{
    if (isRightPress (e))
        doAutomationMenu();
}

void Switch3::mouseUp (const juce::MouseEvent& e)
{
    if (isRightPress (e))
        return;

    if (clickAreaMode && onClickArea)
    {
        // Every area that holds the click is reported; the handler may rebuild the panel and delete us.
        const auto position = e.getPosition();
        const juce::Component::SafePointer<Switch3> alive (this);
        for (int i = 0; alive != nullptr && i < clickAreas.size(); ++i)
            if (const auto area = AreaText::scaleArea (clickAreas[i], scale); area && area->contains (position))
                onClickArea (i);
        return;
    }

    // With three positions 0 gives 1, 1 gives 2, and 2 fails the test v < 2 and gives 0.
    const double v = getValue();
    setValue (v < positionCount - 1 ? v + 1.0 : 0.0, juce::sendNotificationAsync);
}
} // namespace BrastokGUI::Widgets
