#pragma once

#include "gui/widgets/Knob.h"

#include <functional>

namespace BrastokGUI::Widgets
{
// A switch of `positionCount` positions drawn from a vertical strip (frame = position). Each left
// click advances one position and wraps to 0; a gear unit may instead switch on click areas and
// handle them itself. No pop-up, drag, wheel or double-click reset. A right press opens the knob's
// automation menu. Only `switchHitTestRect` takes clicks. Message thread only.
class Switch3 : public Knob
{
public:
    Switch3();

    // Appends the areas of `text` ("x,y,w,h;...", halved; see AreaText.h) to clickAreas and keeps the
    // text. Nothing is cleared first.
    void setClickAreas (const juce::String& text);

    // The picture's rectangle for the current position; empty when nothing is drawn.
    juce::Rectangle<int> sourceFrame() const;

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    juce::String switchImageName;          // the position strip; the panel loads it into `image`
    juce::Rectangle<int> switchHitTestRect; // clickable area; the knob's own hitTestRect is ignored
    float scale = 1.0f;                    // the panel's scale, for the click areas
    bool clickAreaMode = false;            // clicks choose a click area instead of advancing
    std::function<void (int)> onClickArea; // called with each clicked area's index
    juce::String clickAreaText;
    juce::Array<juce::Rectangle<int>> clickAreas; // unscaled widget coordinates
    int positionCount = 3;                 // positions, and frames of the strip

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Switch3)
};
} // namespace BrastokGUI::Widgets
