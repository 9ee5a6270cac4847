#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Building blocks of the generated responses: a seeded random sequence and a cookbook biquad, both in double
// and both the same on every platform.
namespace vandrel::defaultimpulse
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

// Cookbook biquad in double, direct form I, at `rate` Hz.
struct Biquad
{
    enum Type { highPass, lowPass, peak };

    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    Biquad (Type type, double frequency, double q, double gainDb, double rate)
    {
        const double w = 2.0 * 3.14159265358979323846 * frequency / rate;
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

// A raised-cosine fade to zero over the last `length` samples.
inline void fadeOutEnd (std::vector<double>& samples, int length)
{
    const int n = (int) samples.size();
    for (int i = 0; i < length && i < n; ++i)
        samples[(std::size_t) (n - 1 - i)] *= 0.5 - 0.5 * std::cos (3.14159265358979323846 * i / length);
}

// The samples as floats scaled so that the largest magnitude is `peak`.
inline std::vector<float> scaledToPeak (const std::vector<double>& samples, double peak)
{
    double largest = 0.0;
    for (double v : samples)
        largest = std::max (largest, std::abs (v));

    std::vector<float> out (samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = (float) (largest > 0.0 ? samples[i] * (peak / largest) : 0.0);
    return out;
}

// A speaker-like response of `length` samples at `rate` Hz: a unit impulse plus seeded noise (peak noiseLevel)
// under a fast and a faint slow exponential decay, through `filters`, its last 10 ms faded to zero.
std::vector<double> speakerResponse (std::uint64_t randomSeed, int length, int rate, std::vector<Biquad> filters,
                                     double fastDecaySeconds, double slowDecaySeconds, double slowLevel, double noiseLevel);

// A mono 32-bit float WAV file: RIFF header with "fmt " (IEEE float), "fact" and a "JUNK" chunk that pads the
// header to 76 bytes, then the "data" chunk.
std::vector<unsigned char> floatWavFile (const std::vector<float>& samples, int rate);
} // namespace vandrel::defaultimpulse
