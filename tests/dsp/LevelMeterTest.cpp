// Level meter.
#include "dsp/LevelMeter.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using ModellingDSP::BrastokDSP::LevelMeter;

namespace
{
// The whole buffer goes in as one block, so the buffer length a test picks decides how often the
// published levels are refreshed.
void run (LevelMeter& meter, juce::AudioBuffer<float>& buffer, bool separate)
{
    juce::dsp::AudioBlock<float> block (buffer);
    meter.process (juce::dsp::ProcessContextReplacing<float> (block), true, separate);
}

// The processor's configuration: hold on, 1.3 s, 1 ms / 50 ms.
LevelMeter processorMeter()
{
    // Times and hold settings go in before prepare, because prepare turns the times into the
    // coefficients for the given rate.
    LevelMeter meter;
    meter.holdMode = true;
    meter.holdSeconds = 1.3f;
    for (auto& d : meter.detectors)
    {
        d.attackMs = 1.0;
        d.releaseMs = 50.0;
    }
    meter.prepare (44100.0f);
    return meter;
}
} // namespace

TEST (LevelMeter, Coefficients)
{
    LevelMeter meter;
    // The defaults are usable without prepare: these two values fit exp (-1000 / (ms x rate)) for
    // 0.01 ms and 100 ms at 44.1 kHz.
    EXPECT_NEAR (meter.detectors[0].attackCoefficient, 0.1035632, 1e-7);
    EXPECT_NEAR (meter.detectors[0].releaseCoefficient, 0.9997733, 1e-7);
    const auto p = processorMeter();
    // The same formula gives exp (-1000 / 44100) = 0.9775794 for 1 ms and 0.9995466 for 50 ms.
    EXPECT_NEAR (p.detectors[1].attackCoefficient, 0.9775794, 1e-7);
    EXPECT_NEAR (p.detectors[1].releaseCoefficient, 0.9995466, 1e-7);

    LevelMeter zero;
    // A time of zero would divide by zero in the exponent, so prepare raises it to 0.0001 ms and
    // writes that back to the field. At 48 kHz the exponent is then about -208, which makes the
    // attack practically instant.
    zero.detectors[0].attackMs = 0.0;
    zero.prepare (48000.0f);
    EXPECT_EQ (zero.detectors[0].attackMs, 0.0001);
    EXPECT_LT (zero.detectors[0].attackCoefficient, 1e-30);
}

TEST (LevelMeter, HoldThenDecay)
{
    auto meter = processorMeter();
    // One-sample buffers let the test read the published level after every single sample.
    juce::AudioBuffer<float> one (2, 1);
    one.setSample (0, 0, 1.0f);
    one.setSample (1, 0, 1.0f);
    juce::AudioBuffer<float> silence (2, 1);
    silence.clear();

    // 44100 x 1.3f is 57329.996 in single precision: the peak sample and the next 57328 stay at 1.0.
    run (meter, one, true);
    // The peak sample itself counts as the first held one. The bound of 100000 ends the loop
    // should the level never fall.
    int heldSamples = 1;
    while (meter.levels[0] == 1.0f && heldSamples < 100000)
    {
        run (meter, silence, true);
        if (meter.levels[0] == 1.0f)
            ++heldSamples;
    }
    EXPECT_EQ (heldSamples, 57329);
    // The loop stops on the first sample past the hold: count 57329 is still below 57329.996,
    // count 57330 is above it, and one loss of a quarter has been applied.
    EXPECT_EQ (meter.levels[0], 0.75f);
    EXPECT_EQ (meter.levels[1], 0.75f);

    // Starts at 1 because the loop above already made the first decay step; 23 more give 0.75^24,
    // about 0.001003, and the step after them falls below 0.001.
    for (int i = 1; i < 24; ++i)
        run (meter, silence, true);
    EXPECT_LT (meter.levels[0], 0.0011f); // 0.75^24
    EXPECT_GT (meter.levels[0], 0.001f);
    run (meter, silence, true);
    EXPECT_LT (meter.levels[0], 0.001f);
}

TEST (LevelMeter, SidesAndModes)
{
    juce::AudioBuffer<float> opposite (2, 16);
    for (int i = 0; i < 16; ++i)
    {
        opposite.setSample (0, i, 1.0f);
        opposite.setSample (1, i, -1.0f);
    }

    // Opposite channels cancel in the mid signal, (1 - 1) x 0.5 = 0, while measuring the sides
    // separately sees a full-scale peak on both.
    LevelMeter separate, mid;
    EXPECT_NO_ALLOCATION (run (separate, opposite, true));
    run (mid, opposite, false);
    EXPECT_EQ (separate.levels[0], 1.0f);
    EXPECT_EQ (separate.levels[1], 1.0f);
    EXPECT_EQ (mid.levels[0], 0.0f);
    EXPECT_EQ (mid.levels[1], 0.0f);

    // Hold off: a silent block publishes 0 after a loud one.
    juce::AudioBuffer<float> silence (2, 16);
    silence.clear();
    run (separate, silence, true);
    EXPECT_EQ (separate.levels[0], 0.0f);

    // One channel: both sides, also the envelopes.
    auto meter = processorMeter();
    juce::AudioBuffer<float> mono (1, 64);
    for (int i = 0; i < 64; ++i)
        mono.setSample (0, i, -0.5f);
    run (meter, mono, true);
    EXPECT_EQ (meter.levels[0], 0.5f);
    EXPECT_EQ (meter.levels[1], 0.5f);
    // After 64 samples the attack is still under way, at roughly 0.38 on its way to 0.5, so only
    // the sign and the equality of the sides are checked.
    EXPECT_GT (meter.envelopeLevels[0], 0.0f);
    EXPECT_EQ (meter.envelopeLevels[0], meter.envelopeLevels[1]);

    // An empty block publishes the held peaks and 0, 0 envelopes.
    juce::AudioBuffer<float> empty (2, 0);
    // Only 64 samples of the hold have been used up, so the peak of 0.5 still stands when the
    // empty block arrives.
    run (meter, empty, true);
    EXPECT_EQ (meter.levels[0], 0.5f);
    EXPECT_EQ (meter.envelopeLevels[0], 0.0f);
    EXPECT_EQ (meter.envelopeLevels[1], 0.0f);
}

TEST (LevelMeter, EnvelopeFollowsWithAttackAndRelease)
{
    auto meter = processorMeter();
    juce::AudioBuffer<float> loud (2, 441); // 10 ms
    for (int i = 0; i < 441; ++i)
    {
        loud.setSample (0, i, 1.0f);
        loud.setSample (1, i, 0.25f);
    }
    run (meter, loud, true);
    // For a constant input x the envelope after n samples is x (1 - c^n). Here c^441 is about
    // e^-10, or 0.000045, so both sides have all but reached their input.
    EXPECT_NEAR (meter.envelopeLevels[0], 1.0 - std::pow (0.9775794, 441.0), 1e-4);
    EXPECT_NEAR (meter.envelopeLevels[1], 0.25 * (1.0 - std::pow (0.9775794, 441.0)), 1e-4);
}

TEST (LevelMeter, BlocksMatchTheSampleBySampleMeter)
{
    // The meter sample by sample as its rules read: a new peak restarts the hold, every sample counts, past
    // the hold time the peak loses a quarter per sample; hold mode runs the detectors.
    struct PlainMeter
    {
        bool hold;
        float limit;
        float peaks[2] {};
        int counters[2] {};
        double envelope[2] {};

        void step (float a, float b, const LevelMeter& m)
        {
            const float side[] = { a, b };
            for (int s = 0; s < 2; ++s)
            {
                if (hold)
                {
                    // The coefficient is chosen afresh for each sample: attack while the input is
                    // above the envelope, release otherwise. From 0 towards 1 with the 1 ms
                    // attack, the first step reaches 1 - 0.9775794 = 0.0224.
                    const double c = side[s] > envelope[s] ? m.detectors[s].attackCoefficient : m.detectors[s].releaseCoefficient;
                    envelope[s] = side[s] + (envelope[s] - side[s]) * c;
                }
                // Only a strictly larger sample restarts the hold, so repeating the same peak does
                // not prolong it. A NaN compares false here and leaves peak and counter alone.
                if (side[s] > peaks[s])
                    peaks[s] = side[s], counters[s] = 0;
                if (hold)
                {
                    // Counting comes after the reset, so the peak sample leaves the counter at 1.
                    // With a limit of 220.5 the peak survives count 220 and first shrinks at 221.
                    ++counters[s];
                    if ((float) counters[s] > limit)
                        peaks[s] *= 0.75f;
                }
            }
        }
    };

    // Bursts of rising and falling level with gaps longer than the hold time, one NaN, uneven blocks.
    const int length = 3000;
    juce::AudioBuffer<float> signal (2, length);
    for (int i = 0; i < length; ++i)
    {
        const float envelope = (i / 400) % 2 == 0 ? 0.2f + 0.7f * (float) std::abs (std::sin (i * 0.0123)) : 0.01f;
        signal.setSample (0, i, envelope * (float) std::sin (i * 0.31));
        signal.setSample (1, i, -0.6f * envelope * (float) std::cos (i * 0.17));
    }
    // The position lies in a quiet stretch (1234 / 400 = 3, odd). With separate sides only side 0
    // meets the NaN; in mid mode both do.
    signal.setSample (0, 1234, std::numeric_limits<float>::quiet_NaN());

    for (const bool hold : { false, true })
        for (const bool separate : { false, true })
        {
            SCOPED_TRACE (::testing::Message() << (hold ? "hold" : "no hold") << (separate ? ", sides" : ", mid"));
            LevelMeter meter;
            meter.holdMode = hold;
            meter.holdSeconds = 0.005f; // 220.5 samples at 44.1 kHz: holds end inside and across blocks
            meter.setTimes (1.0, 50.0);
            meter.prepare (44100.0f);
            // The limit is the same single-precision product of rate and seconds, so that rounding
            // cannot move the end of the hold between the two meters.
            PlainMeter plain { hold, 44100.0f * 0.005f };

            int start = 0;
            for (int block = 0; start < length; ++block)
            {
                // The lengths repeat every five blocks and the last is cut to fit. 300 is longer
                // than the 220-sample hold, so a peak can rise, be held and decay within one
                // block, while a length of 1 tests the carry between blocks.
                const int n = std::min (length - start, std::array { 64, 1, 300, 17, 150 }[(size_t) block % 5]);
                juce::dsp::AudioBlock<float> audio (signal);
                meter.process (juce::dsp::AudioBlock<const float> (audio.getSubBlock ((size_t) start, (size_t) n)), true, separate);

                if (! hold)
                    plain.peaks[0] = plain.peaks[1] = 0.0f; // each block measured afresh
                for (int i = start; i < start + n; ++i)
                {
                    const float l = signal.getSample (0, i), r = signal.getSample (1, i);
                    // In mid mode both sides get the same value, the magnitude of the average: l =
                    // 0.8 and r = -0.2 give 0.3.
                    const float a = separate ? std::abs (l) : std::abs ((l + r) * 0.5f);
                    plain.step (a, separate ? std::abs (r) : a, meter);
                }
                start += n;

                for (int s = 0; s < 2; ++s)
                {
                    ASSERT_EQ (meter.levels[s], plain.peaks[s]) << "block " << block << ", side " << s;
                    ASSERT_EQ (meter.holdCounters[s], plain.counters[s]) << "block " << block << ", side " << s;
                    // The plain envelope runs in double and is narrowed only for the comparison.
                    // Without hold the plain meter never runs its detectors, so there is nothing
                    // to compare.
                    const float e = meter.envelopeLevels[s], plainE = (float) plain.envelope[s];
                    if (hold) // the NaN stays in the envelopes of both
                        ASSERT_TRUE (e == plainE || (std::isnan (e) && std::isnan (plainE))) << "block " << block << ", side " << s;
                }
            }
        }
}
