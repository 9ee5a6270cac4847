#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Reading the cabinet subsystem's outside files and bytes. Files are read through the project's bounded
// reader (core/FileReading.h) with the caps below; every value read from their bytes goes through ByteReader.
namespace vandrel::cabinet
{
// Largest files accepted, in bytes.
constexpr size_t maxCabinetFileBytes = size_t (64) << 20;  // one ".zqcabnew" payload
constexpr size_t maxPackFileBytes = size_t (256) << 20;    // ".zqcabpacknew" and ".zqcabpack"
constexpr size_t maxIconCacheBytes = size_t (16) << 20;    // "cabCache.cac"
// Of a pack's directory only the first records are read: at most this many, from its first 4 MB.
constexpr int maxPackEntries = 4096;
constexpr size_t maxPackDirectoryBytes = size_t (4) << 20;
// Of an impulse-response file only the start is read: 200 ms at 384 kHz of 8 channels of 64-bit samples
// take under 5 MB, the rest is room for the chunks before them.
constexpr size_t maxImpulseHeadBytes = size_t (16) << 20;

// The whole file, at most maxBytes; false when it is missing, not a regular file, larger or unreadable.
bool readWholeFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out,
                    const std::atomic<bool>* keepGoing = nullptr);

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
