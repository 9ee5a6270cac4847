#pragma once

#include "dsp/AmpCore.h"
#include "gui/EncodedPicture.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

// The ".ZQSnapshot" layout, read-only. Integers are signed 32-bit little-endian, samples 32-bit IEEE
// floats little-endian, texts UTF-8 ended by one zero byte; no padding:
//   magic "ZQSnapshotv2" | Info XML text | SnapshotSettings XML text | picture size N | N picture bytes |
//   response rate (Hz) | float count M | M / 2 pairs (output sample stored back to front, input sample) |
//   anything after the pairs is ignored.
// Every size in the data is checked against the bytes that follow before anything is allocated for it.
namespace ProfilingPlayer
{
// The nine Info texts of a snapshot, in the order of the Info attributes.
struct DescriptionHolder
{
    juce::String name, author, amp, channel, cab, mic, kind, cat, extra;

    bool operator== (const DescriptionHolder&) const = default;
};

inline constexpr char snapshotMagic[] = "ZQSnapshotv2";

// Longest Info or SnapshotSettings text, in bytes before its zero byte.
constexpr size_t maxTextBytes = size_t (1) << 20;

// Which reader reads the data. The memory reader (compiled-in snapshots) takes every field; the file reader
// of the player skips Info and the picture and plays without presence and depth bands: it takes the
// settings "initialGainPosition" to "compensation" and keeps the others at their defaults.
enum class SnapshotSource
{
    memory,
    file
};

// The fields up to and including the picture.
struct SnapshotHeader
{
    // The Info texts; empty when Info is not an XML text whose root is Info (memory reader only).
    std::optional<DescriptionHolder> description;
    // Every field at its value or its default; the last field is 1.0.
    ModellingDSP::BrastokDSP::AmpCoreSettings settings;
    // The settings text was a SnapshotSettings tree, so `features` holds its flags.
    bool hasSettings = false;
    // "capEnabled", "tonestackEnabled", "hasPoweramp".
    std::array<bool, 3> features {};
    // Where the picture bytes lie in the data, and the first byte after them.
    size_t pictureOffset = 0, pictureSize = 0, endOffset = 0;
};

// Reads the fields up to and including the picture. False: the magic is not exactly "ZQSnapshotv2", a text
// runs past maxTextBytes or past the end, or the picture size is negative or larger than the bytes left.
bool readSnapshotHeader (const void* data, size_t size, SnapshotSource source, SnapshotHeader& header);

// A whole snapshot, read and checked; nothing of it has reached a chain yet.
struct SnapshotContent
{
    SnapshotHeader header;
    // Memory reader: the picture's encoded bytes, decoded when first shown; file reader: none.
    vandrel::EncodedPicture picture;
    int sampleRate = 0;   // Hz, of both responses
    juce::AudioBuffer<float> input, output; // one channel each, equally long (0 samples when M < 2); in playing order
};

// Levels read from the settings are held to a sane range, so that no snapshot plays absurdly loud or
// overflows: "maxGain", "inputTrimDB", "powerampMax", "presMax" and "depthMax" to -60..+60 dB, "compensation"
// (linear) to -16..16 (+24 dB).
constexpr float maxLevelDb = 60.0f;
constexpr float maxCompensation = 16.0f;

// Reads and checks a whole snapshot. Refused (no value, the reason in `refusal` when given) besides the
// header's reasons: a negative float count, more than IRConvolver::maxFileSamples samples per response, pairs
// running past the end of the data, a response rate outside IRConvolver::minFileRate..maxFileRate, a response
// sample that is not finite or lies beyond +/-1000. An odd last float and trailing bytes are ignored.
// The picture is not decoded here (decoding takes milliseconds to seconds, and a unit restored without an
// editor never shows it): whoever shows it decodes it.
std::optional<SnapshotContent> readSnapshot (const void* data, size_t size, SnapshotSource source,
                                             juce::String* refusal = nullptr);

// What a browser row shows of a snapshot: the Info texts (empty unless Info is an XML text whose root is Info)
// and the picture's encoded bytes (decoded when the row is first drawn; null when there are none or they do
// not decode). Reads past the magic and the settings text
// without checking them; a text without its zero byte runs to the end of the data; a picture size that is cut
// gives no picture, a negative one takes the rest of the data, a larger one the bytes there are. Nothing after
// the picture is read.
struct SnapshotRowInfo
{
    DescriptionHolder description;
    vandrel::EncodedPicture picture;
};
SnapshotRowInfo readSnapshotRowInfo (const void* data, size_t size);

// readSnapshotRowInfo on at most the first maxBytes of a regular file, read through the bounded reader. False
// when the file cannot be read: then nothing changes.
bool readSnapshotFileInfo (const juce::File& file, size_t maxBytes, DescriptionHolder& description, vandrel::EncodedPicture& picture);
} // namespace ProfilingPlayer
