#pragma once

#include <cstddef>

namespace vandrel::resources
{
// The IR loader's built-in response, made by tools/default-impulse and compiled in by the build: a WAV
// file, mono, 32-bit float, 44100 Hz, 132,301 samples, 529,280 bytes.
extern const unsigned char defaultImpulseWav[];
extern const std::size_t defaultImpulseWavSize;
} // namespace vandrel::resources
