#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The chunks of audio files from outside, walked with bounds, so that the framework's readers only ever see
// the chunks a file's sound needs: their parsers trust the counts and sizes of metadata chunks (a list
// claiming 4 GB in a 250-byte WAV file loops forever, 63,488 comments declared in 2 bytes of an AIFF file
// take seconds).
namespace vandrel::audio
{
struct Chunk
{
    const char* id = nullptr;  // four bytes
    juce::int64 start = 0;     // where its body begins in the file
    juce::int64 declared = 0;  // the size its header gives (it may run past the end of the file)
};

// The chunks of a RIFF or RF64 ("WAVE") or FORM ("AIFF", "AIFC") file after its 12-byte header, in order:
// at most 256, each one whose 8-byte header lies inside the file (sizes big-endian in a FORM file). Empty
// for anything else.
std::vector<Chunk> chunksOf (const char* bytes, juce::int64 size);

// The file with only the chunks its sound needs, in their order, each with its declared size and the bytes
// the file holds of it: "ds64", "fmt " and "data" of a WAVE file, "COMM" and "SSND" of an AIFF or AIFC
// file, nothing after the sound data. False (image untouched) for any other file, which the framework's
// readers then take as it is.
bool soundOnlyImage (const char* bytes, juce::int64 size, juce::MemoryBlock& image);
} // namespace vandrel::audio
