#include "gui/GraphicsPack.h"
#include "core/FileReading.h"
#include "core/SafeFileWrite.h"

#include <algorithm>
#include <bit>

namespace GraphicsPack
{
namespace
{
// Walks the records of a stream of known length without reading their bytes: calls
// onRecord (name, offset, size) for each, the size already cut to the bytes that remain, and skips them.
template <typename OnRecord>
void scanRecords (juce::InputStream& stream, OnRecord&& onRecord)
{
    const auto total = stream.getTotalLength();
    while (! stream.isExhausted())
    {
        auto name = stream.readString(); // up to and including the 0 byte, UTF-8
        auto size = (juce::int64) stream.readInt64(); // 0 when fewer than 8 bytes remain
        const auto offset = stream.getPosition();
        const auto remaining = std::max<juce::int64> (0, total - offset);
        size = size < 0 ? remaining : std::min (size, remaining);
        onRecord (name, offset, size);
        stream.setPosition (offset + size);
    }
}

// The pack file as a stream for the scan: reads at any offset, never past the size it had when opened.
class PackFileStream : public juce::InputStream
{
public:
    explicit PackFileStream (const vandrel::files::RandomAccessReader& r) : reader (r) {}

    juce::int64 getTotalLength() override { return (juce::int64) reader.size(); }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64> (0, getTotalLength(), newPosition);
        return true;
    }
    int read (void* destination, int maxBytes) override
    {
        const auto got = reader.read ((std::uint64_t) position, static_cast<char*> (destination), (size_t) std::max (0, maxBytes));
        position += (juce::int64) got;
        return (int) got;
    }

private:
    const vandrel::files::RandomAccessReader& reader;
    juce::int64 position = 0;
};
} // namespace

void readRecords (juce::InputStream& stream, GraphicsStore& store)
{
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes);
    juce::MemoryInputStream in (bytes, false);
    scanRecords (in, [&] (const juce::String& name, juce::int64 offset, juce::int64 size)
                 { store.addRecord (name, juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + offset, (size_t) size)); });
}

void readFile (const juce::File& packFile, GraphicsStore& store)
{
    auto reader = std::make_unique<vandrel::files::RandomAccessReader>();
    if (reader->open (packFile.getFullPathName().toStdString()) != vandrel::ReadStatus::ok || reader->size() > maxPackBytes)
        return;
    // Only the names and sizes are read now (a buffer's worth per record); each record's bytes when it is first
    // looked up.
    {
        PackFileStream file (*reader);
        juce::BufferedInputStream in (file, 4096);
        scanRecords (in, [&] (const juce::String& name, juce::int64 offset, juce::int64 size)
                     { store.addFileRecord (name, (std::uint64_t) offset, (size_t) size); });
    }
    store.setFile (std::move (reader));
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
