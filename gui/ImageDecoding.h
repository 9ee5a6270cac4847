#pragma once

#include "gui/PictureBudget.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

// Decodes an encoded image held in memory (PNG or JPEG) into an ARGB (PNG) or RGB (JPEG) image, or a
// null image. Unlike juce::ImageFileFormat::loadFrom with the system's libpng and libjpeg, corrupt or
// hostile bytes never crash: PNG and JPEG go through the libraries' own error recovery, and an image whose
// header claims more than maxPixels pixels is refused before anything is allocated for it. The pixels
// are allocated through allocatePicture: under `budget` when one is given, and checked either way, so a
// picture past the budget or one whose memory cannot be had is a null image too (drawn as a missing one).
namespace ImageDecoding
{
constexpr juce::int64 maxPixels = juce::int64 (1) << 25; // 32 M pixels, 128 MB as ARGB
constexpr int maxSide = 32768;

juce::Image decode (const void* bytes, size_t numBytes, const std::shared_ptr<vandrel::PictureBudget>& budget = nullptr);
} // namespace ImageDecoding
