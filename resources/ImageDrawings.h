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
    // When not 0: the PNG file is padded to exactly this many bytes (a text chunk before its end), for
    // a file whose size is known to others. The drawing must encode smaller.
    int fileBytes = 0;
};

// Every compiled-in picture, in a fixed order. File names are unique.
std::span<const ImageDrawing> imageDrawings() noexcept;
} // namespace vandrel::resources
