#include "dsp/SimpleDelay.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using ModellingDSP::BrastokDSP::SimpleDelay;
using ModellingDSP::BrastokDSP::SimpleDelayParam;
using vandrel::test::processEachSample;
using vandrel::test::uniformNoise;

namespace
{
using Index = SimpleDelayParam;
constexpr Index delay1 = Index::tap1Time, delay2 = Index::tap2Time, delay3 = Index::tap3Time, level2 = Index::tap2Gain,
                level3 = Index::tap3Gain, feedback = Index::feedback, mix = Index::mix,
                maxDelay = Index::maximumDelay, tone = Index::tone;

// A block at 44.1 kHz with the settings given before prepare (so they apply at once).
void setUp (SimpleDelay& d, std::initializer_list<std::pair<Index, float>> settings)
{
    for (auto [index, value] : settings)
        d.setParameter (index, value);
    d.prepare (44100.0f);
}

std::vector<float> impulse (int length)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[0] = 1.0f;
    return x;
}
} // namespace

// A 0 ms tap returns the sample just written: the input plus the fed-back tap sum.
TEST (SimpleDelay, ZeroMillisecondTapReturnsTheSampleJustWritten)
{
    SimpleDelay d;
    setUp (d, { { delay1, 0.0f }, { feedback, 0.5f }, { mix, 1.0f } });
    const auto out = processEachSample (d, impulse (6));
    const float expected[] = { 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f };
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ (out[i], expected[i]) << i;
}

// Mix 0 is the input bit for bit, mix 1 only the toned taps, mix 0.5 both weighted by sin (pi / 4).
TEST (SimpleDelay, MixIsAnEqualPowerCrossfade)
{
    const auto input = uniformNoise (4000, 3, 0.5f);
    auto run = [&input] (float m)
    {
        SimpleDelay d;
        setUp (d, { { delay1, 20.0f }, { delay2, 7.0f }, { level2, 0.6f }, { feedback, 0.4f }, { tone, 0.8f }, { mix, m } });
        return processEachSample (d, input);
    };

    const auto dry = run (0.0f), half = run (0.5f), wet = run (1.0f);
    const float w = std::sin (juce::MathConstants<float>::pi / 4.0f);
    bool wetSounds = false;
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (dry[i], input[i]) << i;
        ASSERT_NEAR (half[i], w * (input[i] + wet[i]), 1e-6f) << i;
        wetSounds = wetSounds || wet[i] != 0.0f;
    }
    EXPECT_EQ (wet[100], 0.0f); // nothing before the first tap at 882 samples
    EXPECT_TRUE (wetSounds);
}

// Taps 2 and 3 sound only while their time is above 0, but their levels always share out the feedback:
// with both levels at 1 the line takes feedback / 3 of the tap sum back (in the sample after the tap).
TEST (SimpleDelay, SilentTapsStillDivideTheFeedback)
{
    SimpleDelay d;
    setUp (d, { { delay1, 10.0f }, { delay2, 0.0f }, { delay3, 0.0f }, { level2, 1.0f }, { level3, 1.0f }, { feedback, 0.9f }, { mix, 1.0f } });
    const auto out = processEachSample (d, impulse (1400));
    for (int i = 0; i < 1400; ++i)
    {
        const float expected = i == 441 ? 1.0f : i == 883 ? 0.3f : i == 1325 ? 0.09f : 0.0f;
        ASSERT_NEAR (out[(size_t) i], expected, 1e-6f) << i;
    }

    // Tap 2 at 10 ms with level 0.5 adds its echo before tap 1's.
    SimpleDelay two;
    setUp (two, { { delay1, 20.0f }, { delay2, 10.0f }, { level2, 0.5f }, { mix, 1.0f } });
    const auto echoes = processEachSample (two, impulse (900));
    EXPECT_FLOAT_EQ (echoes[441], 0.5f);
    EXPECT_FLOAT_EQ (echoes[882], 1.0f);
}

// A tap time gliding from 1,000 to 1,600 ms past a maximum of 1,500 ms grows the line once, in the first
// sample above 1,500 ms, to 1.5 times that time, and clears it: what the line held is gone. The storage
// reserved in prepare takes the growth without allocating.
TEST (SimpleDelay, TapRampPastTheMaximumGrowsTheLineOnceAndClearsIt)
{
    SimpleDelay d;
    d.setStorageMs (2500.0f);
    setUp (d, { { delay1, 1000.0f }, { mix, 1.0f } });
    ASSERT_EQ (d.getLineSamples(), 66150);

    for (int i = 0; i < 50000; ++i)
        d.processSample (1.0f);
    EXPECT_FLOAT_EQ (d.processSample (1.0f), 1.0f);

    d.setParameter (delay1, 1600.0f);
    int growths = 0;
    float grownAt = 0.0f, maximum = d.getMaxDelayMs();
    std::vector<float> out;
    for (int i = 0; i < 8820 + 10; ++i)
    {
        const float before = d.getRamp (0).getCurrent();
        float y = 0.0f;
        EXPECT_NO_ALLOCATION (y = d.processSample (1.0f));
        out.push_back (y);
        if (d.getMaxDelayMs() != maximum)
        {
            ++growths;
            maximum = d.getMaxDelayMs();
            grownAt = d.getRamp (0).getCurrent();
            EXPECT_LE (before, 1500.0f);
            EXPECT_EQ (y, 0.0f) << "the line is cleared in the growing sample";
        }
    }
    EXPECT_EQ (growths, 1);
    EXPECT_GT (grownAt, 1500.0f);
    EXPECT_LT (grownAt, 1500.1f);
    EXPECT_FLOAT_EQ (d.getMaxDelayMs(), 1.5f * grownAt);
    EXPECT_EQ (d.getLineSamples(), (int) (d.getMaxDelayMs() * 44100.0f / 1000.0f));
    EXPECT_EQ (out.back(), 0.0f) << "the echoes restart from silence";
}

// Index 8 sizes the line for twice its value but sets the maximum to the value itself, so a tap passing
// it still grows (and clears) the line although the line could hold it. A line asked longer than the
// reserved storage is held to it.
TEST (SimpleDelay, MaximumDelayIndexSizesTheLineForTwiceItsValue)
{
    SimpleDelay d;
    d.setStorageMs (5000.0f);
    setUp (d, { { delay1, 100.0f } });
    EXPECT_NO_ALLOCATION (d.setParameter (maxDelay, 2000.0f));
    EXPECT_EQ (d.getMaxDelayMs(), 2000.0f);
    EXPECT_EQ (d.getLineSamples(), 176400);

    d.setParameter (delay1, 2100.0f);
    while (d.getRamp (0).isRamping())
        d.processSample (0.0f);
    EXPECT_GT (d.getMaxDelayMs(), 3000.0f);

    d.setParameter (maxDelay, 4000.0f);
    EXPECT_EQ (d.getLineSamples(), d.getStorageSamples() - 2);
}

// A delay prepared again after it rang holds no echo of what it played: prepare empties the whole storage,
// also where its size stays and the storage is kept.
TEST (SimpleDelay, PreparedAgainItForgetsWhatItHeld)
{
    SimpleDelay d;
    setUp (d, { { delay1, 400.0f }, { mix, 1.0f } });
    const auto before = d.getStorageSamples();
    processEachSample (d, uniformNoise (30000, 3));
    d.prepare (44100.0f);
    EXPECT_EQ (d.getStorageSamples(), before);
    // The tone stage's memory fades within a few hundred samples; a kept line would echo at full level
    // 17,640 samples on.
    const auto out = processEachSample (d, std::vector<float> (40000, 0.0f));
    float loudest = 0.0f;
    for (size_t i = 2000; i < out.size(); ++i)
        loudest = std::max (loudest, std::abs (out[i]));
    EXPECT_LT (loudest, 1.0e-4f);
}
