/*
 * Converts between WAV bytes and interleaved float samples. Reading loads the whole file, walks
 * its chunks to find the format and the sample data, and only then validates and decodes, so the
 * two chunks may come in either order. PCM and 64-bit float input all end up as 32-bit float.
 * Writing builds the complete file in memory, header first, and replaces the target in one call.
 * Failures on both paths surface as WavError.
 */
#include "nam/wav.h"

#include <cstdint>
#include <cstring>

#include "dsp/FileAccess.h"
#include <span>
#include <string>

namespace nam
{
namespace
{
    // The top byte is cast before the shift because p[3] would otherwise promote to int, and a
    // value of 0x80 or more shifted by 24 does not fit there.
    std::uint32_t u32 (const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t> (p[3]) << 24); }
    std::uint16_t u16 (const unsigned char* p) { return static_cast<std::uint16_t> (p[0] | (p[1] << 8)); }

    void put32 (std::string& s, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back (static_cast<char> ((v >> (8 * i)) & 0xff));
    }
    void put16 (std::string& s, std::uint16_t v)
    {
        s.push_back (static_cast<char> (v & 0xff));
        s.push_back (static_cast<char> (v >> 8));
    }
} // namespace

WavData read_wav (const std::filesystem::path& file)
{
    // This buffer only has to live until parse_wav returns, since the samples are copied out of
    // it.
    std::vector<char> text;
    if (const auto status = vandrel::files::readFile (file.string(), kMaxWavBytes, text); status != vandrel::files::ReadStatus::ok)
        throw WavError ("cannot read " + file.string() + ": " + vandrel::files::describe (status));
    return parse_wav (std::string_view (text.data(), text.size()), file.string());
}

WavData parse_wav (std::string_view fileBytes, const std::string& name)
{
    const std::span<const unsigned char> bytes (reinterpret_cast<const unsigned char*> (fileBytes.data()), fileBytes.size());
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        throw WavError (name + " is not a WAV file");

    int format = 0, channels = 0, bits = 0;
    double rate = 0.0;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    // The condition guarantees a full 8-byte chunk header, so the subtraction for available cannot
    // go below zero. If a chunk type repeats, the later one wins.
    for (std::size_t pos = 12; pos + 8 <= bytes.size();)
    {
        const unsigned char* chunk = bytes.data() + pos;
        const std::size_t size = u32 (chunk + 4);
        const std::size_t available = std::min (size, bytes.size() - pos - 8);
        // A fmt chunk with under 16 bytes is skipped, which leaves format at 0 and ends in the
        // error after the loop.
        if (std::memcmp (chunk, "fmt ", 4) == 0 && available >= 16)
        {
            format = u16 (chunk + 8);
            channels = u16 (chunk + 10);
            rate = u32 (chunk + 12);
            bits = u16 (chunk + 22);
            // The tag sits at byte 24 of the chunk body, so 26 bytes must be present to read it.
            if (format == 0xFFFE && available >= 26)
                format = u16 (chunk + 32); // sub-format GUID starts with the format tag
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            data = chunk + 8;
            dataSize = available; // a truncated file keeps what it has
        }
        // Chunks are padded to an even length that the size field leaves out: a size of 5 advances
        // 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    if (format == 0 || data == nullptr)
        throw WavError (name + " has no fmt or data chunk");
    const bool isFloat = format == 3 && (bits == 32 || bits == 64);
    const bool isPcm = format == 1 && (bits == 16 || bits == 24 || bits == 32);
    if (! isFloat && ! isPcm)
        throw WavError (name + ": unsupported sample format " + std::to_string (format) + " with " + std::to_string (bits) + " bits");
    if (channels < 1 || channels > kMaxWavChannels || rate <= 0.0 || rate > kMaxWavSampleRate)
        throw WavError (name + ": " + std::to_string (channels) + " channels at " + std::to_string ((long) rate)
                        + " Hz cannot be read (1 to 64 channels, up to 768000 Hz)");

    WavData wav;
    wav.channels = channels;
    wav.sample_rate = rate;
    const std::size_t width = static_cast<std::size_t> (bits / 8);
    // Rounds down to whole frames. With 16-bit stereo, 10 bytes hold 5 samples, and 5 / 2 * 2
    // keeps 4. The checks above ensure that neither divisor is zero.
    const std::size_t count = dataSize / width / static_cast<std::size_t> (channels) * static_cast<std::size_t> (channels);
    wav.samples.resize (count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // p may be unaligned for float or double, hence the memcpy calls. PCM is divided by
        // 2^(bits - 1), so 16-bit -32768 becomes -1.0 and 32767 lands just below 1.0.
        const unsigned char* p = data + i * width;
        float v = 0.0f;
        if (isFloat && bits == 32)
            std::memcpy (&v, p, 4);
        else if (isFloat)
        {
            double d;
            std::memcpy (&d, p, 8);
            v = static_cast<float> (d);
        }
        else if (bits == 16)
            v = static_cast<float> (static_cast<std::int16_t> (u16 (p))) / 32768.0f;
        else if (bits == 24)
        {
            // The three bytes go into the upper 24 bits so that their sign bit becomes bit 31.
            // Bytes 00 00 80 give -2147483648, then / 256 = -8388608, which scales to -1.0.
            const std::uint32_t raw = (static_cast<std::uint32_t> (p[0]) << 8) | (static_cast<std::uint32_t> (p[1]) << 16)
                                      | (static_cast<std::uint32_t> (p[2]) << 24);
            v = static_cast<float> (static_cast<std::int32_t> (raw) / 256) / 8388608.0f;
        }
        else
            v = static_cast<float> (static_cast<double> (static_cast<std::int32_t> (u32 (p))) / 2147483648.0);
        wav.samples[i] = v;
    }
    return wav;
}

void write_wav (const std::filesystem::path& file, const WavData& wav)
{
    if (wav.channels < 1 || wav.sample_rate <= 0.0)
        throw WavError ("cannot write " + file.string() + ": bad channel count or sample rate");
    const std::uint32_t dataBytes = static_cast<std::uint32_t> (wav.samples.size() * 4);
    const std::uint32_t rate = static_cast<std::uint32_t> (wav.sample_rate + 0.5);
    std::string header;
    header += "RIFF";
    // The RIFF size excludes its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the data
    // chunk header make 36.
    put32 (header, 36 + dataBytes);
    header += "WAVEfmt ";
    put32 (header, 16);
    put16 (header, 3); // IEEE float
    put16 (header, static_cast<std::uint16_t> (wav.channels));
    put32 (header, rate);
    // Bytes per second, then bytes per frame: 48000 Hz mono gives 192000 and 4.
    put32 (header, rate * 4u * static_cast<std::uint32_t> (wav.channels));
    put16 (header, static_cast<std::uint16_t> (4 * wav.channels));
    put16 (header, 32);
    header += "data";
    put32 (header, dataBytes);

    // Through the safe writer: a failed write keeps an earlier file.
    header.append (reinterpret_cast<const char*> (wav.samples.data()), dataBytes);
    if (const auto problem = vandrel::files::replaceFile (file.string(), header.data(), header.size()); ! problem.empty())
        throw WavError (problem);
}

} // namespace nam
