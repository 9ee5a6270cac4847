#include "dsp/Phaser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using ModellingDSP::BrastokDSP::Phaser;

namespace
{
// The cutoff after every update point (every fourth sample) of `seconds` of silence, in 4-sample blocks.
std::vector<float> cutoffTrack (Phaser<float>& p, double rate, double seconds)
{
    juce::AudioBuffer<float> buffer (1, 4);
    std::vector<float> track;
    for (int n = 0; n < (int) (seconds * rate / 4); ++n)
    {
        buffer.clear();
        juce::dsp::AudioBlock<float> block (buffer);
        p.process (block);
        track.push_back (p.getCutoff());
    }
    return track;
}
} // namespace

// The triangle sweeps `rate` times a second between 20 (fmax / 20)^(c -/+ depth / 2), starting at its top.
TEST (Phaser, TriangleSweepsAtTheRateBetweenItsEnds)
{
    constexpr double rate = 48000.0;
    for (float hz : { 1.0f, 4.0f })
    {
        Phaser<float> p;
        p.rate = hz;
        p.depth = 0.4f;
        p.setCentreFrequency (1000.0f);
        p.updateParameters();
        p.prepare ({ rate, 4, 1 });
        cutoffTrack (p, rate, 0.1); // the amplitude's 50 ms glide from 0
        const auto track = cutoffTrack (p, rate, 2.0);

        // Local maxima of the cutoff, one per LFO cycle.
        std::vector<size_t> tops;
        for (size_t i = 1; i + 1 < track.size(); ++i)
            if (track[i] > track[i - 1] && track[i] >= track[i + 1])
                tops.push_back (i);
        ASSERT_GE (tops.size(), 2u) << hz;
        const double period = (double) (tops.back() - tops.front()) / (double) (tops.size() - 1) * 4.0 / rate;
        EXPECT_NEAR (1.0 / period, hz, 0.01 * hz);

        const double top = 20000.0, centre = std::log10 (1000.0 / 20.0) / std::log10 (top / 20.0);
        const auto [lowest, highest] = std::minmax_element (track.begin(), track.end());
        EXPECT_NEAR (*highest, 20.0 * std::pow (top / 20.0, centre + 0.2), 5.0) << hz;
        EXPECT_NEAR (*lowest, 20.0 * std::pow (top / 20.0, centre - 0.2), 1.0) << hz;
    }
}

// Mix 0 is the dry signal; the normalised centre is taken at the rate of the moment and kept by prepare.
TEST (Phaser, DryMixAndCentreKeptThroughPrepare)
{
    Phaser<float> p;
    p.mix = 0.0f;
    p.setCentreFrequency (700.0f);
    p.updateParameters();
    const float centre = p.getNormalisedCentre();
    EXPECT_NEAR (centre, std::log10 (35.0) / 3.0, 1e-6);
    p.prepare ({ 32000.0, 64, 2 });
    EXPECT_EQ (p.getNormalisedCentre(), centre);

    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, std::sin (0.1f * (float) (i + ch)));
    const auto input = buffer;
    juce::dsp::AudioBlock<float> block (buffer);
    p.process (block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i), 1e-6f) << ch << ", " << i;
}
