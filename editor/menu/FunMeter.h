#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's stereo level meter: two bars (left above right) with peak ticks and a 0 dBFS mark, and
// two captions under them. Positions are fractions of the bar width on the scale
// ((dB + 100) / 106)^2.5, so 0 dBFS sits at 0.86444092 and +6 dBFS fills the bar. A click clears the
// peak ticks until the next update. [message thread]
class FunMeter : public juce::Component
{
public:
    // The scale position of a linear gain (0 or less counts as -100 dB).
    static float scalePosition (float gain);

    // Peak and level gains of the left (A) and right (B) channel; the right caption becomes the peaks'
    // mean in dB ("-inf dB" at -100 dB or below). Repaints when a bar, a tick or the caption changes.
    // True when the meter shows other values now (and is painted again).
    bool setLevels (float peakGainA, float levelGainA, float peakGainB, float levelGainB);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    float levelA = 0, levelB = 0, peakA = 0, peakB = 0;
    float zeroMark = 0.86444092f;
    juce::String leftCaption, rightCaption;
};
