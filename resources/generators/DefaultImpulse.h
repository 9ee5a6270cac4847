#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The IR loader's built-in impulse response, made by a seeded generator: a cabinet-like response (a
// speaker's first peak and its decaying, band-limited body) as a mono 32-bit float WAV file at 44100 Hz.
// The same bytes on every run; the build compiles them in (resources/DefaultImpulse.h).
namespace vandrel::defaultimpulse
{
constexpr int sampleRate = 44100;
constexpr int numSamples = 132301;
constexpr std::size_t headerBytes = 76;
constexpr std::size_t fileBytes = headerBytes + (std::size_t) numSamples * 4; // 529,280
constexpr std::uint64_t seed = 0x0cab5eed2026ull;

// The response itself, peak 0.9.
std::vector<float> makeSamples();

// The whole WAV file: RIFF header with "fmt " (IEEE float), "fact" and a "JUNK" pad chunk that brings the
// header to headerBytes, then the "data" chunk.
std::vector<unsigned char> makeWavFile();
} // namespace vandrel::defaultimpulse
