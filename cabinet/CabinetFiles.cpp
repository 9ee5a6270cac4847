/*
 * Supplies bounded reading of whole files and of values in memory or in a stream. ByteReader keeps
 * its position between 0 and size, and its methods rely on that when they subtract to find what
 * remains. Both string readers end at a zero byte and pass the collected bytes to the same text
 * conversion.
 */
#include "cabinet/CabinetFiles.h"

#include "core/FileReading.h"
#include "core/StateReading.h"

#include <cstring>

namespace vandrel::cabinet
{
bool readWholeFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out, const std::atomic<bool>* keepGoing)
{
    return vandrel::readFileBytes (file, maxBytes, out, keepGoing) == vandrel::ReadStatus::ok;
}

//==============================================================================
ByteReader::ByteReader (const void* d, size_t s) noexcept
    : data (static_cast<const char*> (d)), size (d != nullptr ? s : 0)
{
}

juce::String ByteReader::readString()
{
    if (isExhausted())
        return {};

    const char* start = current();
    const auto* zero = static_cast<const char*> (std::memchr (start, 0, remaining()));
    const size_t length = zero != nullptr ? (size_t) (zero - start) : remaining();
    // The zero byte is consumed but not counted: "abc" and its zero give length 3 and move 4.
    // Without a zero, the position lands exactly on the end.
    position += zero != nullptr ? length + 1 : length;
    return vandrel::state::textFromBytes (start, length);
}

bool ByteReader::readRaw (void* destination, size_t bytes) noexcept
{
    if (remaining() < bytes)
    {
        // Moving to the end makes later reads fail too, so leftover bytes are never taken for
        // another field.
        position = size;
        return false;
    }

    std::memcpy (destination, current(), bytes);
    position += bytes;
    return true;
}

juce::int64 ByteReader::readInt64() noexcept
{
    char bytes[8];
    return readRaw (bytes, 8) ? (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes) : 0;
}

int ByteReader::readInt32() noexcept
{
    char bytes[4];
    return readRaw (bytes, 4) ? (int) juce::ByteOrder::littleEndianInt (bytes) : 0;
}

void ByteReader::skip (juce::int64 bytes) noexcept
{
    // The comparison is made unsigned, after negatives are ruled out, so a huge count cannot wrap
    // the position.
    if (bytes > 0)
        position += (size_t) std::min<juce::uint64> ((juce::uint64) bytes, remaining());
}

void ByteReader::seek (juce::int64 offset) noexcept
{
    position = (size_t) juce::jlimit<juce::int64> (0, (juce::int64) size, offset);
}

juce::MemoryBlock ByteReader::readBlock (juce::int64 bytes)
{
    // Limited before allocating: a claimed size of 1000 with 20 bytes left creates a block of 20.
    const auto take = (size_t) std::min<juce::uint64> ((juce::uint64) std::max<juce::int64> (0, bytes), remaining());
    juce::MemoryBlock block (current(), take);
    position += take;
    return block;
}

//==============================================================================
juce::String readString (juce::InputStream& stream)
{
    juce::MemoryOutputStream bytes;
    char buffer[256];

    // Byte by byte up to the zero byte, so the stream stops right after it.
    for (;;)
    {
        int n = 0;
        while (n < (int) sizeof (buffer))
        {
            char c;
            if (stream.read (&c, 1) != 1 || c == 0)
            {
                bytes.write (buffer, (size_t) n);
                return vandrel::state::textFromBytes (bytes.getData(), bytes.getDataSize());
            }
            buffer[n++] = c;
        }
        // The buffer is full without a zero byte, so it is flushed and the string continues.
        bytes.write (buffer, (size_t) n);
    }
}
} // namespace vandrel::cabinet
