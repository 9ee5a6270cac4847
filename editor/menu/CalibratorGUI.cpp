/*
 * Draws the calibrator's present state and passes the two buttons on to it. The view keeps no copy
 * of the measurement: paint asks statusText and progressLength, which read the calibrator afresh,
 * so progress shows only through repeated repaints.
 */
#include "editor/menu/CalibratorGUI.h"

const char* const CalibratorGUI::instructions =
    "\n1) Turn your guitar volume pot to max \n\n2) Make sure your hardest hit is barely below clipping the interface \n\n"
    "3) Click [CALIBRATE] and play as hard as you can until the bar is full \n\n";

CalibratorGUI::CalibratorGUI (Calibrator& c) : calibrator (c)
{
    addAndMakeVisible (calibrateButton);
    addAndMakeVisible (resetButton);
    resetButton.onClick = [this] { calibrator.reset(); repaint(); };
    calibrateButton.onClick = [this] { calibrator.start(); repaint(); };
}

juce::String CalibratorGUI::statusText() const
{
    // Done is tested before running, so a finished result wins if both should hold.
    if (calibrator.isDone())
        return "Calibrated ...\n\nCalibrated level is " + juce::String (calibrator.getDisplayLevel(), 2)
               + "dB\n\nLevel adjustment is " + juce::String (calibrator.getResult(), 2) + "dB\n\n";
    if (calibrator.isRunning())
        return "Calibrating ...\n\n\nCurrent average is" + juce::String (calibrator.getDisplayLevel(), 2) + "dB";
    return instructions;
}

float CalibratorGUI::progressLength() const
{
    // A finished measurement shows a full bar whatever the count says.
    const int counted = calibrator.isDone() ? Calibrator::windowsWanted : calibrator.getWindowsCounted();
    // The 28 pixels are a margin of 14 on each side: at width 400 a full bar is 372 long and half
    // the windows give 186. Casting before the division keeps it from being cut to 0 as integers.
    return (float) counted / (float) Calibrator::windowsWanted * (float) (juce::jmax (getWidth(), 28) - 28);
}

void CalibratorGUI::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    getLookAndFeel().drawPopupMenuBackground (g, W, H);

    // K is 40 for a height of 40 or more. At height 280 the frame then covers y 210 to 230 and the
    // bar inside it 214 to 226.
    const int K = juce::jmax (H, 40) - H + 40;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    g.fillRoundedRectangle (10.0f, (float) (H - 70), (float) (juce::jmax (W, 20) - 20), (float) (K - 20), 4.0f);

    const float P = progressLength();
    if (P > 1.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xC7));
        g.fillRoundedRectangle (14.0f, (float) (H - 66), (float) juce::jmax ((int) P, 0), (float) (juce::jmax (K, 28) - 28), 4.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (14.0f);
    g.drawFittedText (statusText(), 33, 33 + juce::jmin (H - 70, 0), juce::jmax (W, 66) - 66,
                      juce::jmax (H - 70, 66) - 66, juce::Justification::centred, 4, 0.0f);
}

void CalibratorGUI::resized()
{
    const int W = juce::jmax (getWidth(), 4), H = juce::jmax (getHeight(), 4);
    calibrateButton.setBounds (W - 90, H - 35, 82, 24);
    resetButton.setBounds (6, H - 35, 82, 24);
}
