/*
 * Shows one frame of a picture for an index and lets clicks on scaled areas change that index. Hit
 * testing and clicking both go through scaledArea, so they follow the present width together. With
 * a link in place, a click writes the parameter and the link's callback brings the index back;
 * without one, the click sets the index and repaints directly.
 */
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/AreaText.h"
#include "gui/widgets/FilmStrip.h"

#include <cmath>

namespace BrastokGUI::Widgets
{
HotSpot::HotSpot() = default;

HotSpot::~HotSpot()
{
    // The menu was given references to this component, so it goes before the members do.
    dismissAutomationMenu();
}

void HotSpot::attachToParameter (juce::RangedAudioParameter& parameter, juce::String id, DirtManager* manager)
{
    bindTo (id, manager);
    attachment.reset();
    attachment = std::make_unique<ParameterLink> (parameter, [this] (float value)
    {
        // The clamp keeps the cast within int, and a value that is not finite selects 0. A value
        // of 2.9 selects area 2.
        selectedIndex = std::isfinite (value) ? (int) juce::jlimit (-1.0e9f, 1.0e9f, value) : 0;
        repaint();
    });
    // The callback form of the link delivers nothing when built, so without this call the old
    // index would stay until the next change.
    attachment->sendInitialUpdate();
    readAutomationNumber();
}

std::optional<juce::Rectangle<int>> HotSpot::scaledArea (int index) const
{
    // A reference width of 0 has no scale; the area then holds no point.
    if (referenceWidth == 0.0f || ! juce::isPositiveAndBelow (index, areas.size()))
        return std::nullopt;
    return AreaText::scaleArea (areas.getReference (index), (float) getWidth() / referenceWidth);
}

juce::Rectangle<int> HotSpot::sourceFrame() const
{
    return FilmStrip::verticalFrame (image, areaCount, selectedIndex);
}

bool HotSpot::hitTest (int x, int y)
{
    for (int i = 0; i < areas.size(); ++i)
        if (const auto area = scaledArea (i); area && area->contains (x, y))
            return true;
    return false;
}

void HotSpot::mouseDown (const juce::MouseEvent& e)
{
    if (isRightPress (e))
    {
        showAutomationMenu (*this, *this, makeAutomationMenu (*this, *this));
        return;
    }

    // Every area that holds the click is handled in turn, so of overlapping areas the last one wins.
    const auto position = e.getPosition();
    for (int i = 0; i < areas.size(); ++i)
    {
        const auto area = scaledArea (i);
        if (! area || ! area->contains (position))
            continue;

        if (attachment != nullptr)
            attachment->setValueAsPartOfGesture ((float) i);
        else
        {
            selectedIndex = i;
            repaint();
        }
    }
}

void HotSpot::paint (juce::Graphics& g)
{
    FilmStrip::drawFrame (g, image, sourceFrame(), getWidth(), getHeight());
}
} // namespace BrastokGUI::Widgets
