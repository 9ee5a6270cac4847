/*
 * Checks ImageDecoding::decode on encoded bytes held in memory. PNG and JPEG data made by JUCE's
 * own encoders must come back with its size and colours, while damaged, oversized or unsupported
 * data must give a null image. The damaged cases are mostly cut from good files by small lambdas
 * or made by pngClaiming, which rewrites header fields.
 */
#include "gui/ImageDecoding.h"
#include "tests/gui/GraphicsTestImages.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace
{
juce::MemoryBlock encode (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

juce::Image decode (const juce::MemoryBlock& block)
{
    return ImageDecoding::decode (block.getData(), block.getSize());
}

// PNG stores integers with the most significant byte first: 100000 (0x000186a0) is written as 00
// 01 86 a0. The block must already reach offset + 4, as nothing here grows it.
void writeBigEndian (juce::MemoryBlock& block, size_t offset, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        block[offset + (size_t) i] = (char) ((value >> (24 - 8 * i)) & 0xff);
}

// A valid PNG whose header claims another size (with the header's checksum fixed up).
juce::MemoryBlock pngClaiming (juce::uint32 width, juce::uint32 height)
{
    auto png = vandrel::test::makePng (2, 2, juce::Colours::red);
    // After the 8 signature bytes and the 4-byte chunk length, "IHDR" stands at 12, the width at
    // 16 and the height at 20; five more header bytes follow, which puts the checksum at 29.
    writeBigEndian (png, 16, width);
    writeBigEndian (png, 20, height);
    const auto crc = (juce::uint32) crc32 (0, static_cast<const Bytef*> (png.getData()) + 12, 17); // "IHDR" + 13 bytes
    // With a stale checksum the header could be refused for that alone, and the claimed size would
    // not be what is tested.
    writeBigEndian (png, 29, crc);
    return png;
}

class ImageDecodingTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui; // releases the framework's image and font singletons
};
} // namespace

TEST_F (ImageDecodingTest, PngKeepsSizeAndColourWithAlpha)
{
    juce::Image image (juce::Image::ARGB, 7, 3, true);
    image.setPixelAt (1, 1, juce::Colour (0x80ff2000));
    image.setPixelAt (2, 2, juce::Colour (0xff10e0a0));

    const auto decoded = decode (encode (*std::make_unique<juce::PNGImageFormat>(), image));
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 7);
    EXPECT_EQ (decoded.getHeight(), 3);
    // Premultiplying by full alpha changes nothing, so the opaque pixel is compared exactly, while
    // the half-transparent one needs a tolerance.
    EXPECT_EQ (decoded.getPixelAt (2, 2).getARGB(), 0xff10e0a0u);
    const auto half = decoded.getPixelAt (1, 1);
    EXPECT_EQ (half.getAlpha(), 0x80);
    EXPECT_NEAR (half.getRed(), 0xff, 5); // premultiplied twice on the way
    EXPECT_NEAR (half.getGreen(), 0x20, 5);
    EXPECT_EQ (decoded.getPixelAt (0, 0).getAlpha(), 0);
}

TEST_F (ImageDecodingTest, JpegDecodes)
{
    juce::Image image (juce::Image::RGB, 16, 8, true);
    image.clear (image.getBounds(), juce::Colour (0xff4080c0));
    juce::JPEGImageFormat jpeg;
    // JPEG is lossy even at the highest quality, hence the tolerance of 3 on the colour below.
    jpeg.setQuality (1.0f);

    const auto decoded = decode (encode (jpeg, image));
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 16);
    EXPECT_EQ (decoded.getHeight(), 8);
    EXPECT_NEAR (decoded.getPixelAt (5, 5).getBlue(), 0xc0, 3);
}

TEST_F (ImageDecodingTest, DamagedOrForeignBytesGiveNullWithoutCrashing)
{
    const auto png = vandrel::test::makePng (12, 9, juce::Colours::green);
    juce::Image rgb (juce::Image::RGB, 32, 32, true);
    rgb.clear (rgb.getBounds(), juce::Colours::blue);
    juce::JPEGImageFormat jpegFormat;
    const auto jpeg = encode (jpegFormat, rgb);

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    // The lambdas take the block by value, so each case damages its own copy and the good png and
    // jpeg stay whole for the next one.
    auto cut = [] (juce::MemoryBlock b, size_t keep) { b.setSize (keep); return b; };
    auto hole = [] (juce::MemoryBlock b, size_t at, size_t n) { b.removeSection (at, n); return b; };
    auto scribble = [] (juce::MemoryBlock b, size_t from) {
        for (size_t i = from; i < b.getSize(); i += 3)
            b[i] = (char) (b[i] ^ 0x5a);
        return b;
    };
    // Bytes 8 to 47 go: the signature stays, but the whole 25-byte header chunk and the start of
    // what follows it are lost.
    cases.push_back ({ "png chunk hole", hole (png, 8, 40) });
    cases.push_back ({ "png truncated", cut (png, png.getSize() / 2) });
    cases.push_back ({ "png signature only", cut (png, 8) });
    // The header chunk ends at byte 32, so changing every third byte from 40 on leaves the size
    // readable and damages what comes after.
    cases.push_back ({ "png scribbled data", scribble (png, 40) });
    // At 4 bytes a pixel, the two claimed sizes come to 40 GB and 3.6 GB, while the data behind
    // them holds 2 x 2 pixels.
    cases.push_back ({ "png claiming 100000 x 100000", pngClaiming (100000, 100000) });
    cases.push_back ({ "png claiming 30000 x 30000", pngClaiming (30000, 30000) });
    cases.push_back ({ "jpeg truncated", cut (jpeg, jpeg.getSize() / 3) });
    cases.push_back ({ "jpeg header only", cut (jpeg, 4) });
    cases.push_back ({ "jpeg scribbled", scribble (jpeg, 20) });
    // The GIF lengths are given by hand because the literals contain zero bytes, where a string
    // length would stop.
    cases.push_back ({ "gif header only", juce::MemoryBlock ("GIF89a\x10\x00", 8) });
    cases.push_back ({ "gif screen claiming 65535 x 65535", juce::MemoryBlock ("GIF89a\xff\xff\xff\xff\x00\x00\x00;", 14) });
    cases.push_back ({ "gif with an LZW code size of 108 (gif is not decoded)",
                       juce::MemoryBlock ("GIF87a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x6c", 24) });
    cases.push_back ({ "text", juce::MemoryBlock ("not an image at all", 19) });
    cases.push_back ({ "four bytes", juce::MemoryBlock ("\x89PNG", 4) });

    for (const auto& [what, bytes] : cases)
        EXPECT_TRUE (decode (bytes).isNull()) << what;
}
