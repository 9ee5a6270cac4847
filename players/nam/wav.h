#pragma once

// Minimal RIFF/WAVE reading (PCM 16/24/32-bit, float 32/64-bit) and 32-bit float writing.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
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

inline constexpr std::size_t kMaxWavBytes = std::size_t (1) << 30;
inline constexpr int kMaxWavChannels = 64;
inline constexpr double kMaxWavSampleRate = 768000.0;

// Reads a file of at most kMaxWavBytes through the bounded reader. Throws WavError for anything it
// cannot read.
WavData read_wav (const std::filesystem::path& file);

// The same from the bytes of a file; `name` goes into the messages.
WavData parse_wav (std::string_view fileBytes, const std::string& name);

// Writes 32-bit float samples (interleaved) through the safe writer. Throws WavError.
void write_wav (const std::filesystem::path& file, const WavData& data);

} // namespace nam
