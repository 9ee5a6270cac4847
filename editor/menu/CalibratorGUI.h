#pragma once

#include "core/InputCalibrator.h"
#include "gui/EditorTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The input calibrator's view: instructions, then the running average and a bar of the counted windows
// while a measurement runs, then the result. "Calibrate" starts a measurement, "Reset" clears it; both
// only post a request that the audio thread carries out at its next block. While the main menu shows it
// its timer repaints it every 50 ms (repaintMs).
// [message thread]
class CalibratorGUI : public juce::Component, public vandrel::EditorTimer
{
public:
    static const char* const instructions;
    static constexpr int repaintMs = 50;

    explicit CalibratorGUI (Calibrator&);
    ~CalibratorGUI() override { stopTimer(); }

    void timerCallback() override { repaint(); }
    void paint (juce::Graphics&) override;
    void resized() override;

    // The text paint shows for the calibrator's present state.
    juce::String statusText() const;
    // Length in pixels of the progress bar, drawn only above 1.
    float progressLength() const;

    Calibrator& calibrator;
    juce::TextButton resetButton { "Reset" };
    juce::TextButton calibrateButton { "Calibrate" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibratorGUI)
};
