#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrel::test
{
// A small PNG of the given size filled with one colour, as encoded bytes.
inline juce::MemoryBlock makePng (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}
} // namespace vandrel::test
