/*
 * Shows and hides the contents of a hover strip. mouseEnter fades them in and withdraws a pending
 * hide; mouseExit requests one and starts the timer, whose tick decides by the mouse position.
 */
#include "editor/slots/AmpHelperMenu.h"

AmpHelperMenu::AmpHelperMenu()
{
    // The backing lets the mouse through to the strip but its children still take clicks, so the
    // strip gets enter and exit over bare areas.
    background.setInterceptsMouseClicks (false, true);
    addChildComponent (background);
    for (auto* label : { &inputLabel, &outputLabel })
        label->font = juce::Font (12.0f);
    presetButton.drawBackground = false;
    background.addAndMakeVisible (inputKnob);
    background.addAndMakeVisible (inputLabel);
    background.addAndMakeVisible (outputKnob);
    background.addAndMakeVisible (outputLabel);
    background.addAndMakeVisible (presetButton);
    background.setVisible (false);
}

AmpHelperMenu::~AmpHelperMenu()
{
    stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&background, false);
}

void AmpHelperMenu::resized()
{
    const int w = getWidth(), h = getHeight();
    background.setBounds (0, 0, w, h);
    // The knobs go first because the labels take their x from them. At width 922 the output knob
    // is at 879 and its label at 833.
    inputKnob.setBounds (48, 6, 31, 35);
    inputLabel.setBounds (12, 0, juce::jmax (inputKnob.getX() - 8, 0), h);
    outputKnob.setBounds (w - 43, 6, 31, 35);
    outputLabel.setBounds (outputKnob.getX() - 46, 0, 48, h);
    const int presetH = juce::jmax (h, 8) - 8;
    presetButton.setBounds (w / 2 - 116, h / 2 - presetH / 2 + 2, 232, presetH);
}

void AmpHelperMenu::mouseEnter (const juce::MouseEvent&)
{
    // Coming back from a child control enters the strip again; contents already fully shown must
    // not restart their fade.
    if (! (background.isVisible() && background.getAlpha() >= 1.0f))
    {
        background.setAlpha (0.0f);
        background.setVisible (true);
        juce::Desktop::getInstance().getAnimator().animateComponent (&background, background.getBounds(), 1.0f,
                                                                     fadeInMs, false, 1.0, 1.0);
    }
    hideRequested = false;
}

void AmpHelperMenu::mouseExit (const juce::MouseEvent&)
{
    // Moving onto a knob also counts as leaving the strip, so this only requests the hide.
    hideRequested = true;
    startTimer (hideCheckMs);
}

void AmpHelperMenu::timerCallback()
{
    // A drag may carry the mouse outside; the request stays pending and the next tick checks
    // again.
    for (auto* knob : { &inputKnob, &outputKnob })
        if (knob->isMouseButtonDown())
            return;
    const auto mouse = getMouseXYRelative();
    if (hideRequested && ! getLocalBounds().contains (mouse))
    {
        // fadeOut animates a snapshot, so the real contents can be hidden at once below.
        if (background.isShowing())
            juce::Desktop::getInstance().getAnimator().fadeOut (&background, fadeOutMs);
        background.setVisible (false);
        hideRequested = false;
        stopTimer();
    }
}
