/*
 * Feeds an InputCap single samples and holds its output against hand-worked levels and a
 * separately run one-pole low-pass. Most objects come from makeCap, which sets the sample rate
 * first, then switches the cap on and picks the mode. The gain ramp of mode 1 advances as samples
 * are processed, so the tests that compare levels in modes 1 and 2 run silence through beforehand.
 */
#include "dsp/InputCap.h"

#include "dsp/SimpleBlockSteps.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ModellingDSP::BrastokDSP;

namespace
{
InputCap makeCap (int mode, float sampleRate = 44100.0f)
{
    InputCap cap;
    cap.prepare (sampleRate);
    cap.setParameter (InputCapParam::capOn, 1.0f);
    cap.setParameter (InputCapParam::mode, (float) mode);
    return cap;
}
} // namespace

TEST (InputCap, ParametersReadBack)
{
    InputCap cap;
    // All eight values differ, so a setter or getter that mixed up two indices would show.
    const float values[] = { 1500.0f, 0.9f, 1.0f, 2.0f, 3.5f, 0.5f, 20.0f, 0.7f };
    for (int index = 0; index < 8; ++index)
        cap.setNumberedParameter (index, values[index]);
    for (int index = 0; index < 8; ++index)
        EXPECT_FLOAT_EQ (cap.getNumberedParameter (index), values[index]) << index;

    cap.setParameter (InputCapParam::capOn, 0.5f); // on only for exactly 1
    EXPECT_EQ (cap.getParameter (InputCapParam::capOn), 0.0f);
}

TEST (InputCap, GainIsImmediateInModeZeroAndRampsTwentyMsInModeOne)
{
    auto cap0 = makeCap (0);
    cap0.setParameter (InputCapParam::gain, 2.0f);
    EXPECT_FALSE (cap0.getGainRamp().isRamping());
    EXPECT_FLOAT_EQ (cap0.getGainRamp().getCurrent(), 2.0f);

    auto cap1 = makeCap (1);
    cap1.setParameter (InputCapParam::gain, 2.0f);
    EXPECT_TRUE (cap1.getGainRamp().isRamping());
    // Twenty milliseconds at 44.1 kHz is 0.02 x 44100 = 882 steps, so after 881 samples the gain
    // is still short of 2 and the next one must land on it.
    EXPECT_EQ (cap1.getGainRamp().getRemainingSteps(), 882);
    for (int i = 0; i < 881; ++i)
        cap1.processSample (0.0f);
    EXPECT_LT (cap1.getGainRamp().getCurrent(), 2.0f);
    cap1.processSample (0.0f);
    EXPECT_FLOAT_EQ (cap1.getGainRamp().getCurrent(), 2.0f);
}

TEST (InputCap, PassThroughCases)
{
    // Mode above 3 with the cap on: untouched, no gain.
    auto cap = makeCap (4);
    cap.setParameter (InputCapParam::gain, 3.0f);
    // 900 samples outlast an 882-step ramp, so a gain that crept in slowly would be caught too.
    for (int i = 0; i < 900; ++i)
        ASSERT_EQ (cap.processSample (0.25f), 0.25f);

    // Cap off: gain only.
    InputCap off;
    off.setParameter (InputCapParam::gain, 3.0f);
    EXPECT_FLOAT_EQ (off.processSample (0.25f), 0.75f);
}

TEST (InputCap, ModeZeroKeepsHighBandAtLowerGain)
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (const float g : { 0.5f, 1.0f, 4.0f })
    {
        auto cap = makeCap (0);
        cap.setParameter (InputCapParam::gain, g);
        // The cap's own frequency is left at its default, so the match above g = 1 holds only
        // while that default equals the 1000 Hz set here.
        OnePoleLP reference;
        reference.setParameter (OnePoleParam::cutoff, 1000.0f);
        reference.prepare (44100.0f);

        for (int i = 0; i < 512; ++i)
        {
            const float x = dist (rng);
            // With g = 4, x = 0.7 and low = 0.5, the expected output is 4 x 0.5 + 0.2 = 2.2.
            const float low = reference.processSample (x);
            // Flat at g <= 1 (lower gain 1); above, the band over the cap frequency stays at 1.
            const float expected = g <= 1.0f ? g * x : g * low + (x - low);
            ASSERT_NEAR (cap.processSample (x), expected, 1e-5f) << g << " sample " << i;
        }
    }
}

TEST (InputCap, EmptyGainRangeGivesPlainGain)
{
    for (const int mode : { 1, 2 })
    {
        auto cap = makeCap (mode);
        // Equal limits leave a range of zero width, where a position worked out as (gain - lower)
        // / (upper - lower) would be 0 / 0; the output must still be exactly twice the input.
        cap.setParameter (InputCapParam::lowerGain, 2.0f);
        cap.setParameter (InputCapParam::upperGain, 2.0f);
        cap.setParameter (InputCapParam::gain, 2.0f);
        for (int i = 0; i < 1000; ++i)
            cap.processSample (0.0f); // let the gain ramp finish
        for (int i = 0; i < 64; ++i)
        {
            const float x = std::sin (0.1f * (float) i);
            ASSERT_FLOAT_EQ (cap.processSample (x), 2.0f * x) << mode;
        }
    }
}

TEST (InputCap, BrightFilterGrowsWithGain)
{
    // Mode 2 (high cut): at the top of the range the high-passed part is taken away entirely, leaving the
    // low band times g; at the bottom the input passes times g.
    auto cap = makeCap (2);
    cap.setParameter (InputCapParam::capFrequency, 500.0f);
    cap.setParameter (InputCapParam::lowerGain, 1.0f);
    cap.setParameter (InputCapParam::upperGain, 10.0f);
    cap.setParameter (InputCapParam::gain, 10.0f);
    for (int i = 0; i < 2000; ++i)
        cap.processSample (0.0f);

    float dcOut = 0.0f;
    for (int i = 0; i < 4000; ++i)
        dcOut = cap.processSample (0.1f);
    EXPECT_NEAR (dcOut, 1.0f, 1e-3f); // a high-pass passes no DC: g x DC

    float hfPeak = 0.0f;
    for (int i = 0; i < 4000; ++i)
    {
        // Alternating signs make a tone at half the sample rate. Gain alone would lift it to 10 x
        // 0.1 = 1.0, so the 0.05 limit asks for a cut of about 26 dB.
        const float y = cap.processSample (i % 2 == 0 ? 0.1f : -0.1f);
        if (i >= 3000) // past the step from DC
            hfPeak = std::max (hfPeak, std::abs (y));
    }
    EXPECT_LT (hfPeak, 0.05f); // Nyquist cut away
}

TEST (InputCap, ProcessAndParametersDoNotAllocate)
{
    auto cap = makeCap (0);
    // The loop reaches index 8, one past the eight that ParametersReadBack covers, so that call
    // must not allocate either.
    EXPECT_NO_ALLOCATION ({
        for (int index = 0; index < 9; ++index)
            cap.setNumberedParameter (index, index == 3 ? 0.0f : 1.5f);
        for (int i = 0; i < 64; ++i)
            cap.processSample (0.1f);
    });
}
