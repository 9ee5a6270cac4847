#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class RadeRedavuvo2AudioProcessor;

namespace vandrel::render
{
struct Options
{
    juce::File input, output;
    std::optional<juce::File> state;
    int blockSize = 512;
    std::optional<double> rate; // host rate; the input is resampled when it differs
};

// Parses "IN.wav OUT.wav [--state FILE] [--block N] [--rate HZ]"; on failure returns nothing and sets error.
std::optional<Options> parseArguments (const juce::StringArray& args, juce::String& error);

// Largest input file read.
constexpr size_t maxInputBytes = size_t (1) << 30;

// Processes the input file through the plug-in processor as a host would and writes a float WAV of the
// same length. The audio streams through in chunks (memory does not grow with the length or the rates);
// the message loop runs once per 10 ms of audio, whatever the block size. An input rate outside 8000 to
// 768000 Hz or an input longer than an hour is refused. Returns an empty string on success, otherwise a
// one-line reason. peakOut gets the output peak.
juce::String renderFile (const Options& options, float& peakOut);

// Plays the first `frames` frames of the stereo `audio` through the prepared processor in place, in blocks of
// at most blockSize, running the message loop before each block until every gear build, load and analysis
// has completed (as renderFile does), so the audio is the same on every run.
void playSettled (RadeRedavuvo2AudioProcessor& processor, juce::AudioBuffer<float>& audio, int frames, int blockSize);
} // namespace vandrel::render
