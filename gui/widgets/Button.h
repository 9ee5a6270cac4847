#pragma once

#include "gui/widgets/AutomationMenu.h"
#include "gui/widgets/ParameterLink.h"
#include "gui/widgets/ContentArea.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace BrastokGUI::Widgets
{
// The image-and-text button of hand-built panels, the editor and the browsers: a toggle (a click flips
// its state) that can be bound to a switch parameter. It paints a rounded background, a picture in one
// of three modes inside an inset content area, and a text line. Settings are public fields that the
// creating code fills after construction. Message thread only.
class Button : public juce::ToggleButton, public ParameterBinding, public ContentPicture
{
public:
    Button();
    // Text only: `imageOpacity` = opacity, text centred.
    Button (juce::String text, float opacity);
    // Picture only: setImages (imageName, folder, inset, 0, 0, mode, opacity).
    Button (juce::String imageName, int inset, bool drawBackground, juce::String folder, int mode, float opacity);
    // Text and picture.
    Button (juce::String text, juce::String imageName, int inset, int mode, juce::String folder,
            juce::Justification justification, float opacity);
    ~Button() override;

    // Text line with a 14-point default font in white.
    void setText (juce::String text, juce::Justification justification);

    // setImages (ContentPicture): the picture, its mode, inset, offset and opacity.

    // Binds the toggle state to `parameter` (see AutomationMenu.h). A bound button draws its picture
    // at 0.35 opacity and a faint background while off, and offers the automation menu on a right press.
    void attachToParameter (juce::RangedAudioParameter& parameter, juce::String parameterId, DirtManager* manager);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    int bottomMargin = 4;                  // pixels at the bottom left out of the drawing area
    bool tintByState = false;              // with tintImage: tint while on (see invertTintState), white otherwise
    bool invertTintState = false;
    bool tintImage = false;                // draw the picture as a silhouette in the tint colour
    juce::Colour tintColour { 0x00000000 };
    juce::Colour backgroundColour { 0x29FFFFFF };
    bool drawBackground = true;
    bool dimWhenOff = false;               // picture at 0.35 opacity while off
    float cornerRadius = 4.0f;
    bool useOnImage = false;               // draw onImage while on
    std::function<void()> onDoubleClick;
    std::function<void()> onRightMouseDown;
    std::function<void()> onLeftMouseDown; // used only together with onRightMouseDown
    std::function<void()> onMouseUp;       // runs before the release is handled (and the state flips)
    juce::String text;
    juce::Font font;
    juce::Colour textColour { 0x00000000 };
    juce::Justification justification { juce::Justification::centred };
    juce::Image onImage;                   // set directly by the code that builds the button
    std::unique_ptr<ParameterLink> attachment;

private:
    bool pressTakenByAction = false; // the current press went to an action or the menu, not to the button

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Button)
};

// A Button that draws over its full height (no bottom margin).
class NewButton : public Button
{
public:
    using Button::Button;
    void resized() override { bottomMargin = 0; }
};
} // namespace BrastokGUI::Widgets
