/*
 * Links the button's state to a parameter, draws the frame for that state and keeps menu presses
 * from toggling it. mouseDown notes whether the menu took the press, and mouseUp reads and clears
 * that note.
 */
#include "gui/widgets/Toggle.h"
#include "gui/widgets/FilmStrip.h"

#include <utility>

namespace BrastokGUI::Widgets
{
Toggle::Toggle() = default;

Toggle::~Toggle()
{
    dismissAutomationMenu();
}

void Toggle::attachToParameter (juce::RangedAudioParameter& parameter, juce::String id, DirtManager* manager)
{
    bindTo (id, manager);
    // Destroys the old link first; assignment alone would build the new one while the old one
    // still existed.
    attachment.reset();
    attachment = std::make_unique<ParameterLink> (parameter, static_cast<juce::Button&> (*this));
    attachment->sendInitialUpdate();
    readAutomationNumber();
}

juce::Rectangle<int> Toggle::sourceFrame() const
{
    return FilmStrip::verticalFrame (image, frameCount, getToggleState() ? 1 : 0);
}

void Toggle::paint (juce::Graphics& g)
{
    FilmStrip::drawFrame (g, image, sourceFrame(), getWidth(), getHeight());
}

bool Toggle::hitTest (int x, int y)
{
    return hitTestRect.contains (x, y);
}

void Toggle::mouseDown (const juce::MouseEvent& e)
{
    pressTakenByMenu = isRightPress (e);
    if (pressTakenByMenu)
        showAutomationMenu (*this, *this, makeAutomationMenu (*this, *this));
    else
        juce::ToggleButton::mouseDown (e);
}

void Toggle::mouseUp (const juce::MouseEvent& e)
{
    // The framework marks the button down when the press gives it the focus; a press that opened the
    // menu must not toggle on release.
    if (std::exchange (pressTakenByMenu, false))
        setState (juce::Button::buttonNormal);
    // Still called after a menu press: the base class clicks only if the button was down, which
    // the reset above has undone.
    juce::ToggleButton::mouseUp (e);
}
} // namespace BrastokGUI::Widgets
