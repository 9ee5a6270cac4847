#pragma once

#include <juce_graphics/juce_graphics.h>

#include <span>

namespace vandrel::resources
{
// One compiled-in picture. The build draws it with `draw` into a transparent image of width x height
// pixels (white on transparent, so a widget can tint it), encodes it as PNG and compiles the bytes in
// under `fileName` (tools/resource-images).
struct ImageDrawing
{
    const char* fileName;
    int width;
    int height;
    void (*draw) (juce::Graphics& g, float width, float height);
};

// Every compiled-in picture, in a fixed order. File names are unique.
std::span<const ImageDrawing> imageDrawings() noexcept;
} // namespace vandrel::resources
