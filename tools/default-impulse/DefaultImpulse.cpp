#include "tools/default-impulse/DefaultImpulse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vandrel::defaultimpulse
{
namespace
{
// splitmix64: a fixed sequence for a seed on every platform (the standard distributions are not).
struct Random
{
    std::uint64_t state;

    double nextBipolar() noexcept
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return (double) (z >> 11) * (2.0 / 9007199254740992.0) - 1.0; // [-1, 1)
    }
};

// Cookbook biquad in double, direct form I.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    enum Type { highPass, lowPass, peak };

    Biquad (Type type, double frequency, double q, double gainDb)
    {
        const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
        const double cosw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        const double A = std::pow (10.0, gainDb / 40.0);
        double c[6] {};

        switch (type)
        {
            case highPass: c[0] = (1 + cosw) / 2; c[1] = -(1 + cosw); c[2] = (1 + cosw) / 2;
                           c[3] = 1 + alpha; c[4] = -2 * cosw; c[5] = 1 - alpha; break;
            case lowPass:  c[0] = (1 - cosw) / 2; c[1] = 1 - cosw; c[2] = (1 - cosw) / 2;
                           c[3] = 1 + alpha; c[4] = -2 * cosw; c[5] = 1 - alpha; break;
            case peak:     c[0] = 1 + alpha * A; c[1] = -2 * cosw; c[2] = 1 - alpha * A;
                           c[3] = 1 + alpha / A; c[4] = -2 * cosw; c[5] = 1 - alpha / A; break;
        }

        b0 = c[0] / c[3]; b1 = c[1] / c[3]; b2 = c[2] / c[3]; a1 = c[4] / c[3]; a2 = c[5] / c[3];
    }

    double process (double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        return y;
    }
};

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

std::vector<float> makeSamples()
{
    Random random { seed };

    // A speaker's shape: low cut below the cone's resonance, the resonance bump, two presence peaks of
    // cone break-up, and a steep roll-off above 5 kHz.
    Biquad filters[] = {
        { Biquad::highPass, 75.0, 0.7, 0.0 },
        { Biquad::highPass, 75.0, 0.7, 0.0 },
        { Biquad::peak, 115.0, 1.4, 5.0 },
        { Biquad::peak, 1800.0, 1.0, 3.0 },
        { Biquad::peak, 3300.0, 2.0, 4.5 },
        { Biquad::lowPass, 5200.0, 0.7, 0.0 },
        { Biquad::lowPass, 5200.0, 0.7, 0.0 },
    };

    std::vector<double> response ((std::size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // A first impulse, then noise under a fast decay (the cone and the cabinet walls) and a faint slower
        // one (the box's own ring).
        const double t = (double) i / sampleRate;
        const double envelope = std::exp (-t / 0.006) + 0.02 * std::exp (-t / 0.09);
        double x = random.nextBipolar() * envelope * 0.35;

        if (i == 0)
            x += 1.0;

        for (auto& f : filters)
            x = f.process (x);

        response[(std::size_t) i] = x;
    }

    // The last 10 ms fade to zero, so the end is silent whatever the filters leave.
    const int fade = sampleRate / 100;
    for (int i = 0; i < fade; ++i)
        response[(std::size_t) (numSamples - 1 - i)] *= 0.5 - 0.5 * std::cos (3.14159265358979323846 * i / fade);

    double peakValue = 0.0;
    for (double v : response)
        peakValue = std::max (peakValue, std::abs (v));

    std::vector<float> samples ((std::size_t) numSamples);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (response[i] * (0.9 / peakValue));

    return samples;
}

std::vector<unsigned char> makeWavFile()
{
    const auto samples = makeSamples();
    std::vector<unsigned char> file (fileBytes, 0);
    unsigned char* p = file.data();
    const auto dataBytes = (std::uint32_t) (samples.size() * 4);

    std::memcpy (p, "RIFF", 4);       putU32 (p + 4, (std::uint32_t) fileBytes - 8);  std::memcpy (p + 8, "WAVE", 4);
    std::memcpy (p + 12, "fmt ", 4);  putU32 (p + 16, 18);
    putU16 (p + 20, 3);               // IEEE float
    putU16 (p + 22, 1);               // channels
    putU32 (p + 24, sampleRate);
    putU32 (p + 28, sampleRate * 4);  // bytes per second
    putU16 (p + 32, 4);               // bytes per frame
    putU16 (p + 34, 32);              // bits per sample
    putU16 (p + 36, 0);               // no extension
    std::memcpy (p + 38, "fact", 4);  putU32 (p + 42, 4);  putU32 (p + 46, (std::uint32_t) numSamples);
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
} // namespace vandrel::defaultimpulse
