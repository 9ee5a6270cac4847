#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The tempo field of the standalone application, where no host gives a tempo: a label edited on a
// single click; the typed text's leading integer (as atoi reads it), held to 30..300 BPM, becomes the
// processor's tempo. Inside a host it stays empty and hidden. [message thread]
class TempoControl : public juce::Component
{
public:
    TempoControl (int& tempo, bool standalone);

    void resized() override { label.setBounds (getLocalBounds()); }

    // The text's tempo: its leading decimal integer, 0 without digits, held to 30..300.
    static int parseTempo (const juce::String& text);

    int& tempo;
    juce::Label label;
};

// Translucent overlays and backdrops around the views. Clicks pass through them to what lies below.
class CabBorder : public juce::Component
{
public:
    explicit CabBorder (float strength);
    void paint (juce::Graphics&) override;
    // White at this alpha: level x 4, rounded, at most 255.
    static juce::uint8 alphaFor (float level);
    float level;
};

class PedalMenuBorder : public juce::Component
{
public:
    PedalMenuBorder();
    void paint (juce::Graphics&) override;
};

class BottomBorderAmp : public juce::Component
{
public:
    explicit BottomBorderAmp (bool darkAtTop);
    void paint (juce::Graphics&) override;
    bool darkAtTop;
};

class BottomBorder : public juce::Component
{
public:
    BottomBorder();
    void paint (juce::Graphics&) override;
};
