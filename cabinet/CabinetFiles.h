#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reading the cabinet subsystem's outside files and bytes. Every file read of the cabinet code goes through
// openFile or readWholeFile; every value read from those bytes through ByteReader.
namespace vandrel::cabinet
{
// Largest files accepted, in bytes.
constexpr juce::int64 maxCabinetFileBytes = juce::int64 (64) << 20;  // one ".zqcabnew" payload
constexpr juce::int64 maxPackFileBytes = juce::int64 (256) << 20;    // ".zqcabpacknew" and ".zqcabpack"
constexpr juce::int64 maxIconCacheBytes = juce::int64 (16) << 20;    // "cabCache.cac"
constexpr juce::int64 maxImpulseFileBytes = juce::int64 (256) << 20; // an impulse-response file

// Opens a file for reading: null when it does not open, is not a regular file (a FIFO or a device is
// never waited on) or holds more than maxBytes. The stream's length is the size seen when it opened.
std::unique_ptr<juce::InputStream> openFile (const juce::File& file, juce::int64 maxBytes);

// The whole file through openFile; false when it does not open or cannot be read whole.
bool readWholeFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out);

// Reads the framework's stream primitives from bytes in memory, never past the end: a value cut short
// reads as 0 (and the rest of the bytes are consumed), a string runs to its zero byte or the end.
class ByteReader
{
public:
    ByteReader (const void* data, size_t size) noexcept;

    // UTF-8 up to the next zero byte; damaged UTF-8 has its non-ASCII bytes replaced.
    juce::String readString();
    juce::int64 readInt64() noexcept;
    int readInt32() noexcept;

    // A size or count read as int64: negatives read as 0.
    juce::int64 readCount() noexcept { return std::max<juce::int64> (0, readInt64()); }

    // Moves forward by up to `bytes` (negative: not at all), stopping at the end.
    void skip (juce::int64 bytes) noexcept;
    // Moves to `offset`, limited to 0..size.
    void seek (juce::int64 offset) noexcept;

    // Up to `bytes` bytes from here, as many as remain; moves past them.
    juce::MemoryBlock readBlock (juce::int64 bytes);

    const char* current() const noexcept { return data + position; }
    size_t remaining() const noexcept { return size - position; }
    bool isExhausted() const noexcept { return position >= size; }

private:
    bool readRaw (void* destination, size_t bytes) noexcept;

    const char* data;
    size_t size, position = 0;
};

// The same string rule on a stream: bytes up to the next zero byte or the end of the stream.
juce::String readString (juce::InputStream& stream);
} // namespace vandrel::cabinet
