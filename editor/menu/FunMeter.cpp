/*
 * Converts linear gains to positions on a bent decibel scale and draws them as two bars. setLevels
 * stores fractions from 0 to 1 and the caption, and paint only multiplies those fractions by the
 * bar width, so no decibel arithmetic happens while painting.
 */
#include "editor/menu/FunMeter.h"

#include <cmath>

namespace
{
float decibels (float gain)
{
    // NaN and anything at or below zero read as silence.
    if (! (gain > 0.0f))
        return -100.0f;
    // A gain of 0.5 gives about -6 dB; 0.000001 would give -120 and is held to -100.
    return juce::jmax (-100.0f, 20.0f * std::log10 (gain));
}

const juce::Colour track { 0xFF7C7D7D }, fill { 0xFFE2E3E3 }, overload { 0xFF864E4E }, mark { 0xFF191B1B };
} // namespace

float FunMeter::scalePosition (float gain)
{
    // The floor of -100 dB keeps the base of the power at 0 or above; a negative base with
    // exponent 2.5 would give NaN. Gain 0.1 is -20 dB, (80 / 106)^2.5, about 0.49; gain 2 lands
    // just above 1 and is held to 1.
    return juce::jlimit (0.0f, 1.0f, std::pow ((decibels (gain) + 100.0f) / 106.0f, 2.5f));
}

bool FunMeter::setLevels (float peakGainA, float levelGainA, float peakGainB, float levelGainB)
{
    // The gains are averaged, not the decibels: peaks of 1 and 0 give 0.5, shown as -6.0 dB.
    const float mean = decibels ((peakGainA + peakGainB) / 2.0f);
    auto caption = (mean <= -100.0f ? juce::String ("-inf") : juce::String (mean, 1)) + " dB";
    const float shown[] = { scalePosition (levelGainA), scalePosition (levelGainB), scalePosition (peakGainA), scalePosition (peakGainB) };
    // The same values paint the same pixels: a silent meter is not painted again at every update.
    if (shown[0] == levelA && shown[1] == levelB && shown[2] == peakA && shown[3] == peakB && caption == rightCaption)
        return false;
    levelA = shown[0];
    levelB = shown[1];
    peakA = shown[2];
    peakB = shown[3];
    rightCaption = std::move (caption);
    repaint();
    return true;
}

void FunMeter::mouseDown (const juce::MouseEvent&)
{
    // A position of 0 draws no tick. The next setLevels with a peak above silence differs from 0
    // and brings the tick back.
    peakA = peakB = 0.0f;
    repaint();
}

void FunMeter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int half = h / 2;
    // At height 40, half is 20, q is 9 and each bar is 7 high, at y 3 and 11, with the captions
    // from y 20.
    const int q = (juce::jmax (half, 2) - 2) / 2;
    const int barH = juce::jmax (q, 2) - 2, barW = juce::jmax (w, 4) - 4;
    const int tops[] = { 3, q + 2 };
    const float levels[] = { levelA, levelB }, peaks[] = { peakA, peakB };
    const auto xOf = [barW] (float v) { return 2.0f + v * (float) barW; };

    for (int i = 0; i < 2; ++i)
    {
        g.setColour (track);
        g.fillRect (2, tops[i], barW, barH);
        if (levels[i] > 0.0f)
        {
            g.setColour (fill);
            g.fillRect (2, tops[i], juce::jmax ((int) (levels[i] * (float) barW), 0), barH);
        }
        if (peaks[i] > 0.0f)
        {
            g.setColour (peaks[i] > zeroMark ? overload : juce::Colours::white.withAlpha ((juce::uint8) 0x59));
            g.fillRect ((int) (xOf (peaks[i]) - 1.0f), tops[i], 1, barH);
        }
        // The stretch beyond 0 dBFS is painted again over the fill. At width 204, a full bar is
        // recoloured from x 174 to 202.
        if (levels[i] > zeroMark)
        {
            const int a = (int) xOf (zeroMark), b = (int) xOf (levels[i]);
            g.setColour (overload);
            g.fillRect (juce::jmin (a, b), tops[i], juce::jmax (std::abs (b - a), 0), barH);
        }
    }

    g.setColour (fill);
    g.setFont (9.0f);
    const juce::Rectangle<int> captions (4, juce::jmax (half, 0), juce::jmax (w, 8) - 8, juce::jmax (half, 0));
    g.drawText (leftCaption, captions, juce::Justification::topLeft, true);
    g.drawText (rightCaption, captions, juce::Justification::topRight, true);

    // Drawn last, so the 0 dBFS line stays visible over the fill and the overload stretch.
    g.setColour (mark);
    for (int i = 0; i < 2; ++i)
        g.fillRect ((int) xOf (zeroMark), tops[i], 1, barH);
}
