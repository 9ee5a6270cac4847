#pragma once

#include "gui/EditorTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// The chromatic tuner view: reads the pitch detector's frequency every tick while the tuner flag is
// set, and shows the nearest note with its octave, the frequency and an arc for the deviation in
// cents (50 cents at 147 degrees), smoothed over 60 ticks. The view opener starts the 16 ms timer and
// the window's close stops it. [message thread]
class TunerGUI : public juce::Component, public vandrel::EditorTimer
{
public:
    static constexpr int rampTicks = 60;

    // `frequency`: Hz, -1 when no pitch was found; `active`: pitch detection runs while true.
    TunerGUI (std::atomic<float>& frequency, std::atomic<bool>& active);
    ~TunerGUI() override { stopTimer(); }

    void timerCallback() override;
    void updatePitch();
    void paint (juce::Graphics&) override;
    void resized() override;

    // What paint shows: the note name and octave ("A4"; empty without a note), the frequency text
    // ("440.0 Hz", "1.23 Khz"; empty without a pitch) and the colour mix towards red (0 in tune .. 1 at
    // 50 cents or more).
    juce::String noteText() const;
    juce::String frequencyText() const;
    float redMix() const;
    juce::Colour indicatorColour() const;

    // True when a new deviation counts as the ramp's present target: equal within a float's relative
    // precision (the ramp is not restarted for it).
    static bool sameTarget (float a, float b) noexcept;

    std::atomic<float>& tunerFrequency;
    std::atomic<bool>& tunerActive;
    float noteIndex = -1.0f;
    float centsShown = 0.0f;
    int octave = -1;
    float referencePitch = 440.0f;
    juce::ComboBox referenceBox;
    float frequencyShown = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> centsSmoother;
    const juce::StringArray noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    juce::NormalisableRange<float> colourRange { 0.0f, 1.0f, 0.0001f, 3.1062839f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerGUI)
};
