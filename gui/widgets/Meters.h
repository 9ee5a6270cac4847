#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace BrastokGUI::Widgets
{
// The level meter of gear panels: one frame of a picture, either a vertical strip of `frameCount` frames
// or a grid of ten columns filled column by column, stretched over the meter. Clicks fall through to
// what lies below. The gear slot loads `image` from `imageName` and writes `level` from its timer, then
// repaints when the frame changed; everything runs on the message thread.
class VUMeter : public juce::Component
{
public:
    VUMeter();

    void paint (juce::Graphics&) override;
    void resized() override {}

    // The picture's source rectangle for the current level, or an empty rectangle when nothing is drawn
    // (no picture, a grid of fewer than ten frames, a frame height or cell of 0 pixels, a level that is
    // not a number). A level beyond the last frame gives a rectangle outside the picture.
    juce::Rectangle<int> sourceFrame() const;

    juce::String imageName;
    bool wantsOffset = true;      // one frame fewer in the span of frame indices
    bool fat = false;             // always the ten-column grid
    std::atomic<float> level { 0.0f }; // 0 to 1
    juce::Image image;
    int frameCount = 60;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};

// The editor's input and output meter: a bar from the bottom for the level over the last 60 dB, on a
// faint track, with a red band at the top from -1 dB up. Message thread only.
class VectorMeter : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

    float level = 0.0f; // linear amplitude, written by the editor before it repaints
};
} // namespace BrastokGUI::Widgets
