#pragma once

#include "gui/EncodedPicture.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

// The cabinet file formats, read only. Values are the framework's stream primitives (strings as UTF-8 with
// a zero byte, integers little-endian, samples as 32-bit floats).
//
// Cabinet payload (a ".zqcabnew" file, or one entry of a plain pack): settings XML (a "Cab3D" tree with
// "name", "confx12" = speaker count and, in packs, "parent" = pack name), int64 icon size and the icon,
// int64 sample count, int64 sample rate, the samples, int64 picture size and the picture.
// Plain pack (".zqcabpacknew"): "ZQCABNEW", pack name, int64 entry count, then per entry its name ("<cabinet
// name>.zqcab"), int64 offset and int64 length of its payload.
// Enciphered pack (".zqcabpack"): "ZQPK", int32 entry count, then per entry name, int32 offset, int32 size.
//
// Every size and count read from a file is bounded by the bytes that remain: negatives read as 0, reading
// stops at the end of the data, and nothing larger than the data is allocated for it. A payload whose samples
// run into the picture's size field or past the data is refused (an empty CabData). Of a pack's directory at most
// vandrel::cabinet::maxPackEntries records are read.

// Most speakers a cabinet has ("confx12"): the layouts and the distance table end there.
constexpr int maxCabSpeakers = 6;

// One cabinet as read from a payload.
struct CabData
{
    vandrel::EncodedPicture picture;            // encoded, decoded when the panel first shows it
    int speakerCount = 0;                       // "confx12"; 0 when absent
    juce::AudioBuffer<float> impulse { 1, 0 };  // one channel; as many samples as the payload holds
    float sampleRate = 0.0f;                    // Hz; 0 when the field was cut short
    juce::String packName;                      // "parent" of a pack entry; empty for single files
    juce::String refusal;                       // why the cabinet cannot play; empty when it can
};

// A cabinet payload in memory; packEntry reads the pack name from the settings. A sample that is not finite or
// lies beyond +/-1000, or a speaker count that is not a whole number from 0 to maxCabSpeakers, refuses the
// cabinet: no samples, and the reason in `refusal`.
CabData readCabPayload (const void* data, size_t size, bool packEntry);

// The entry named entryName (exactly, case included) of a plain pack in memory: the first record of that
// name. An empty CabData when the tag is not "ZQCABNEW" or no record has the name.
CabData findCabInPlainPack (const void* data, size_t size, const juce::String& entryName);

// The same from files, each read whole through the bounded reader first. [any thread but audio]
CabData readCabFile (const juce::File& file);
CabData readCabFromPlainPack (const juce::File& pack, const juce::String& entryName);

// The directory of an enciphered pack. The entries themselves are not deciphered here. Every operation
// holds `lock` for the whole read; readers of the arrays hold it too.
class CabPackArchive
{
public:
    // Reads the tag and the records; any tag but "ZQPK" leaves the directory empty.
    void readDirectory (juce::InputStream& stream);
    void addEntry (const juce::String& name, int offset, int size);

    // Clear the directory, then read it from a file (its first maxPackDirectoryBytes only; a file above the
    // pack cap is refused) or from memory. False when the file could not be read.
    bool openFile (const juce::File& file);
    void openMemory (const void* data, size_t size);

    // The bytes of entry `index`, its offset and size limited to the data; an index outside the directory
    // gives an empty block.
    juce::MemoryBlock readEntry (const juce::File& file, int index);
    juce::MemoryBlock readEntryFromMemory (const void* data, size_t size, int index);

    // Open, then read the first entry of that name (exactly); no match gives an empty block. The name is a
    // copy: opening replaces the directory it may have come from.
    juce::MemoryBlock readEntryByName (const juce::File& file, juce::String name);
    juce::MemoryBlock readEntryByNameFromMemory (const void* data, size_t size, juce::String name);

    juce::CriticalSection lock;
    juce::StringArray names;
    juce::Array<int> offsets;
    juce::Array<int> sizes;

private:
    void clear();
};
