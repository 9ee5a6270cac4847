/*
 * Checks the drive stages: a two-band level control, a rectifying shaper and a distortion with
 * several shaper modes, together with the block arctangent. Small cases compare single samples or
 * parameter readings with values worked out by hand. The block versions are held against a slower
 * reference instead, processSample for the distortion and std::atan for the arctangent, within a
 * tolerance tied to the size of the result. Since the filters keep state, the reference and the
 * block version need their own objects with equal settings and must see the same samples in the
 * same order.
 */
#include "dsp/Drive.h"
#include "dsp/PairRuns.h"
#include "dsp/simd/VectorAtan.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

TEST (LowHigh, KnobMappingAndCrossoverSwitch)
{
    // Reading back returns the mapped amount, not the knob position. The lower half of the knob
    // doubles, so 0.04 becomes 0.08, and the upper half climbs from 1 to 8: 0.75 gives 1 + 14 *
    // 0.25 = 4.5.
    struct Case { float knob, amount; };
    for (const auto& c : { Case { 0.5f, 1.0f }, Case { 1.0f, 8.0f }, Case { 0.04f, 0.08f }, Case { 0.0f, 0.0f },
                           Case { 0.75f, 4.5f } })
    {
        LowHigh lh;
        lh.setParameter (LowHighParam::lowAmount, c.knob);
        EXPECT_FLOAT_EQ (lh.getParameter (LowHighParam::lowAmount), c.amount) << c.knob;
        lh.setParameter (LowHighParam::highAmount, c.knob);
        EXPECT_FLOAT_EQ (lh.getParameter (LowHighParam::highAmount), c.amount) << c.knob;
    }

    LowHigh lh;
    lh.setParameter (LowHighParam::lowSplitFrequency, 300.0f);
    lh.setParameter (LowHighParam::highSplitFrequency, 3000.0f);
    EXPECT_EQ (lh.getParameter (LowHighParam::lowSplitFrequency), 300.0f);
    EXPECT_EQ (lh.getParameter (LowHighParam::highSplitFrequency), 3000.0f);
    // The low split frequency is the crossover until the high amount drops under 0.1, when the
    // high split frequency takes over. Both frequencies stay stored, whichever is in use.
    EXPECT_EQ (lh.getCrossover(), 300.0f);
    lh.setParameter (LowHighParam::highAmount, 0.04f); // high amount 0.08 < 0.1
    EXPECT_EQ (lh.getCrossover(), 3000.0f);
}

TEST (LowHigh, UnityAmountsPassTheInput)
{
    // No amount is set, so this relies on the defaults being unity. The two bands must then add up
    // to the input again, apart from rounding.
    LowHigh lh;
    lh.prepare (48000.0f);
    for (int i = 0; i < 200; ++i)
    {
        const float x = std::sin (0.3f * (float) i);
        ASSERT_NEAR (lh.processSample (x), x, 1e-6f);
    }
}

TEST (Scratcher, AmountRateFactorAndStereoDefaults)
{
    Scratcher s;
    s.prepare (88200.0f);
    // The factor equals sqrt (44100 / 88200), so doubling the rate divides it by the square root
    // of 2.
    EXPECT_NEAR (s.getRateFactor(), 0.70710678, 1e-6);

    for (int i = 0; i < 50; ++i)
    {
        const float x = std::sin (0.2f * (float) i);
        // Before an amount is set the stage must be exactly transparent, which is why the
        // comparison allows no tolerance.
        ASSERT_EQ (s.processSample (x), x);
    }

    s.setParameter (ScratcherParam::amount, 0.5f);
    s.setParameter (ScratcherParam::highPassMode, 0.0f);
    EXPECT_EQ (s.getParameter (ScratcherParam::amount), 0.5f);
    EXPECT_EQ (s.getParameter (ScratcherParam::highPassMode), 0.0f);
    s.setParameter (ScratcherParam::highPassMode, 1.0f);
    EXPECT_EQ (s.getParameter (ScratcherParam::highPassMode), 1.0f);
    // Rectified: never below the input.
    for (int i = 0; i < 50; ++i)
    {
        const float x = std::sin (0.2f * (float) i);
        ASSERT_GE (s.processSample (x), x);
    }

    StereoProcessor<Scratcher> pair;
    EXPECT_EQ (pair.processors[0]->getParameter (ScratcherParam::frequency), 1985.0f);
    EXPECT_EQ (pair.processors[1]->getParameter (ScratcherParam::frequency), 1985.0f);
}

TEST (ScreamerDistortion, ParametersReadBackByIndex)
{
    ScreamerDistortion s;
    for (int i = 0; i <= 10; ++i)
    {
        // Index 9 is the mode, which keeps whole numbers only, so it gets 2 instead of 9.5. The
        // other indices return the value as given.
        const float v = i == 9 ? 2.0f : 0.5f + (float) i;
        s.setNumberedParameter (i, v);
        EXPECT_EQ (s.getNumberedParameter (i), v) << i;
    }
    s.setParameter (ScreamerParam::mode, 1.8f);
    // The fraction is cut off, not rounded: 1.8 selects mode 1.
    EXPECT_EQ (s.getParameter (ScreamerParam::mode), 1.0f);
}

// First samples of fresh blocks: the DC blocker passes its first input unchanged.
TEST (ScreamerDistortion, DefaultsAndSaturation)
{
    struct Case { const char* name; float cleanMix, positive, tone, x, expected; };
    // The shaper curve x - x^3 / 3 at 0.5, about 0.4583. The curve is flat at x = 1, where it
    // reaches 2/3, the limit the saturation cases expect.
    const float c05 = 0.5f - 0.3333333f * 0.125f;
    // At a clean mix of 1 the output is ten times the input plus the shaped part, so -0.5 gives -5
    // - 0.4583. With a positive factor of 0 the shaped part of a positive input vanishes and 0.5
    // gives just 5.
    const Case cases[] = {
        { "defaults, negative", 1.0f, 0.0f, 22000.0f, -0.5f, -5.0f - c05 },
        { "defaults, positive half dropped", 1.0f, 0.0f, 22000.0f, 0.5f, 5.0f },
        { "saturates at +2/3", 0.0f, 1.0f, 22000.0f, 10.0f, 2.0f / 3.0f },
        { "saturates at -2/3", 0.0f, 1.0f, 22000.0f, -10.0f, -2.0f / 3.0f },
        { "no tone low-pass at 22 kHz and above", 0.0f, 1.0f, 30000.0f, -0.5f, -c05 },
    };

    for (const auto& c : cases)
    {
        // A new object for each case, because only the first sample after a fresh start can be
        // compared with a closed formula.
        ScreamerDistortion s;
        s.setParameter (ScreamerParam::cleanMix, c.cleanMix);
        s.setParameter (ScreamerParam::positiveFactor, c.positive);
        s.setParameter (ScreamerParam::toneFrequency, c.tone);
        s.prepare (44100.0f);
        EXPECT_NEAR (s.processSample (c.x), c.expected, 1e-5f) << c.name;
    }

    // Below 22 kHz the tone one-pole smooths the shaped part.
    ScreamerDistortion toned;
    toned.setParameter (ScreamerParam::cleanMix, 0.0f);
    toned.setParameter (ScreamerParam::toneFrequency, 1000.0f);
    // A negative input is needed, since the default positive factor of 0 would leave nothing to
    // smooth. The first output of the low-pass must stay under half the shaped value, about 0.23.
    EXPECT_LT (std::abs (toned.processSample (-0.5f)), 0.5f * c05);
}

TEST (ScreamerDistortion, OversampledPairDoesNotAllocate)
{
    ScreamerOversampled pedal;
    pedal.prepare ({ 44100.0, 128, 2 });
    for (auto* s : pedal.processors)
    {
        s->setParameter (ScreamerParam::driveA, 20.0f);
        s->setParameter (ScreamerParam::mode, 2.0f);
    }
    pedal.setFactorIndex (3);

    std::vector<float> l (128), r (128);
    float* ch[] = { l.data(), r.data() };
    for (int block = 0; block < 60; ++block)
    {
        for (int i = 0; i < 128; ++i)
            l[(size_t) i] = r[(size_t) i] = 0.1f * std::sin (0.02f * (float) (i + 128 * block));
        juce::dsp::AudioBlock<float> b (ch, 2, 128);
        // Each of the 60 blocks is guarded separately, so an allocation that happens only once, in
        // a later block, is still caught.
        EXPECT_NO_ALLOCATION (pedal.process (juce::dsp::ProcessContextReplacing<float> (b)));
    }
    // Read after processing, by which time the requested factor has to be the one really in use.
    EXPECT_EQ (pedal.getIndexInUse(), 3);
    EXPECT_TRUE (std::isfinite (l[127]));
    EXPECT_EQ (l[127], r[127]);
}

// The block passes (a pair, and one channel alone) against processSample, sample by sample, for each shaper
// mode with the knee compression, the bias shift and the tone low-pass in use, in pieces that end inside
// and across the passes' chunks; the two channels may use different modes. The atan modes differ from the
// library's atan by a few float steps.
TEST (ScreamerDistortion, BlockPassesPlayAsProcessSample)
{
    const auto configure = [] (ScreamerDistortion& s, int mode, float tone)
    {
        // The order is that of the parameter indices, with the mode at 9 and the tone at 10. A
        // tone of 22000 leaves the low-pass out and 3000 brings it in.
        const float settings[] = { 0.5f, 268.0f, 0.02f, 0.8f, 0.15f, 0.9f, 5.0f, 0.04f, 0.1f, (float) mode, tone };
        for (int i = 0; i < 11; ++i)
            s.setNumberedParameter (i, settings[i]);
        s.prepare (88200.0f);
    };

    for (const int leftMode : { 0, 1, 2, 3 })
        for (const int rightMode : { leftMode, 2 })
            for (const float tone : { 22000.0f, 3000.0f })
            {
                SCOPED_TRACE (testing::Message() << "modes " << leftMode << "/" << rightMode << ", tone " << tone);
                ScreamerDistortion plain[2], pair[2], alone;
                for (auto* s : { &plain[0], &pair[0], &alone })
                    configure (*s, leftMode, tone);
                configure (plain[1], rightMode, tone);
                configure (pair[1], rightMode, tone);

                constexpr int length = 400;
                std::vector<float> in[2], out[2], single (length);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        in[c].push_back (0.6f * std::sin (0.05f * (float) i * (1.0f + 0.3f * (float) c)) + (c == 0 ? 0.1f : -0.05f));
                out[0] = in[0], out[1] = in[1], single = in[0];

                int start = 0;
                // The pieces add up to 400. They begin with a single sample and include lengths
                // just below, at and just above 64, and filter state has to carry over from each
                // piece to the next.
                for (const int n : { 1, 63, 64, 65, 200, 7 })
                {
                    ScreamerDistortion::processPair (pair[0], out[0].data() + start, pair[1], out[1].data() + start, n);
                    alone.process (single.data() + start, n);
                    start += n;
                }
                ASSERT_EQ (start, length);

                float peak = 0.0f, worst = 0.0f;
                for (int i = 0; i < length; ++i)
                    for (int c = 0; c < 2; ++c)
                    {
                        const float expected = plain[c].processSample (in[c][(size_t) i]);
                        peak = std::max (peak, std::abs (expected));
                        worst = std::max (worst, std::abs (out[c][(size_t) i] - expected));
                        // The lone object was fed the left input only, so it is compared with
                        // channel 0.
                        if (c == 0)
                            worst = std::max (worst, std::abs (single[(size_t) i] - expected));
                    }
                // Keeps the comparison meaningful: with near-silent output, a match would prove
                // little.
                EXPECT_GT (peak, 0.1f);
                // The tighter limit holds only where both channels use mode 0 or both use mode 3.
                // As soon as mode 1 or 2 is involved the limit is ten times wider.
                EXPECT_LE (worst, ((leftMode == 0 || leftMode == 3) && rightMode == leftMode ? 1e-6f : 1e-5f) * peak);
            }
}

TEST (ScreamerDistortion, BlockAtanFollowsTheLibrary)
{
    std::vector<float> x;
    // About 7300 points across the bend and both flat ends. The extra values sit on either side of
    // tan (pi/8) and tan (3 pi/8), where an arctangent commonly switches its range reduction, and
    // add signed zeros, extreme sizes and infinities.
    for (float v = -50.0f; v <= 50.0f; v += 0.0137f)
        x.push_back (v);
    for (const float v : { 0.0f, -0.0f, 0.41421354f, 0.41421357f, 2.4142134f, 2.4142137f, 1e-30f, 1e30f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        x.push_back (v);
    // Every path the machine runs gives the same bits as the plain one (a tail shorter than four included).
    using vandrel::simd::SimdPath;
    std::vector<float> plain (x.size());
    atanBlock (x.data(), plain.data(), (int) x.size(), SimdPath::plain);
    for (const auto path : { SimdPath::plain, SimdPath::sse2, SimdPath::avx2 })
    {
        SCOPED_TRACE ((int) vandrel::simd::supportedPath (path));
        std::vector<float> y (x.size());
        // All but the last value go in one call and the last goes alone, while the plain reference
        // took them all at once. Equal bits therefore also show that a result does not depend on
        // how the data is split.
        atanBlock (x.data(), y.data(), (int) x.size() - 1, vandrel::simd::supportedPath (path));
        atanBlock (x.data() + x.size() - 1, y.data() + x.size() - 1, 1, vandrel::simd::supportedPath (path));
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float expected = std::atan (x[i]);
            // Allows two float steps at the size of the expected value. The tiny addition keeps
            // the limit above zero around an expected 0.
            EXPECT_NEAR (y[i], expected, 2.0f * std::abs (std::nextafter (expected, 4.0f) - expected) + 1e-45f) << x[i];
            EXPECT_EQ (std::signbit (y[i]), std::signbit (expected)) << x[i];
            // Compares bits because a float comparison would treat 0 and -0 as equal.
            EXPECT_EQ (std::bit_cast<std::uint32_t> (y[i]), std::bit_cast<std::uint32_t> (plain[i])) << x[i];
        }

        // NaN gets its own check, as it would fail the comparisons above even when handled
        // correctly.
        float nan = std::numeric_limits<float>::quiet_NaN(), out = 0.0f;
        atanBlock (&nan, &out, 1, vandrel::simd::supportedPath (path));
        EXPECT_TRUE (std::isnan (out));
    }
}
