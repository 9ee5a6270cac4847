#pragma once

#include "dsp/AudioFileChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Audio files from outside (impulse responses named by a sibling state, the render tool's input),
// checked before the framework's readers see them: those trust chunk sizes, counts and rates.
namespace vandrel::audio
{
constexpr int maxChannels = 64;
constexpr double maxSampleRate = 768000.0;

struct WavImage
{
    juce::MemoryBlock image;  // a plain WAV file: "fmt " (PCM or float, no extensible form) and "data"
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    juce::int64 frames = 0;     // frames in the image
    bool dataCutShort = false;  // the "data" chunk claims more bytes than the file holds
};

// A minimal WAV image from the bytes of a RIFF/WAVE file: its format and at most maxMilliseconds of
// its data (all of it when negative), so that no chunk size in the file sizes an allocation and no
// metadata chunk reaches the framework's parser. Refuses (with the reason) what is no WAV file and
// any format but PCM of 8, 16, 24 or 32 bits and 32-bit float, 1 to 64 channels, 1 to 768,000 Hz and
// a block size that matches them.
bool makeWavImage (const void* fileBytes, size_t numBytes, int maxMilliseconds, WavImage& result, juce::String& problem);

// A reader for the whole of a WAV or AIFF file's bytes, or null with the reason. Besides the limits
// above it refuses rates that are not finite, sample sizes the framework cannot convert, negative
// frame counts and audio that claims more bytes than the file holds. An AIFF file reaches the
// framework as its common chunk and its sound data only, as a WAV file does as its format and data.
// The reader owns a copy of what it reads.
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::MemoryBlock& fileBytes, juce::String& problem);
} // namespace vandrel::audio
