#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>

namespace vandrel::test
{
// Magnitude of the Hann-windowed spectrum of channel `channel` over [start, start + length) at `hz`.
inline double spectrumMagnitude (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double rate, double hz)
{
    const double twoPi = juce::MathConstants<double>::twoPi;
    const std::complex<double> turn = std::polar (1.0, -twoPi * hz / rate);
    std::complex<double> phasor = 1.0, sum = 0.0;
    const float* x = buffer.getReadPointer (channel, start);
    for (int i = 0; i < length; ++i, phasor *= turn)
        sum += (0.5 - 0.5 * std::cos (twoPi * i / (length - 1))) * (double) x[i] * phasor;
    return std::abs (sum) / (0.25 * length);
}

// The frequency in [low, high] Hz where that spectrum peaks: a 1 Hz scan refined to 0.02 Hz.
inline double spectrumPeak (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double rate, double low, double high)
{
    auto best = [&] (double from, double to, double step)
    {
        double where = from, peak = -1.0;
        for (double hz = from; hz <= to; hz += step)
            if (const double m = spectrumMagnitude (buffer, channel, start, length, rate, hz); m > peak)
            {
                peak = m;
                where = hz;
            }
        return where;
    };
    const double coarse = best (low, high, 1.0);
    return best (coarse - 1.0, coarse + 1.0, 0.02);
}
} // namespace vandrel::test
