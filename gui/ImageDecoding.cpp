#include "gui/ImageDecoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace ImageDecoding
{
namespace
{
bool sizeAllowed (juce::int64 width, juce::int64 height) noexcept
{
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide && width * height <= maxPixels;
}

juce::Image decodePng (const void* bytes, size_t numBytes, const std::shared_ptr<vandrel::PictureBudget>& budget)
{
    png_image png;
    std::memset (&png, 0, sizeof (png));
    png.version = PNG_IMAGE_VERSION;

    // The simplified API recovers from errors internally and frees its state when it fails.
    if (! png_image_begin_read_from_memory (&png, bytes, numBytes))
        return {};

    if (! sizeAllowed (png.width, png.height))
    {
        png_image_free (&png);
        return {};
    }

    png.format = PNG_FORMAT_BGRA; // the byte order of juce::PixelARGB on little-endian machines
    auto image = vandrel::allocatePicture (juce::Image::ARGB, (int) png.width, (int) png.height, budget);
    if (! image.isValid())
    {
        png_image_free (&png);
        return {};
    }
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        if (! png_image_finish_read (&png, nullptr, pixels.data, pixels.lineStride, nullptr))
        {
            png_image_free (&png);
            return {};
        }

        // JUCE keeps ARGB premultiplied; PNG alpha is straight. An opaque pixel stays as it is.
        for (int y = 0; y < pixels.height; ++y)
        {
            auto* bytes = pixels.getLinePointer (y);
            auto* line = reinterpret_cast<juce::PixelARGB*> (bytes);
            for (int x = 0; x < pixels.width; ++x)
                if (bytes[4 * x + 3] != 0xff) // BGRA: alpha last
                    line[x].premultiply();
        }
    }
    png_image_free (&png);
    return image;
}

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegError*> (info->err)->jump, 1);
}

void jpegSilent (j_common_ptr) {}
void jpegSilentLevel (j_common_ptr, int) {}

// One decoded row of packed RGB into line y of the picture.
void storeRow (juce::Image& picture, int y, const unsigned char* rgb)
{
    const juce::Image::BitmapData pixels (picture, 0, y, picture.getWidth(), 1, juce::Image::BitmapData::writeOnly);
    auto* line = reinterpret_cast<juce::PixelRGB*> (pixels.data);
    for (int x = 0; x < pixels.width; ++x, rgb += 3)
        line[x].setARGB (0xff, rgb[0], rgb[1], rgb[2]);
}

// Decodes into an RGB picture allocated under `budget`, one row at a time through a row of the width.
// No object with a destructor lives in this frame, so the longjmp out of libjpeg's error handler skips
// nothing; `picture` and `row` belong to the caller, which drops them when this gives false.
bool readJpeg (const void* bytes, size_t numBytes, const std::shared_ptr<vandrel::PictureBudget>& budget,
               juce::Image& picture, std::vector<unsigned char>& row)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error (&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.output_message = jpegSilent;
    error.manager.emit_message = jpegSilentLevel;

    if (setjmp (error.jump) != 0)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, static_cast<const unsigned char*> (bytes), (unsigned long) numBytes);
    jpeg_read_header (&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions (&info);

    if (! sizeAllowed (info.output_width, info.output_height))
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    const int width = (int) info.output_width, height = (int) info.output_height;
    picture = vandrel::allocatePicture (juce::Image::RGB, width, height, budget);
    if (! picture.isValid())
    {
        jpeg_destroy_decompress (&info);
        return false;
    }
    row.resize ((size_t) width * 3);

    jpeg_start_decompress (&info);
    while (info.output_scanline < info.output_height)
    {
        const int y = (int) info.output_scanline;
        JSAMPROW samples = row.data();
        if (jpeg_read_scanlines (&info, &samples, 1) != 1)
            break;
        storeRow (picture, y, row.data());
    }
    jpeg_finish_decompress (&info);
    jpeg_destroy_decompress (&info);
    return true;
}

juce::Image decodeJpeg (const void* bytes, size_t numBytes, const std::shared_ptr<vandrel::PictureBudget>& budget)
{
    juce::Image picture;
    std::vector<unsigned char> row;
    if (! readJpeg (bytes, numBytes, budget, picture, row))
        return {};
    return picture;
}

bool startsWith (const void* bytes, size_t numBytes, const char* signature, size_t length) noexcept
{
    return numBytes >= length && std::memcmp (bytes, signature, length) == 0;
}
} // namespace

juce::Image decode (const void* bytes, size_t numBytes, const std::shared_ptr<vandrel::PictureBudget>& budget)
{
    if (bytes == nullptr || numBytes < 5)
        return {};

    if (startsWith (bytes, numBytes, "\x89PNG\r\n\x1a\n", 8))
        return decodePng (bytes, numBytes, budget);

    if (startsWith (bytes, numBytes, "\xff\xd8\xff", 3))
        return decodeJpeg (bytes, numBytes, budget);

    // GIF is refused: JUCE's GIF reader trusts the sizes and codes in the file (it allocates whatever a
    // frame claims and indexes its buffers with unchecked codes), and the panel images are PNG or JPEG.
    return {};
}
} // namespace ImageDecoding
