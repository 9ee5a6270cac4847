#pragma once

#include "gui/GraphicsStore.h"

// The graphics pack ("newgfx.dat"): records until the end of the file, each a 0-terminated UTF-8
// name, a signed 64-bit little-endian byte count and that many bytes of an encoded image file.
// No header, count or checksum.
namespace GraphicsPack
{
// Appends every record of `stream` to `store`. Sizes are untrusted: a record never takes more than
// the bytes that remain, a negative size takes all of them, a size that cannot be read whole is 0.
void readRecords (juce::InputStream& stream, GraphicsStore& store);

// Largest pack read, and largest image file packed.
constexpr size_t maxPackBytes = 256u * 1024u * 1024u;

// Indexes the pack file through the bounded reader: the store gets every record's name and place and keeps
// the file open; a record's bytes are read when it is first looked up. A file that is missing, no regular
// file or larger than maxPackBytes adds nothing.
void readFile (const juce::File& packFile, GraphicsStore& store);

// One record in the pack format.
void writeRecord (juce::OutputStream& out, const juce::String& name, const void* bytes, size_t numBytes);
// The same into memory, growing the stream's storage by doubling.
void writeRecord (juce::MemoryOutputStream& out, const juce::String& name, const void* bytes, size_t numBytes);

// Writes a pack of every file directly inside `imageFolder` (hidden files skipped), named by file
// name and sorted by it, through the safe writer. A missing or empty folder, an image that cannot be
// read or a failed write leaves an existing pack as it was. Returns an empty string on success, else
// the reason.
juce::String writeFromFolder (const juce::File& packFile, const juce::File& imageFolder);

// Indexes `packFile` into `store` the first time it is called for that store; later calls do nothing.
// The store counts as loaded even when the file could not be read. Returns true when it read now.
// [message thread, the processor's createEditor]
bool loadOnce (GraphicsStore& store, const juce::File& packFile);
} // namespace GraphicsPack
