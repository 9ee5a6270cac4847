/*
 * Turns a detected frequency into a note, an octave and a smoothed deviation in cents, and draws
 * them. While the tuner flag is set, a timer tick runs updatePitch, which reads the shared atomic
 * frequency and stores the results in members, then asks for a repaint. paint and the text and
 * colour helpers read only those members, so the figures in one picture belong to the same tick.
 */
#include "editor/menu/TunerGUI.h"

#include <cmath>
#include <limits>

TunerGUI::TunerGUI (std::atomic<float>& frequency, std::atomic<bool>& active)
    : tunerFrequency (frequency), tunerActive (active)
{
    referenceBox.addItem ("440", 1);
    referenceBox.addItem ("432", 2);
    referenceBox.setEditableText (false);
    // The pitch is parsed from the item's text, not its id, so the items must read as plain
    // numbers.
    referenceBox.onChange = [this] { referencePitch = referenceBox.getText().getFloatValue(); };
    referenceBox.setText ("440", juce::sendNotificationAsync);
    addAndMakeVisible (referenceBox);
    centsSmoother.reset (rampTicks);
    centsSmoother.setCurrentAndTargetValue (0.0f);
}

// NaN never counts as the same target, while equal infinities do. Near 10 cents the tolerance is
// about 0.0000012; the smallest normal float covers values around zero.
bool TunerGUI::sameTarget (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;
    const float difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

void TunerGUI::timerCallback()
{
    if (! tunerActive.load())
        return;
    updatePitch();
    repaint();
}

void TunerGUI::updatePitch()
{
    const float f = tunerFrequency.load();
    frequencyShown = f;
    // Written as a negation so that NaN also ends here. The ramp is not advanced, so the next
    // pitch continues from the last deviation shown.
    if (! (f > 0.0f))
    {
        noteIndex = -1.0f;
        octave = -1;
        return;
    }
    const double c0 = (double) referencePitch * 0.03716272234383503;  // 2^(-57/12): C0 below A4
    const double x = std::log2 ((double) f / c0);
    // With A at 440, an input of 450 Hz lies 57.39 semitones above C0 and rounds to 57: octave 4,
    // index 9, "A4", about 38.9 cents sharp.
    const int s = (int) std::round (12.0 * x);  // semitones above C0, halves away from zero
    octave = s / 12;
    noteIndex = (float) (s % 12);
    // Division truncates towards zero, so one semitone below C0 gives remainder -1, which is no
    // index into the names.
    if (noteIndex < 0.0f)
        return;

    const int midi = (int) noteIndex + 12 * octave + 12;
    const double target = (double) referencePitch * std::pow (2.0, (midi - 69) / 12.0);
    // The ramp steps before the target is compared, so a new target shows from the next tick on. A
    // new target restarts the 60 steps from the present value: from 0 to 30 cents it moves 0.5 per
    // tick.
    centsShown = centsSmoother.getNextValue();
    const float cents = (float) (1200.0 * std::log ((double) f / target) / std::log (2.0));
    if (! sameTarget (cents, centsSmoother.getTargetValue()))
        centsSmoother.setTargetValue (cents);
}

juce::String TunerGUI::noteText() const
{
    const int index = (int) noteIndex;
    auto text = noteIndex >= 0.0f && index < 12 ? noteNames[index] : juce::String();
    if (octave >= 0)
        text << octave;
    return text;
}

juce::String TunerGUI::frequencyText() const
{
    if (! (frequencyShown > 0.0f))
        return {};
    if (frequencyShown < 1000.0f)
        return juce::String (frequencyShown, 1) + " Hz";
    return juce::String (frequencyShown / 1000.0f, 2) + " Khz";
}

// The skew of the range lifts small deviations: 5 cents give about 0.48, 25 cents about 0.8.
float TunerGUI::redMix() const
{
    const float v = centsShown / 50.0f;
    return std::abs (colourRange.convertFrom0to1 (juce::jmin (std::abs (v), 1.0f)));
}

juce::Colour TunerGUI::indicatorColour() const
{
    const float p = redMix();
    // The factor 93 keeps the green at full brightness until the mix passes about 0.99.
    const auto base = juce::Colours::green.withBrightness (juce::jlimit (0.0f, 1.0f, 93.0f * (1.0f - p)));
    return base.interpolatedWith (juce::Colours::red, p);
}

namespace
{
// Angles run clockwise from the top, so negative degrees lie on the left, the flat side.
juce::Path arcPath (float cx, float cy, float radius, float fromDegrees, float toDegrees)
{
    juce::Path path;
    path.addCentredArc (cx, cy, radius, radius, 0.0f, juce::degreesToRadians (fromDegrees),
                        juce::degreesToRadians (toDegrees), true);
    return path;
}
} // namespace

void TunerGUI::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int A = juce::jmax (W - 48, 0), B = juce::jmax (H - 48, 0);
    getLookAndFeel().drawPopupMenuBackground (g, W, H);

    const auto note = (noteIndex >= 0.0f && noteIndex < 12.0f) ? noteNames[(int) noteIndex] : juce::String();
    g.setColour (juce::Colours::white);
    g.setFont (68.0f);
    g.drawText (noteText(), 24, 4, A, B, juce::Justification::centred, true);

    if (frequencyShown > 0.0f)
    {
        const int y0 = H / 2 - 50;
        g.setFont (30.0f);
        g.drawText (frequencyText(), 28, y0 + 4, juce::jmax (A - 8, 0), juce::jmax (B + 24 - y0, 0) - 8,
                    juce::Justification::centred, true);
    }

    const float cx = (float) A / 2.0f + 24.0f, cy = (float) B / 2.0f + 24.0f;
    const float R = (float) juce::jmin (A, B) / 2.0f;
    const float T = juce::jmin (0.08f * R, 8.0f);
    // A stroke is centred on its path; half the thickness comes off so that the coloured arc ends
    // at R. With R 150, T is 8 and r is 146.
    const float r = R - T / 2.0f;
    const juce::PathStrokeType thick (T, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (juce::Colour (0xFF808080).withAlpha ((juce::uint8) 0x99));
    g.strokePath (arcPath (cx, cy, r, -147.0f, 147.0f),
                  juce::PathStrokeType (1.8f * T, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (note.isEmpty())
        return;
    // Rounding to the nearest semitone keeps the deviation within about 50 cents, so the arc stays
    // on the 147-degree track.
    const float v = centsShown / 50.0f;
    const float end = 147.0f * v;
    g.setColour (indicatorColour());
    if (v <= -1.0f)
        g.strokePath (arcPath (cx, cy, r, -147.0f * std::abs (v), 0.0f), thick);
    else
        g.strokePath (arcPath (cx, cy, r, 0.0f, end), thick);
    // A fixed mark around the top, about 5 cents to either side, in the same colour as the
    // deviation.
    g.strokePath (arcPath (cx, cy, r, -15.0f, 15.0f), thick);
    g.setColour (juce::Colours::white);
    // The tiny arc becomes a white dot through its rounded caps; it is drawn last to lie on top of
    // the colour.
    if (v <= -1.0f)
        g.strokePath (arcPath (cx, cy, r, -147.0f * std::abs (v), -147.0f * std::abs (v) + 0.1f), thick);
    else
        g.strokePath (arcPath (cx, cy, r, end - 0.1f, end), thick);
}

void TunerGUI::resized()
{
    // In a square view the box sits in the 66 degrees that the track leaves open at the bottom.
    referenceBox.setBounds (getWidth() / 2 - 40, getHeight() - 66, 80, 24);
}
