#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Audio files written byte by byte, for the readers' tests: AIFF and AIFC chunks, and chunks appended to a
// WAV file.
namespace vandrel::test
{
inline void bigEndian (std::string& s, juce::uint64 v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back ((char) ((v >> (8 * i)) & 0xff));
}

// A FORM file's chunk: its id, the size it declares (the body's own by default) and its body, padded.
inline std::string aiffChunk (const char* id, const std::string& body, juce::uint32 declaredSize)
{
    std::string s (id, 4);
    bigEndian (s, declaredSize, 4);
    s += body;
    if (body.size() % 2 != 0)
        s.push_back ('\0');
    return s;
}

inline std::string aiffChunk (const char* id, const std::string& body) { return aiffChunk (id, body, (juce::uint32) body.size()); }

inline std::string aiffForm (const char* type, const std::string& chunks)
{
    std::string s = "FORM";
    bigEndian (s, 4 + chunks.size(), 4);
    return s + type + chunks;
}

// A "COMM" body: two channels of 16-bit frames at 44.1 kHz; an AIFC compression type when `compression` is set.
inline std::string aiffCommon (juce::uint32 frames, const char* compression = nullptr)
{
    std::string s;
    bigEndian (s, 2, 2);
    bigEndian (s, frames, 4);
    bigEndian (s, 16, 2);
    bigEndian (s, 16383 + 15, 2);
    bigEndian (s, (juce::uint64) 44100 << 48, 8);
    if (compression != nullptr)
        s += std::string (compression, 4) + std::string (2, '\0');
    return s;
}

// An "SSND" body: frame i holds (i, -i) x 100, big- or little-endian.
inline std::string aiffSound (int frames, bool littleEndian)
{
    std::string s;
    bigEndian (s, 0, 8); // offset and block size
    for (int i = 0; i < frames; ++i)
        for (const int v : { i * 100, -i * 100 })
        {
            const auto u = (juce::uint16) (juce::int16) v;
            s.push_back ((char) (littleEndian ? u & 0xff : u >> 8));
            s.push_back ((char) (littleEndian ? u >> 8 : u & 0xff));
        }
    return s;
}

// The WAV file with one more chunk at its end, declaring `declaredSize`; the RIFF size covers what it holds.
inline std::string withWavChunk (std::string wav, const char* id, const std::string& body, juce::uint32 declaredSize)
{
    wav += std::string (id, 4);
    for (int i = 0; i < 4; ++i)
        wav.push_back ((char) ((declaredSize >> (8 * i)) & 0xff));
    wav += body;
    const auto riff = (juce::uint32) (wav.size() - 8);
    for (int i = 0; i < 4; ++i)
        wav[(size_t) (4 + i)] = (char) ((riff >> (8 * i)) & 0xff);
    return wav;
}
} // namespace vandrel::test
