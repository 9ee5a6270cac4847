#pragma once

#include <cstddef>
#include <vector>

// The audio the 3D cabinet renders with, made by seeded generators like the IR loader's response: the eleven
// microphone responses, the 45-degree response, the room noise and the default cabinet's dry response. All
// mono, 44100 Hz; the WAV files are 32-bit float (Synthesis.h). The same bytes on every run.
namespace vandrel::defaultimpulse
{
constexpr int cabinetRate = 44100;
constexpr int numMicrophones = 11;
constexpr int microphoneSamples = 2048;     // 46 ms: each response has died away well before its end
constexpr int roomNoiseSamples = 44100;     // one second, longer than any response the room is cut to
constexpr int cabinetResponseSamples = 4410; // the default cabinet's dry response: 100 ms

// Microphone `index` (0..10, in the order of the microphone menu); peak 0.9. Other indices give nothing.
std::vector<float> makeMicrophoneResponse (int index);
// The 45-degree placement: a darker, off-axis colouring applied on top of a microphone; peak 0.9.
std::vector<float> makeMic45Response();
// Uniform white noise in [-0.5, 0.5).
std::vector<float> makeRoomNoise();
// The default cabinet, four 12-inch speakers in a closed box: its dry response, peak 0.9.
std::vector<float> makeCabinetResponse();
} // namespace vandrel::defaultimpulse
