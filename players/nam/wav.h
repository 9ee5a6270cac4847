#pragma once

// Minimal RIFF/WAVE reading (PCM 16/24/32-bit, float 32/64-bit) and 32-bit float writing.

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace nam
{
class WavError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct WavData
{
    int channels = 0;
    double sample_rate = 0.0; // Hz
    std::vector<float> samples; // interleaved, full scale +-1
    std::size_t frames() const noexcept { return channels > 0 ? samples.size() / static_cast<std::size_t> (channels) : 0; }
};

// Throws WavError for anything it cannot read.
WavData read_wav (const std::filesystem::path& file);

// Writes 32-bit float samples (interleaved). Throws WavError.
void write_wav (const std::filesystem::path& file, const WavData& data);

} // namespace nam
