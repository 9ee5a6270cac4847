#pragma once

#include "tools/vandrel-panel-images/PanelImages.h"

// The pictures' drawing: the colours of a name and one frame of a plan in its look (plain, amp, pedal or
// rack). All on the message thread.
namespace vandrel::panelimages::drawing
{
// FNV-1a over a text's bytes and its 0 byte, continuing from `hash`: stable across runs and machines.
juce::uint64 hashText (const juce::String& text, juce::uint64 hash = 14695981039346656037ull) noexcept;

// The colours of one name: a hue and a second hue from a stable hash, so units differ and runs agree.
struct Palette
{
    juce::Colour base, light, dark, accent;
};

Palette paletteFor (const juce::String& name);

// Frame k of `plan` into (0, 0, frameWidth, frameHeight).
void drawFrame (juce::Graphics& g, const ImagePlan& plan, int k, const Palette& c);
} // namespace vandrel::panelimages::drawing
