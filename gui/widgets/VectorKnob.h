#pragma once

#include "gui/widgets/Knob.h"

#include <optional>

namespace BrastokGUI::Widgets
{
// A knob drawn with paths, sized from its own bounds: a track of two arcs with a gap at the top, three
// marker dots, a value arc, a body and a pointer dot. Everything but the painting is the image knob's.
// Angles are degrees clockwise from 12 o'clock. Message thread only.
class VectorKnob : public Knob
{
public:
    struct Geometry
    {
        float s = 0, m = 0;              // scale (W - 4) / 100, margin: the integer part of 8 s
        float bodyWidth = 0, bodyHeight = 0;
        float cx = 0, cy = 0, rx = 0, ry = 0; // centre and radii of the track
        float valueRadiusX = 0, valueRadiusY = 0;
        float stroke = 0;                // thickness of track and value arc
        float proportion = 0;            // of the current value (mirrored with reverse)
        float pointerAngle = 0;          // -127 at the start of the travel, +127 at the end
        std::optional<juce::Range<float>> valueArc; // from, to; none when no arc is drawn
    };

    // The drawing's measures for the present size, value and arcMode.
    Geometry geometry();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    int arcMode = 0;     // 1: the value arc grows from the top; 2: it runs from the value to the end; else from the start
    bool isMouseOver = false;
    juce::Colour valueArcColour { 0xFFB2B2B2 };
};

// The vector knob's drawing, for any rotary slider drawn that way: its measures at a size, a proportion of
// the travel (0..1) and an arc mode, and the painting in three colours (the track also colours the dots and,
// at alpha 0xF0 unless a body colour is given, the body).
VectorKnob::Geometry vectorKnobGeometry (int width, int height, float proportion, int arcMode);
void paintVectorKnob (juce::Graphics&, const VectorKnob::Geometry&, juce::Colour track, juce::Colour valueArc,
                      juce::Colour pointer, std::optional<juce::Colour> body = std::nullopt);

// A horizontal slider drawn with a rounded track, a fill (from the centre, or from the start) and a
// round thumb. Everything but the painting is the image knob's. Message thread only.
class VectorSlider : public Knob
{
public:
    VectorSlider();

    struct Geometry
    {
        juce::Rectangle<float> track;
        juce::Rectangle<float> fill;
        juce::Rectangle<float> thumb;
    };

    Geometry geometry();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isMouseOver = false;
    bool fillFromStart = false;
};
} // namespace BrastokGUI::Widgets
