#pragma once

// Pictures at the decoder's cap, 32768 x 1024 (128 MB each once decoded), made without ever holding one
// decoded: a child process short of memory makes them too.

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <vector>

namespace vandrel::test
{
constexpr int giantWidth = 32768, giantHeight = 1024;

// PNG chunks carry the CRC-32 of their type and data.
inline juce::uint32 pngCrc (const juce::MemoryBlock& bytes)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        crc ^= static_cast<const juce::uint8*> (bytes.getData())[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void pngChunk (juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& data)
{
    juce::MemoryBlock typed (type, 4);
    typed.append (data.getData(), data.getSize());
    out.writeIntBigEndian ((int) data.getSize());
    out.write (typed.getData(), typed.getSize());
    out.writeIntBigEndian ((int) pngCrc (typed));
}

// A whole black PNG of that size, written row by row.
inline juce::MemoryBlock giantPng()
{
    juce::MemoryOutputStream header;
    header.writeIntBigEndian (giantWidth);
    header.writeIntBigEndian (giantHeight);
    for (const int b : { 8, 2, 0, 0, 0 })  // 8-bit RGB, deflate, no filter, not interlaced
        header.writeByte ((char) b);

    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 9);  // the zlib form PNG takes
        const std::vector<char> row (1 + 3 * (size_t) giantWidth, 0);  // filter "none", black pixels
        for (int y = 0; y < giantHeight; ++y)
            zlib.write (row.data(), row.size());
    }

    juce::MemoryOutputStream png;
    png.write ("\x89PNG\r\n\x1a\n", 8);
    pngChunk (png, "IHDR", header.getMemoryBlock());
    pngChunk (png, "IDAT", compressed.getMemoryBlock());
    pngChunk (png, "IEND", {});
    return png.getMemoryBlock();
}

// A small JPEG whose frame header claims that size: the decoder fills it out as the library does a cut file.
inline juce::MemoryBlock giantJpeg()
{
    juce::Image image (juce::Image::RGB, 16, 16, true);
    juce::Graphics (image).fillAll (juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    auto bytes = out.getMemoryBlock();
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    for (size_t i = 0; i + 9 < bytes.getSize(); ++i)
        if (b[i] == 0xff && (b[i + 1] == 0xc0 || b[i + 1] == 0xc2))  // the frame header: length, precision, height, width
        {
            b[i + 5] = (juce::uint8) (giantHeight >> 8);
            b[i + 6] = (juce::uint8) (giantHeight & 0xff);
            b[i + 7] = (juce::uint8) (giantWidth >> 8);
            b[i + 8] = (juce::uint8) (giantWidth & 0xff);
            return bytes;
        }
    ADD_FAILURE() << "no frame header in the JPEG";
    return bytes;
}
} // namespace vandrel::test
