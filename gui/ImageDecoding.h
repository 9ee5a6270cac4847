#pragma once

#include <juce_graphics/juce_graphics.h>

// Decodes an encoded image held in memory (PNG or JPEG) into an ARGB image, or a null image.
// Unlike juce::ImageFileFormat::loadFrom with the system's libpng and libjpeg, corrupt or hostile
// bytes never crash: PNG and JPEG go through the libraries' own error recovery, and an image whose
// header claims more than maxPixels pixels is refused before anything is allocated for it.
namespace ImageDecoding
{
constexpr juce::int64 maxPixels = juce::int64 (1) << 25; // 32 M pixels, 128 MB as ARGB
constexpr int maxSide = 32768;

juce::Image decode (const void* bytes, size_t numBytes);
} // namespace ImageDecoding
