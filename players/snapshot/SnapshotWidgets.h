#pragma once

#include "players/snapshot/ProfilePlayerSwitcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

// The small widgets of the Snapshot Player's panel. Message thread only.
namespace ProfilingPlayerGUI
{
// The two colours of the panel's buttons and group box: white under the mouse, orange otherwise.
class Colouring
{
public:
    juce::Colour activeColour { 0xffffffff };
    juce::Colour normalColour { 0xffdc8931 };
};

// A rounded button in normalColour (activeColour while the mouse is over it or it is held down) whose text
// is drawn in the look-and-feel's window background colour.
class SnapshotButton : public juce::TextButton, public Colouring
{
public:
    explicit SnapshotButton (const juce::String& text, int fontHeight = 16);
    ~SnapshotButton() override;

    void paint (juce::Graphics&) override;

    int fontHeight = 16;
};

// A dark combo box with an orange "+" square at its right end.
class SnapshotComboBox : public juce::ComboBox, public Colouring
{
public:
    SnapshotComboBox();
    ~SnapshotComboBox() override;

    void paint (juce::Graphics&) override;
};

namespace AmpPlayerGUI
{
// A one-line white caption of font height 14; justification 0 left, 1 centred, anything else right.
class TextLabel : public juce::Component
{
public:
    TextLabel (const juce::String& text, int justification, bool underline);

    void paint (juce::Graphics&) override;
    void resized() override {}

    int justification = 1;
    juce::String text;
    bool underline = false;
};

// A vector-drawn rotary knob. arcMode: the value arc runs 0 from the minimum to the value, 1 from the
// centre, 2 from the value to the maximum.
class Knob : public juce::Slider
{
public:
    Knob();
    ~Knob() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isHovered = false;
    int arcMode = 0;
};

// The strip of six player knobs: gain, bass, mid, treble, master (0..10) and the output level (-12..+12 dB),
// each named under it, the level's value in dB above it. The first five write the switcher's knob fields
// (value / 10), the level its levelDb and levelGain.
class AmpControlWidget : public juce::Component
{
public:
    explicit AmpControlWidget (ProfilingPlayer::ProfilePlayerSwitcher& controls);
    ~AmpControlWidget() override;

    // Makes the six knobs at the switcher's positions (5 and 6 dB on a new player); their value actions run
    // once each, after this returns.
    void initSliders();

    void paint (juce::Graphics&) override;
    void resized() override;

    // The level knob's text: "+" at 0 dB and above, "-" below, the whole dB of the absolute value, " dB".
    static juce::String levelText (double dB);

    ProfilingPlayer::ProfilePlayerSwitcher* playerControls;
    std::atomic<bool> isAlive { true };
    bool isReady = false;
    juce::Array<juce::uint8> knobFlags; // gain .. master indicators, copied by the panel
    juce::StringArray labels { "Gain", "Bass", "Mid", "Treble", "Master", "Level", "Master" };
    juce::OwnedArray<Knob> knobs;
    juce::Rectangle<int> columns[6], knobAreas[6], labelAreas[6];

private:
    void knobChanged (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpControlWidget)
};
} // namespace AmpPlayerGUI
} // namespace ProfilingPlayerGUI
