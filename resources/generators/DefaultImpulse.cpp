#include "resources/generators/DefaultImpulse.h"
#include "resources/generators/Synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vandrel::defaultimpulse
{
namespace
{
void putU32 (unsigned char* p, std::uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char) (v >> (8 * i));
}

void putU16 (unsigned char* p, std::uint16_t v) noexcept
{
    p[0] = (unsigned char) v;
    p[1] = (unsigned char) (v >> 8);
}
} // namespace

std::vector<double> speakerResponse (std::uint64_t randomSeed, int length, int rate, std::vector<Biquad> filters,
                                     double fastDecaySeconds, double slowDecaySeconds, double slowLevel, double noiseLevel)
{
    Random random { randomSeed };
    std::vector<double> response ((std::size_t) length);

    for (int i = 0; i < length; ++i)
    {
        // A first impulse, then noise under a fast decay (the cone and the cabinet walls) and a faint slower
        // one (the box's own ring).
        const double t = (double) i / rate;
        const double envelope = std::exp (-t / fastDecaySeconds) + slowLevel * std::exp (-t / slowDecaySeconds);
        double x = random.nextBipolar() * envelope * noiseLevel;

        if (i == 0)
            x += 1.0;

        for (auto& f : filters)
            x = f.process (x);

        response[(std::size_t) i] = x;
    }

    // The last 10 ms fade to zero, so the end is silent whatever the filters leave.
    fadeOutEnd (response, rate / 100);
    return response;
}

std::vector<float> makeSamples()
{
    // A speaker's shape: low cut below the cone's resonance, the resonance bump, two presence peaks of
    // cone break-up, and a steep roll-off above 5 kHz.
    const std::vector<Biquad> filters {
        { Biquad::highPass, 75.0, 0.7, 0.0, sampleRate },
        { Biquad::highPass, 75.0, 0.7, 0.0, sampleRate },
        { Biquad::peak, 115.0, 1.4, 5.0, sampleRate },
        { Biquad::peak, 1800.0, 1.0, 3.0, sampleRate },
        { Biquad::peak, 3300.0, 2.0, 4.5, sampleRate },
        { Biquad::lowPass, 5200.0, 0.7, 0.0, sampleRate },
        { Biquad::lowPass, 5200.0, 0.7, 0.0, sampleRate },
    };

    return scaledToPeak (speakerResponse (seed, numSamples, sampleRate, filters, 0.006, 0.09, 0.02, 0.35), 0.9);
}

std::vector<unsigned char> floatWavFile (const std::vector<float>& samples, int rate)
{
    const auto dataBytes = (std::uint32_t) (samples.size() * 4);
    std::vector<unsigned char> file (headerBytes + dataBytes, 0);
    unsigned char* p = file.data();

    std::memcpy (p, "RIFF", 4);       putU32 (p + 4, (std::uint32_t) file.size() - 8);  std::memcpy (p + 8, "WAVE", 4);
    std::memcpy (p + 12, "fmt ", 4);  putU32 (p + 16, 18);
    putU16 (p + 20, 3);               // IEEE float
    putU16 (p + 22, 1);               // channels
    putU32 (p + 24, (std::uint32_t) rate);
    putU32 (p + 28, (std::uint32_t) rate * 4);  // bytes per second
    putU16 (p + 32, 4);               // bytes per frame
    putU16 (p + 34, 32);              // bits per sample
    putU16 (p + 36, 0);               // no extension
    std::memcpy (p + 38, "fact", 4);  putU32 (p + 42, 4);  putU32 (p + 46, (std::uint32_t) samples.size());
    std::memcpy (p + 50, "JUNK", 4);  putU32 (p + 54, 10); // ten zero bytes follow
    std::memcpy (p + 68, "data", 4);  putU32 (p + 72, dataBytes);

    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &samples[i], 4);
        putU32 (p + headerBytes + 4 * i, bits);
    }

    return file;
}

std::vector<unsigned char> makeWavFile()
{
    return floatWavFile (makeSamples(), sampleRate);
}
} // namespace vandrel::defaultimpulse
