#pragma once

#include "dsp/simd/SimdPath.h"
#include "tests/support/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vandrel::test
{
// `length` samples of different noise on each side of a stereo buffer: seeds `seed` and `seed` + 1, in
// [-level, level]. The input the reference renders start from.
inline juce::AudioBuffer<float> stereoNoise (int length, unsigned seed, float level)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
    {
        const auto x = uniformNoise (length, seed + (unsigned) c, level);
        buffer.copyFrom (c, 0, x.data(), length);
    }
    return buffer;
}

// Renders recorded from the code before a speed change, kept as compact prints in a text file (one line per
// case: name, then the values), so that the faster code can be held to the sound it replaced.
//
// A print holds the render's peak, 64 samples per channel at an even stride and the RMS of every window of
// 1024 samples per channel. An error of e anywhere moves a window's RMS by at most e, so "every value within
// e" checks the whole render to e, and the probes check single samples.
//
// Setting VANDREL_RECORD_REFERENCES=1 writes the current prints into the file instead of comparing.
inline std::vector<double> renderPrint (const juce::AudioBuffer<float>& render)
{
    constexpr int probes = 64, window = 1024;
    const int n = render.getNumSamples();
    std::vector<double> v { (double) render.getMagnitude (0, n) };
    for (int c = 0; c < render.getNumChannels(); ++c)
    {
        const float* x = render.getReadPointer (c);
        for (int p = 0; p < probes; ++p)
            v.push_back (x[(long) p * n / probes]);
        for (int start = 0; start < n; start += window)
            v.push_back (render.getRMSLevel (c, start, std::min (window, n - start)));
    }
    return v;
}

// The bound on the SSE2 and plain paths (VANDREL_SIMD). Their FFTs and spectral products round each product
// before the add, where the AVX2 path, on which the prints were recorded, fuses the multiply-adds; a high-gain
// amp after a convolution lifts that rounding into its output. Worst measured: -89.9 dB of the peak (a Korvane
// model with its knobs high, 44.1 kHz), so -85.
constexpr double lowerPathToleranceDb = -85.0;

// Compares the render with the case's print in `file`: every value within the peak x 10^(toleranceDb / 20),
// or lowerPathToleranceDb where that is looser and the active path is below AVX2.
inline ::testing::AssertionResult matchesReference (const std::filesystem::path& file, const std::string& name,
                                                    const juce::AudioBuffer<float>& render, double toleranceDb = -100.0)
{
    if (simd::activePath() != simd::SimdPath::avx2)
        toleranceDb = std::max (toleranceDb, lowerPathToleranceDb);
    std::map<std::string, std::vector<double>> prints;
    {
        std::ifstream in (file);
        for (std::string line; std::getline (in, line);)
        {
            std::istringstream words (line);
            std::string key;
            words >> key;
            auto& values = prints[key];
            for (double x; words >> x;)
                values.push_back (x);
        }
    }

    const auto now = renderPrint (render);
    if (const char* record = std::getenv ("VANDREL_RECORD_REFERENCES"); record != nullptr && std::string (record) == "1")
    {
        prints[name] = now;
        std::ofstream out (file, std::ios::trunc);
        out.precision (9);
        for (const auto& [key, values] : prints)
        {
            out << key;
            for (double x : values)
                out << ' ' << x;
            out << '\n';
        }
        return out ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "cannot write " << file;
    }

    const auto found = prints.find (name);
    if (found == prints.end())
        return ::testing::AssertionFailure() << "no reference for " << name << " in " << file;
    const auto& ref = found->second;
    if (ref.size() != now.size())
        return ::testing::AssertionFailure() << name << ": " << now.size() << " values, the reference has " << ref.size();

    const double tolerance = std::max (ref[0], 1e-6) * std::pow (10.0, toleranceDb / 20.0);
    double worst = 0.0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < ref.size(); ++i)
        if (const double e = std::abs (now[i] - ref[i]); e > worst)
            worst = e, at = i;
    if (worst > tolerance)
        return ::testing::AssertionFailure() << name << ": value " << at << " is " << now[at] << ", the reference "
                                             << ref[at] << " (error " << 20.0 * std::log10 (worst / std::max (ref[0], 1e-6))
                                             << " dB of the peak, allowed " << toleranceDb << ")";
    return ::testing::AssertionSuccess();
}
} // namespace vandrel::test
