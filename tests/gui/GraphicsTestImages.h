#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrel::test
{
// `image` PNG-encoded.
inline juce::MemoryBlock pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A small PNG of the given size filled with one colour, as encoded bytes.
inline juce::MemoryBlock makePng (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return pngBytes (image);
}
} // namespace vandrel::test
