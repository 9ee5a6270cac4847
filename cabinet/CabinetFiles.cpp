#include "cabinet/CabinetFiles.h"

#include "presets/StateReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vandrel::cabinet
{
namespace
{
// A regular file read through its descriptor, at the size it had when it was opened.
class DescriptorStream : public juce::InputStream
{
public:
    DescriptorStream (int fd, juce::int64 length) : descriptor (fd), totalLength (length) {}
    ~DescriptorStream() override { ::close (descriptor); }

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override { return position >= totalLength; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, totalLength, newPosition);
        return true;
    }

    int read (void* destination, int numBytes) override
    {
        const auto wanted = (size_t) juce::jlimit ((juce::int64) 0, totalLength - position, (juce::int64) numBytes);
        size_t done = 0;

        while (done < wanted)
        {
            const auto got = ::pread (descriptor, static_cast<char*> (destination) + done, wanted - done,
                                      (off_t) (position + (juce::int64) done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += (size_t) got;
        }

        position += (juce::int64) done;
        return (int) done;
    }

private:
    int descriptor;
    juce::int64 totalLength, position = 0;
};
} // namespace

std::unique_ptr<juce::InputStream> openFile (const juce::File& file, juce::int64 maxBytes)
{
    // Non-blocking open: a FIFO would otherwise wait for a writer. The handle itself is checked, so the
    // file cannot be swapped between the check and the read.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0 || (juce::int64) info.st_size > maxBytes)
    {
        ::close (fd);
        return nullptr;
    }

    return std::make_unique<DescriptorStream> (fd, (juce::int64) info.st_size);
}

bool readWholeFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    const auto stream = openFile (file, maxBytes);
    if (stream == nullptr)
        return false;

    const auto length = stream->getTotalLength();
    juce::MemoryBlock bytes ((size_t) length);

    if (length > 0 && stream->read (bytes.getData(), (int) length) != (int) length)
        return false;

    out = std::move (bytes);
    return true;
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
    position += zero != nullptr ? length + 1 : length;
    return vandrel::state::textFromBytes (start, length);
}

bool ByteReader::readRaw (void* destination, size_t bytes) noexcept
{
    if (remaining() < bytes)
    {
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
    if (bytes > 0)
        position += (size_t) std::min<juce::uint64> ((juce::uint64) bytes, remaining());
}

void ByteReader::seek (juce::int64 offset) noexcept
{
    position = (size_t) juce::jlimit<juce::int64> (0, (juce::int64) size, offset);
}

juce::MemoryBlock ByteReader::readBlock (juce::int64 bytes)
{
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
        bytes.write (buffer, (size_t) n);
    }
}
} // namespace vandrel::cabinet
