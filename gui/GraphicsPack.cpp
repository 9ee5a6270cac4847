#include "gui/GraphicsPack.h"

#include <algorithm>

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
        block.ensureSize (used + (size_t) step);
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
    auto fileStream = packFile.createInputStream();
    if (fileStream == nullptr)
        return;

    const auto length = fileStream->getTotalLength();
    const auto bufferSize = (int) std::max<juce::int64> (32, std::min<juce::int64> (65536, length));
    juce::BufferedInputStream buffered (fileStream.release(), bufferSize, true);
    readRecords (buffered, store);
}

void writeRecord (juce::OutputStream& out, const juce::String& name, const void* bytes, size_t numBytes)
{
    out.write (name.toRawUTF8(), name.getNumBytesAsUTF8());
    out.writeByte (0);
    out.writeInt64 ((juce::int64) numBytes); // little-endian
    out.write (bytes, numBytes);
}

bool writeFromFolder (const juce::File& packFile, const juce::File& imageFolder)
{
    if (! imageFolder.isDirectory())
        return false;

    auto files = imageFolder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()) < 0; });

    juce::MemoryOutputStream pack;
    for (const auto& file : files)
    {
        if (file.isHidden() || file.getFileName().startsWithChar ('.'))
            continue;

        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return false;
        writeRecord (pack, file.getFileName(), bytes.getData(), bytes.getSize());
    }

    return packFile.replaceWithData (pack.getData(), pack.getDataSize());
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
