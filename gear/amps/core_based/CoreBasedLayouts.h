#pragma once

#include "core/GearLayouts.h"
#include "core/GearTexts.h"

#include <span>

// Panel layouts of the core-based amp units. Their table is keyed by catalogue name; the texts are
// built once. Where a model leaves the positions open its widgets stand on a plain grid centred on the
// 922 x 518 panel: columns 14 px apart, each as wide as its widest widget, and up to three lines (upper,
// middle, lower) spaced by the tallest widget plus 14 px, every widget centred on its column (or the columns it
// spans) and line. No widget covers another.
namespace CoreBasedLayouts
{
// One widget with the model's size in pixels.
struct RowWidget
{
    const char* element;  // "knob", "toggle", "switch3", ...
    const char* id;
    juce::String image;
    float width, height;
    GearTexts::Options options {};  // written after the background attribute
};

enum class Line
{
    upper,
    middle,  // the row line
    lower,
};

struct GridWidget
{
    RowWidget widget;
    int column;
    Line line = Line::middle;
    int span = 1;  // columns the widget is centred across; only a widget of span 1 sets its column's width
};

// A "Components" text: the background (id `backgroundId`, 922 x 518, the image), then the widgets in list
// order; every "parameter" attribute is empty.
juce::String writeGrid (const juce::String& backgroundImage, std::span<const GridWidget> widgets,
                        const char* backgroundId = "AmpPanel");

// The widgets in one row on the middle line, in list order.
juce::String writeRow (const juce::String& backgroundImage, std::span<const RowWidget> widgets);

juce::String strusnar();
juce::String lutwen();
juce::String slisper();
juce::String brovel();
juce::String hetlund();
juce::String nisrelMetal();
juce::String nisrelFunk();
juce::String vildar();
juce::String prarsor();
juce::String stimlexHeavy();
juce::String skumnis();
juce::String sitli();
juce::String bumfen();
juce::String spatla();
juce::String tultis();
juce::String remnel();
juce::String slekus();
juce::String stimlexClean();
juce::String stimlexCrunch();
// The family's layouts by catalogue name.
const GearLayouts::Texts& texts();
} // namespace CoreBasedLayouts
