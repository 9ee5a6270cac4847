#include "gui/GraphicsPack.h"
#include "core/FileReading.h"
#include "core/SafeFileWrite.h"

#include <algorithm>
#include <bit>

namespace GraphicsPack
{
namespace
{
// Reads up to `wanted` bytes (all that remain when negative) without trusting `wanted` for the
// allocation: the block grows only with bytes actually read.
juce::MemoryBlock readData (juce::InputStream& stream, juce::int64 wanted)
{
    constexpr juce::int64 chunk = 1 << 16;
    juce::MemoryBlock block;

    const auto total = stream.getTotalLength();
    if (total >= 0)
    {
        const auto remaining = std::max<juce::int64> (0, total - stream.getPosition());
        wanted = wanted < 0 ? remaining : std::min (wanted, remaining);
    }
    else if (wanted < 0)
    {
        wanted = std::numeric_limits<juce::int64>::max();
    }

    size_t used = 0;
    while (wanted > 0)
    {
        const auto step = (int) std::min (wanted, chunk);
        if (used + (size_t) step > block.getSize()) // doubling: a large record is not copied once per chunk
            block.ensureSize (std::max (used + (size_t) step, std::min (2 * block.getSize(), used + (size_t) wanted)));
        const auto got = stream.read (static_cast<char*> (block.getData()) + used, step);
        if (got <= 0)
            break;
        used += (size_t) got;
        wanted -= got;
    }

    block.setSize (used);
    return block;
}
} // namespace

void readRecords (juce::InputStream& stream, GraphicsStore& store)
{
    while (! stream.isExhausted())
    {
        auto name = stream.readString(); // up to and including the 0 byte, UTF-8
        const auto size = (juce::int64) stream.readInt64(); // 0 when fewer than 8 bytes remain
        store.addRecord (name, readData (stream, size));
    }
}

void readFile (const juce::File& packFile, GraphicsStore& store)
{
    juce::MemoryBlock bytes;
    if (vandrel::readFileBytes (packFile, maxPackBytes, bytes) != vandrel::ReadStatus::ok)
        return;
    juce::MemoryInputStream stream (bytes, false);
    readRecords (stream, store);
}

void writeRecord (juce::OutputStream& out, const juce::String& name, const void* bytes, size_t numBytes)
{
    out.write (name.toRawUTF8(), name.getNumBytesAsUTF8());
    out.writeByte (0);
    out.writeInt64 ((juce::int64) numBytes); // little-endian
    out.write (bytes, numBytes);
}

void writeRecord (juce::MemoryOutputStream& out, const juce::String& name, const void* bytes, size_t numBytes)
{
    // Storage in powers of two: the stream alone grows by at most 1 MB per write, copying a pack of tens
    // of megabytes dozens of times.
    out.preallocate (std::bit_ceil (out.getDataSize() + name.getNumBytesAsUTF8() + 9 + numBytes));
    writeRecord (static_cast<juce::OutputStream&> (out), name, bytes, numBytes);
}

juce::String writeFromFolder (const juce::File& packFile, const juce::File& imageFolder)
{
    if (! imageFolder.isDirectory())
        return imageFolder.getFullPathName() + " is not a folder";

    auto files = imageFolder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()) < 0; });

    juce::MemoryOutputStream pack;
    int images = 0;
    for (const auto& file : files)
    {
        if (file.isHidden() || file.getFileName().startsWithChar ('.'))
            continue;

        juce::MemoryBlock bytes;
        if (const auto status = vandrel::readFileBytes (file, maxPackBytes, bytes); status != vandrel::ReadStatus::ok)
            return "cannot read " + file.getFullPathName() + ": " + vandrel::files::describe (status);
        writeRecord (pack, file.getFileName(), bytes.getData(), bytes.getSize());
        ++images;
    }

    if (images == 0)
        return imageFolder.getFullPathName() + " holds no image";
    if (pack.getDataSize() > maxPackBytes)
        return "the images add up to more than a pack may hold";
    if (! vandrel::replaceFileContent (packFile, pack.getData(), pack.getDataSize()))
        return "cannot write " + packFile.getFullPathName();
    return {};
}

bool loadOnce (GraphicsStore& store, const juce::File& packFile)
{
    if (store.loaded.load())
        return false;

    readFile (packFile, store);
    store.loaded.store (true);
    return true;
}
} // namespace GraphicsPack
