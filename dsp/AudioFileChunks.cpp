/*
 * Walks the chunks of an AIFF, WAVE or RF64 file held in memory and builds a smaller image with
 * only its format and sound chunks. The chunk list points into the caller's bytes, so those must
 * outlive it; the image is a copy.
 */
#include "dsp/AudioFileChunks.h"

#include <cstring>

namespace vandrel::audio
{
namespace
{
bool isForm (const char* bytes, juce::int64 size) noexcept
{
    return size >= 12 && std::memcmp (bytes, "FORM", 4) == 0 && (std::memcmp (bytes + 8, "AIFF", 4) == 0 || std::memcmp (bytes + 8, "AIFC", 4) == 0);
}

bool isWave (const char* bytes, juce::int64 size) noexcept
{
    return size >= 12 && (std::memcmp (bytes, "RIFF", 4) == 0 || std::memcmp (bytes, "RF64", 4) == 0) && std::memcmp (bytes + 8, "WAVE", 4) == 0;
}
} // namespace

std::vector<Chunk> chunksOf (const char* bytes, juce::int64 size)
{
    std::vector<Chunk> chunks;
    const bool form = isForm (bytes, size);
    if (bytes == nullptr || ! (form || isWave (bytes, size)))
        return chunks;
    juce::int64 position = 12;
    // Each pass needs a whole 8-byte chunk header, and the cap of 256 bounds the work on a file of
    // tiny chunks.
    for (int i = 0; i < 256 && position + 8 <= size; ++i)
    {
        const auto declared = (juce::int64) (form ? juce::ByteOrder::bigEndianInt (bytes + position + 4)
                                                  : juce::ByteOrder::littleEndianInt (bytes + position + 4));
        chunks.push_back ({ bytes + position, position + 8, declared });
        // Bodies are padded to even length: a declared 5 moves on by 8 + 5 + 1 = 14.
        position += 8 + declared + (declared & 1);
    }
    return chunks;
}

bool soundOnlyImage (const char* bytes, juce::int64 size, juce::MemoryBlock& image)
{
    const bool form = isForm (bytes, size);
    if (bytes == nullptr || ! (form || isWave (bytes, size)))
        return false;
    const auto kept = [form] (const char* id)
    {
        return form ? (std::memcmp (id, "COMM", 4) == 0 || std::memcmp (id, "SSND", 4) == 0)
                    : (std::memcmp (id, "ds64", 4) == 0 || std::memcmp (id, "fmt ", 4) == 0 || std::memcmp (id, "data", 4) == 0);
    };
    const char* sound = form ? "SSND" : "data";

    image.reset();
    juce::MemoryOutputStream out (image, false);
    out.write (bytes, 12);
    for (const auto& c : chunksOf (bytes, size))
    {
        if (! kept (c.id))
            continue;
        // A declared size may run past the end of the file, so only the bytes present are copied;
        // the header keeps the declared size.
        const auto held = juce::jlimit ((juce::int64) 0, size - c.start, c.declared);
        out.write (c.id, 8);
        out.write (bytes + c.start, (size_t) held);
        // A body cut short gets no pad byte, as it ends the file.
        if ((held & 1) != 0 && held == c.declared)
            out.writeByte (0);
        if (std::memcmp (c.id, sound, 4) == 0)
            break;
    }
    // Trims the block to the bytes written, which getSize below relies on.
    out.flush();

    // The form's size: what the image holds after it (an RF64 file keeps its own, which its readers ignore).
    if (std::memcmp (bytes, "RF64", 4) != 0)
    {
        // Leaves out the id and the size field itself: a 48-byte image stores 40.
        const auto rest = (juce::uint32) (image.getSize() - 8);
        const auto field = form ? juce::ByteOrder::swapIfLittleEndian (rest) : juce::ByteOrder::swapIfBigEndian (rest);
        std::memcpy (static_cast<char*> (image.getData()) + 4, &field, 4);
    }
    return true;
}
} // namespace vandrel::audio
