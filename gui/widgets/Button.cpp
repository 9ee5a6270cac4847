/*
 * Draws and handles a toggle that shows text, a picture or both and can follow a switch parameter.
 * The constructors and setText fill the public fields that paint reads, so the look follows
 * whatever those fields hold at the next repaint. Attaching stores the manager, and that pointer
 * then decides whether a right press opens the automation menu and whether the off state uses the
 * faint background. A press and its release are linked by pressTakenByAction, which mouseDown sets
 * and mouseUp consumes.
 */
#include "gui/widgets/Button.h"
#include "gui/widgets/ContentArea.h"

#include <utility>

namespace BrastokGUI::Widgets
{
namespace
{
constexpr float offOpacity = 0.35f;
const juce::Colour boundOffBackground { 0x16FFFFFF };
constexpr juce::uint8 disabledTextAlpha = 0x21;
} // namespace

Button::Button() = default;

Button::Button (juce::String textToShow, float opacity)
{
    imageOpacity = opacity;
    setText (textToShow, juce::Justification::centred);
}

Button::Button (juce::String imageName, int inset, bool shouldDrawBackground, juce::String folder, int mode, float opacity)
{
    drawBackground = shouldDrawBackground;
    setImages (imageName, folder, inset, 0, 0, mode, opacity);
}

Button::Button (juce::String textToShow, juce::String imageName, int inset, int mode, juce::String folder,
                juce::Justification textJustification, float opacity)
{
    setText (textToShow, textJustification);
    setImages (imageName, folder, inset, 0, 0, mode, opacity);
}

Button::~Button()
{
    // This body runs before the members and base classes are destroyed, so the menu goes while
    // everything it refers to still exists.
    dismissAutomationMenu();
}

void Button::setText (juce::String newText, juce::Justification newJustification)
{
    text = newText;
    justification = newJustification;
    // Font and colour are reset with the text, so a custom font or textColour has to be assigned
    // after this call.
    font = juce::Font (14.0f);
    textColour = juce::Colour (0xFFFFFFFF);
    repaint();
}

void Button::attachToParameter (juce::RangedAudioParameter& parameter, juce::String id, DirtManager* manager)
{
    bindTo (id, manager);
    attachment.reset(); // the old attachment lets go of the button before the new one takes it
    attachment = std::make_unique<ParameterLink> (parameter, static_cast<juce::Button&> (*this));
    attachment->sendInitialUpdate();
    readAutomationNumber();
}

void Button::mouseDown (const juce::MouseEvent& e)
{
    const bool right = isRightPress (e);
    pressTakenByAction = true;

    // A bound button's menu outranks onRightMouseDown. With both handlers set, a press of either
    // button bypasses the framework and the state does not flip; with only the right one set, a
    // left press still toggles.
    if (right && parameterManager != nullptr)
        showAutomationMenu (*this, *this, makeAutomationMenu (*this, *this));
    else if (onRightMouseDown && onLeftMouseDown)
        (right ? onRightMouseDown : onLeftMouseDown)();
    else if (right && onRightMouseDown)
        onRightMouseDown();
    else
    {
        pressTakenByAction = false;
        juce::ToggleButton::mouseDown (e);
    }
}

void Button::mouseUp (const juce::MouseEvent& e)
{
    if (onMouseUp)
        onMouseUp();

    // The framework marks the button down when the press gives it the focus; a press that an action or
    // the menu took must not become a click on release.
    if (std::exchange (pressTakenByAction, false))
        setState (juce::Button::buttonNormal);

    juce::ToggleButton::mouseUp (e);
}

void Button::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void Button::paint (juce::Graphics& g)
{
    // A 100 x 30 button with the default bottom margin of 4 gets w = 98 and h = 24; contentArea
    // without inset or offset then gives x 3, y 3, width 94 and height 20. The jmax calls keep a
    // tiny button from producing negative sizes.
    const int w = juce::jmax (getWidth(), 2) - 2;
    const int h = juce::jmax (getHeight() - bottomMargin, 2) - 2;
    const bool on = getToggleState();
    const bool bound = parameterManager != nullptr;
    const bool hovered = isOver();

    const auto background = juce::Rectangle<int> (1, 1, w, h).toFloat();
    const auto fill = (bound && ! on) ? boundOffBackground : backgroundColour;
    g.setColour (fill);
    if (drawBackground)
        g.fillRoundedRectangle (background, cornerRadius);
    if (hovered) // the hover doubles the coverage, with or without a background
        g.fillRoundedRectangle (background, cornerRadius);

    const auto area = contentArea (w, h, imageInset, imageOffset);

    if (hasImage)
    {
        auto colour = juce::Colours::white;
        if (tintImage)
        {
            colour = (! tintByState || on != invertTintState) ? tintColour : juce::Colour (0xFFFFFFFF);
            if (hovered)
                colour = colour.withMultipliedBrightness (1.2f);
        }
        g.setColour (colour);
        // This replaces the alpha of the colour set above, so a tint colour's own alpha has no
        // effect. A bound or dimWhenOff button ignores imageOpacity.
        g.setOpacity ((bound || dimWhenOff) ? (on ? 1.0f : offOpacity) : imageOpacity);

        const auto& picture = (on && useOnImage) ? onImage : image;
        const auto side = (float) (int) area.getHeight();
        // Mode 0 stays at x = 4 whatever the inset or horizontal offset; only the area's y and
        // height affect it.
        if (imageMode == 0)
            drawFitted (g, picture, { 4.0f, (float) (int) area.getY(), side, side }, tintImage);
        else if (imageMode == 1)
            drawFitted (g, picture, juce::Rectangle<int> ((int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight()).toFloat(), tintImage);
        else if (imageMode == 2)
            drawFitted (g, picture, rightEndSquare (area), tintImage);

        g.setOpacity (1.0f);
    }

    g.setColour (isEnabled() ? textColour : textColour.withAlpha (disabledTextAlpha));
    g.setFont (font);
    g.drawText (text, textArea (area, imageMode, justification), justification, true);
}
} // namespace BrastokGUI::Widgets
