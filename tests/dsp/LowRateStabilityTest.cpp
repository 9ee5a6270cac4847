// Feedback blocks at every host rate, low ones included, and their worst settings: a full-scale burst
// then silence must leave every output finite and bounded.

#include "dsp/Chorus.h"
#include "dsp/ReverbTank.h"
#include "dsp/ShimmerReverb.h"
#include "dsp/SpringReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

using namespace ModellingDSP::BrastokDSP;

namespace
{
constexpr double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 };

// Peak of `seconds` of output for a 0.1 s burst of full-scale noise, run in blocks of 1, 7, 64 and 4096
// samples in turn; infinity as soon as an output is not finite.
float burstPeak (double rate, double seconds, const std::function<void (float*, int)>& process)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    const int total = (int) (rate * seconds), burst = (int) (rate * 0.1);
    std::vector<float> block (4096);
    const int sizes[] = { 1, 7, 64, 4096 };
    float peak = 0.0f;
    for (int done = 0, turn = 0; done < total; ++turn)
    {
        const int n = std::min (sizes[turn % 4], total - done);
        for (int i = 0; i < n; ++i)
            block[(size_t) i] = done + i < burst ? dist (rng) : 0.0f;
        process (block.data(), n);
        for (int i = 0; i < n; ++i)
        {
            if (! std::isfinite (block[(size_t) i]))
                return INFINITY;
            peak = std::max (peak, std::abs (block[(size_t) i]));
        }
        done += n;
    }
    return peak;
}
} // namespace

TEST (LowRateStability, PlateTankAndTheReverbsBuiltOnItStayFinite)
{
    for (const double rate : rates)
    {
        // The tank as the rack reverb runs it: its construction filters (19 kHz damping, 18 kHz input).
        auto tank = std::make_unique<ReverbTank>();
        tank->sampleRate = (float) rate;
        tank->updateBlocks();
        tank->decay = 0.5f;
        tank->setSize (100.0f);
        EXPECT_LT (burstPeak (rate, 1.0, [&] (float* x, int n) {
                       for (int i = 0; i < n; ++i)
                       {
                           float right = x[i];
                           x[i] = tank->processSample (x[i], &right) + right;
                       }
                   }),
                   20.0f)
            << "tank at " << rate;

        auto shimmer = std::make_unique<ShimmerReverb>();
        shimmer->prepare ((float) rate);
        shimmer->mix = 1.0f;
        shimmer->amount = 1.0f;
        EXPECT_LT (burstPeak (rate, 1.0, [&] (float* x, int n) {
                       for (int i = 0; i < n; ++i)
                           x[i] = shimmer->processSample (0, x[i]);
                   }),
                   20.0f)
            << "shimmer at " << rate;

        auto spring = std::make_unique<SpringReverb> (std::array<float, 15> { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 473.98f, 0.06f, 1.0f,
                                                                              1.0f, 1.0f, 0.5f, 0.6f, 62.21f, 40.0f, 40.0f });
        spring->prepare (rate, 1);
        spring->wetGain = 1.0f;
        EXPECT_LT (burstPeak (rate, 1.0, [&] (float* x, int n) {
                       float* channels[] = { x };
                       spring->process (juce::dsp::AudioBlock<float> (channels, 1, (size_t) n));
                   }),
                   50.0f)
            << "spring at " << rate;
    }
}

TEST (LowRateStability, ChorusFeedbackLoopStaysBoundedForEverySetting)
{
    // Voices x feedback of 1 and more, with the tone stage at both ends of its travel.
    const struct
    {
        int voices;
        float feedback, tone;
    } settings[] = { { 3, 0.7f, 0.5f }, { 3, 1.0f, 0.0f }, { 3, -1.0f, 1.0f }, { 2, 0.99f, 1.0f }, { 1, 1.0f, 0.0f } };
    for (const double rate : rates)
        for (const auto& s : settings)
        {
            Chorus chorus;
            chorus.prepare ((float) rate);
            chorus.setParameter (ChorusParam::baseDelay, 7.0f);   // base delay, ms
            chorus.setParameter (ChorusParam::rate, 0.5f);   // rate, Hz
            chorus.setParameter (ChorusParam::depth, 1.0f);   // depth
            chorus.setParameter (ChorusParam::mix, 1.0f);   // mix
            chorus.setParameter (ChorusParam::feedback, s.feedback);
            chorus.setParameter (ChorusParam::tone, s.tone);
            chorus.setParameter (ChorusParam::voices, (float) s.voices);
            // Full-scale input: the line's input stays within 1 + 2 |feedback|, so the taps and the tone
            // stage (at most 4 times its input) bound the output.
            EXPECT_LT (burstPeak (rate, 2.0, [&] (float* x, int n) {
                           for (int i = 0; i < n; ++i)
                               x[i] = chorus.processSample (x[i]);
                       }),
                       1.0f + 4.0f * (float) s.voices * (1.0f + 2.0f * std::abs (s.feedback)))
                << rate << " Hz, " << s.voices << " voices, feedback " << s.feedback << ", tone " << s.tone;
        }
}
