#pragma once

#include "gui/widgets/AutomationMenu.h"
#include "gui/widgets/ParameterLink.h"
#include "gui/widgets/PopupManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace BrastokGUI::Widgets
{
// The rotary control of the gear panels: a slider that paints one frame of a picture for its value (a
// vertical strip, or a grid of ten columns filled column by column), turns with a vertical drag, shows
// its value in the panel's pop-up while the mouse is over it and offers the automation menu on a right
// press. The code that builds a panel loads `image` from `imageName` and fills the fields directly.
// Message thread only.
class Knob : public juce::Slider, public ParameterBinding
{
public:
    Knob();
    ~Knob() override;

    // Binds the knob to `parameter` (see AutomationMenu.h): the parameter's text conversion, limits,
    // skew and default come with the link; the value follows the parameter (see ParameterLink.h).
    void attachToParameter (juce::RangedAudioParameter& parameter, juce::String parameterId, DirtManager* manager);

    // The automation menu with "Set To Default" and the value box.
    void doAutomationMenu();

    // Refreshes the pop-up's text and width, keeping its horizontal centre.
    void showValuePopup();

    // The frame index for the current value: p * N to the nearest integer (halves to even) with
    // N = frameCount - 1 (+1 when stepped, -1 with wantsOffset); a 3-frame knob that is not stepped
    // shows its value truncated. Nothing when the value maps to no number.
    std::optional<juce::int64> frameIndex() const;

    // The picture's rectangle for the current value; empty when nothing is drawn (no picture, a grid
    // of fewer than ten frames). A frame beyond the last gives a rectangle outside the picture.
    juce::Rectangle<int> sourceFrame() const;

    // The text that the pop-up shows for the current value.
    juce::String valuePopupText() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void valueChanged() override;
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    juce::String imageName;
    bool stepped = false;           // the span of frame indices is one frame longer
    bool wantsOffset = true;        // the span of frame indices is one frame shorter
    bool fat = false;               // always read the picture as the ten-column grid
    juce::StringArray noteDivisionTexts { " 1/1 ", " 1/1 * ", " 1/1 T ", " 1/2 ", " 1/2 * ", " 1/2 T ",
                                          " 1/4 ", " 1/4 * ", " 1/4 T ", " 1/8 ", " 1/8 * ", " 1/8 T ",
                                          " 1/16 ", " 1/16 * ", " 1/16 T ", " 1/32 " };
    float popupWidthFactor = 1.0f;  // on the text width of the pop-up
    bool tempoMode = false;         // the pop-up shows a note division instead of the value
    juce::Label valueBox;
    LabelHolder valueBoxHolder;
    bool showMenuAtMouse = false;   // the menu opens at the mouse instead of at the knob
    juce::Image image;
    int frameCount = 60;
    std::unique_ptr<ParameterLink> attachment;
    bool reverse = false;           // the value runs against the drag and the frames
    juce::WeakReference<PopupManager> popupManager;
    juce::String tagText;           // the layout's "text"; the knob does not draw it
    juce::Rectangle<int> hitTestRect;
    bool useHitTestRect = false;    // clicks and hover count only inside hitTestRect

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace BrastokGUI::Widgets
