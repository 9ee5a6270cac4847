#pragma once

#include "dsp/JuceIncludes.h"

#include <span>

// Panel layouts of the core-based amp units. The layout registry (GearLayouts) holds the texts; these build
// them once. Where a model leaves the positions open its widgets stand in one row, centred on the 922 x 518
// panel, 14 px apart and each centred on the row's line: no widget covers another.
namespace CoreBasedLayouts
{
// One widget of a row, with the model's size in pixels.
struct RowWidget
{
    const char* element;  // "knob", "toggle", ...
    const char* id;
    juce::String image;
    float width, height;
};

// A "Components" text: the "AmpPanel" background with the image, then the widgets in row order; every
// "parameter" attribute is empty.
juce::String writeRow (const juce::String& backgroundImage, std::span<const RowWidget> widgets);

juce::String strusnar();
juce::String lutwen();
juce::String slisper();
} // namespace CoreBasedLayouts
