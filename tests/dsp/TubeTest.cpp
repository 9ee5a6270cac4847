/*
 * Pins down the numbers a tube stage produces, first one tube at a time and then as a cascade of
 * stages run at an oversampled rate. The single-tube tests set parameters on a new object and
 * compare its first output, or its bare shaping curve, with a value worked out by hand. A new
 * object matters because the DC blocker carries state from sample to sample. The cascade tests
 * push stereo blocks through in place and look at rates, allocations, the fade around a factor
 * change and block splitting.
 */
#include "dsp/Tube.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

TEST (Tube, ParametersReadBackByIndex)
{
    Tube t;
    // Quarters and halves are exact in binary, so the read-back can be compared with EXPECT_EQ:
    // index 3 gets 1.75. Indices 12 and 17 would get 6.25 and 8.75, which truncation would change,
    // so they take 2 instead.
    for (int i = 0; i <= 17; ++i)
    {
        // Integer-valued where the tube truncates (placement 12, mode 17).
        const float v = (i == 12 || i == 17) ? 2.0f : 0.25f + 0.5f * (float) i;
        t.setNumberedParameter (i, v);
        EXPECT_EQ (t.getNumberedParameter (i), v) << "index " << i;
    }

    t.setParameter (TubeParam::shaperMode, 2.9f);
    EXPECT_EQ (t.getParameter (TubeParam::shaperMode), 2.0f); // truncated toward zero
    // A negative value tells truncation from rounding down, which would give -2 here; 2.9 above
    // tells it from rounding to nearest.
    t.setParameter (TubeParam::filterPlacement, -1.7f);
    EXPECT_EQ (t.getParameter (TubeParam::filterPlacement), -1.0f);
    t.setNumberedParameter (18, 5.0f); // ignored
    EXPECT_EQ (t.getNumberedParameter (18), 0.0f);
}

// The default stage passes small positive input at 1.5 x 0.9924837, inverted; the DC blocker passes its first
// sample unchanged.
TEST (Tube, DefaultSmallSignalGain)
{
    Tube t;
    t.prepare (48000.0f);
    // Only the first sample of a newly prepared tube can be used, since later ones include the DC
    // blocker's pull. 1.5 x 0.9924837 is about 1.4887, within the tolerance of 1.489.
    EXPECT_NEAR (t.processSample (0.01f) / 0.01f, -1.489, 1e-3);
}

TEST (Tube, ModeZeroBelowTheFloorGivesAPositiveConstant)
{
    Tube t;
    t.setParameter (TubeParam::shiftDepth, 0.0f); // no grid-filter offset
    t.prepare (44100.0f);
    EXPECT_FLOAT_EQ (t.processSample (-10.0f), 1.5f);

    // The floor holds for any input below it (before the DC blocker starts to pull).
    Tube u;
    // A second tube is needed because the first has already fed its DC blocker. The output is the
    // floor with its sign turned, so -2 gives 2.
    u.setParameter (TubeParam::shiftDepth, 0.0f);
    u.setParameter (TubeParam::floor, -2.0f);
    EXPECT_FLOAT_EQ (u.processSample (-50.0f), 2.0f);
}

TEST (Tube, Shapers)
{
    struct Case { const char* name; int mode; float drive, bias, ceiling, floor, u, expected; };
    // Input 0.8 lies 0.3 past the bias of 0.5, and 0.09 is that excess squared: 0.5 + 0.225 x 0.97
    // = 0.71825.
    const double cubic1 = 0.5 + 0.5 * 1.5 * 0.3 * (1.0 - 0.09 / 3.0); // ceiling 1: d = 1
    // Zero drive has rows of its own because tanh (0) / tanh (0) would be 0 / 0; the input must
    // come back unchanged instead. In the "below zero" row -0.75 / 1.5 = -0.5, which gives about
    // -0.910.
    const Case cases[] = {
        { "tanh", 1, 2.0f, 1.5f, 4.0f, -1.5f, 0.3f, std::tanh (0.6f) / std::tanh (2.0f) },
        { "atan", 2, 2.0f, 1.5f, 4.0f, -1.5f, -0.3f, std::atan (-0.6f) / std::atan (2.0f) },
        { "tanh, zero drive", 1, 0.0f, 1.5f, 4.0f, -1.5f, 0.3f, 0.3f },
        { "atan, zero drive", 2, 0.0f, 1.5f, 4.0f, -1.5f, 0.3f, 0.3f },
        { "knees, zero drive", 3, 0.0f, 1.5f, 4.0f, -1.5f, 0.3f, 0.3f },
        { "knees, first sample", 3, 1.0f, 1.5f, 4.0f, -1.5f, 0.2f, std::atan (0.2f) },
        { "linear up to the bias", 0, 1.0f, 1.5f, 4.0f, -1.5f, 1.2f, 1.2f },
        { "ceiling", 0, 1.0f, 1.5f, 4.0f, -1.5f, 5.0f, 4.0f },
        { "cubic, ceiling <= 1", 0, 1.0f, 0.5f, 1.0f, -1.5f, 0.8f, (float) cubic1 },
        { "floor", 0, 1.0f, 1.5f, 4.0f, -1.5f, -2.0f, -1.5f },
        { "below zero", 0, 1.0f, 1.5f, 4.0f, -1.5f, -0.75f, 1.5f * std::tanh (-0.5f) / std::tanh (1.0f) },
        { "below zero, zero drive", 0, 0.0f, 1.5f, 4.0f, -1.5f, -0.75f, -0.75f },
    };

    for (const auto& c : cases)
    {
        // One tube per row, so no setting or state carries over; the "knees, first sample" row
        // depends on that.
        Tube t;
        t.setParameter (TubeParam::shaperMode, (float) c.mode);
        t.setParameter (TubeParam::drive, c.drive);
        t.setParameter (TubeParam::bias, c.bias);
        t.setParameter (TubeParam::ceiling, c.ceiling);
        t.setParameter (TubeParam::floor, c.floor);
        // The curve is called directly, so the expected values keep the input's sign, unlike the
        // inverted output of processSample.
        EXPECT_NEAR (t.shape (c.u), c.expected, 1e-6f) << c.name;
    }
}

// The knee curve's own arctangent against the library's in double, over both knees, every branch of its
// range reduction (the breaks at tan (pi / 8) and tan (3 pi / 8)), far inputs and signed zeros.
TEST (Tube, KneeCurveFollowsTheArctangent)
{
    const KneeShaper knee;
    const double ta = std::atan (0.5), tb = std::atan (0.025);
    // The three pieces meet at the knees: at 0.5 the outer arctangent is zero and leaves ta, and
    // at -0.025 it leaves -tb, both equal to the plain arctangent there.
    const auto exact = [&] (double z)
    {
        if (z >= 0.5)
            return ta + (1.0 - ta * ta) * std::atan (z - 0.5);
        if (z <= -0.025)
            return (1.0 - tb * tb) * std::atan (z + 0.025) - tb;
        return std::atan (z);
    };

    double worst = 0.0;
    for (int i = -40000; i <= 40000; ++i)
    {
        const float z = 0.0005f * (float) i;
        worst = std::max (worst, std::abs (knee.curve (z) - exact (z)));
    }
    // Beyond the sweep of -20 to 20, these hit the range-reduction breaks after the knee is taken
    // off: 2.9142135 - 0.5 = 2.4142135 and -0.4392135 + 0.025 = -0.4142135.
    for (const float z : { 1.0e6f, -1.0e6f, 0.4142135f, 2.9142135f, -0.4392135f, 1.0e-30f })
        worst = std::max (worst, std::abs (knee.curve (z) - exact (z)));
    EXPECT_LT (worst, 4.0e-7); // two float steps near pi / 2

    // The sign bit is read because -0 and +0 compare equal, so the error measure above cannot tell
    // them apart.
    EXPECT_TRUE (std::signbit (knee.curve (-0.0f)));
    EXPECT_FALSE (std::signbit (knee.curve (0.0f)));
    EXPECT_TRUE (std::isnan (knee.curve (std::nanf (""))));
}

TEST (Tube, DryPathOnePoleOnlyAbove22Hz)
{
    struct Case { float cutoff; bool filtered; };
    // The limit itself counts as off: 22 must leave the dry signal bit-exact, just as 10 does.
    for (const auto& c : { Case { 22.0f, false }, Case { 10.0f, false }, Case { 100.0f, true } })
    {
        Tube t;
        t.setParameter (TubeParam::inputGainA, 0.0f); // no shaped path: y = S(offset) - S(offset) = 0
        t.setParameter (TubeParam::dryGain, 1.0f);
        t.setParameter (TubeParam::dryHighPassCutoff, c.cutoff);

        float maxDiff = 0.0f;
        for (int i = 0; i < 64; ++i)
        {
            const float x = std::sin (0.1f * (float) i);
            maxDiff = std::max (maxDiff, std::abs (t.processSample (x) - x));
        }
        if (c.filtered)
            EXPECT_GT (maxDiff, 1e-3f) << c.cutoff;
        else
            EXPECT_EQ (maxDiff, 0.0f) << c.cutoff;
    }
}

TEST (Tube, IndexNineClearsTheOutputDcBlocker)
{
    Tube fresh, used;
    const float first = fresh.processSample (0.2f);

    for (int i = 0; i < 200; ++i)
        used.processSample (0.2f);
    // Guards the check below: the constant input must first have moved the output away from its
    // starting value, or clearing the blocker would prove nothing.
    EXPECT_GT (std::abs (used.processSample (0.2f) - first), 0.01f);

    used.setParameter (TubeParam::outputDcTimeFactor, 3.0f);
    // The blocker passes its first sample unchanged after a clear, so the new factor of 3 does not
    // show in this value.
    EXPECT_FLOAT_EQ (used.processSample (0.2f), first);
}

TEST (Tube, CascadeRunsEveryStageAtTheOversampledRate)
{
    TubeCascade cascade (8);
    EXPECT_EQ (cascade.stages.size(), 8);
    // Chosen before prepare, the factor is in use at once, without a fade: index 2 means 4x, so
    // 48000 becomes 192000.
    cascade.setFactorIndex (2);
    cascade.prepare ({ 48000.0, 256, 2 });

    for (auto* stage : cascade.stages)
        for (auto* tube : stage->processors)
            EXPECT_EQ (tube->getSampleRate(), 192000.0f);

    for (auto* stage : cascade.stages)
        for (auto* tube : stage->processors)
            tube->setParameter (TubeParam::drive, 2.0f);

    std::vector<float> l (256), r (256);
    float* ch[] = { l.data(), r.data() };
    for (int block = 0; block < 20; ++block)
    {
        // The phase runs on across blocks, so the stages see one unbroken sine; both channels get
        // the same signal and must end up identical.
        for (int i = 0; i < 256; ++i)
            l[(size_t) i] = r[(size_t) i] = 0.3f * std::sin (0.05f * (float) (i + 256 * block));
        juce::dsp::AudioBlock<float> b (ch, 2, 256);
        EXPECT_NO_ALLOCATION (cascade.process (juce::dsp::ProcessContextReplacing<float> (b)));
    }

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_TRUE (std::isfinite (l[(size_t) i]));
        ASSERT_EQ (l[(size_t) i], r[(size_t) i]);
    }
    // Finite and equal channels would also fit silence, so one sample must be clearly non-zero.
    EXPECT_GT (std::abs (l[100]), 1e-3f);
}

// With no stage the cascade only resamples and fades: at 1x a steady block passes unchanged, and a factor
// change still fades out, switches and fades back in.
TEST (Tube, CascadeOfZeroStagesOnlyResamplesAndFades)
{
    TubeCascade empty (0);
    EXPECT_EQ (empty.getStageCount(), 0);
    EXPECT_TRUE (empty.stages.isEmpty());
    empty.prepare ({ 48000.0, 64, 2 });

    std::vector<float> l (64), r (64);
    float* ch[] = { l.data(), r.data() };
    auto run = [&]
    {
        for (int i = 0; i < 64; ++i)
            l[(size_t) i] = r[(size_t) i] = 0.25f * std::sin (0.1f * (float) i);
        juce::dsp::AudioBlock<float> b (ch, 2, 64);
        EXPECT_NO_ALLOCATION (empty.process (juce::dsp::ProcessContextReplacing<float> (b)));
    };

    run();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (l[(size_t) i], 0.25f * std::sin (0.1f * (float) i)) << i;

    empty.setFactorIndex (1);
    // Set after prepare, the new factor comes in through the fade, which needs blocks to advance:
    // 80 x 64 samples are about 107 ms at 48 kHz.
    for (int block = 0; block < 80; ++block)
        run();
    EXPECT_EQ (empty.getIndexInUse(), 1);
    EXPECT_FALSE (empty.getFade().isRamping());
    EXPECT_EQ (empty.getFade().getCurrent(), 1.0f);
    for (float v : l)
        ASSERT_TRUE (std::isfinite (v));
}

// Outside a factor change the cascade's output does not depend on how the host splits its blocks.
TEST (Tube, CascadeOutputIsIndependentOfTheBlockSplit)
{
    TubeCascade whole (3), split (3);
    for (auto* c : { &whole, &split })
    {
        c->prepare ({ 44100.0, 512, 2 });
        c->setFactorIndex (1);
    }

    std::vector<float> a (1024), b (1024);
    auto fill = [] (std::vector<float>& v, int offset)
    {
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 0.5f * std::sin (0.013f * (float) (i + (size_t) offset));
    };
    auto run = [] (TubeCascade& c, float* data, size_t start, size_t n)
    {
        // One vector holds both channels, left in the first 512 samples and right in the last 512,
        // so a partial block moves both pointers by the same start.
        float* ch[] = { data + start, data + 512 + start };
        juce::dsp::AudioBlock<float> block (ch, 2, n);
        c.process (juce::dsp::ProcessContextReplacing<float> (block));
    };

    // Through the switch to 2x with identical 512-sample blocks.
    for (int k = 0; k < 12; ++k)
    {
        fill (a, 512 * k);
        fill (b, 512 * k);
        run (whole, a.data(), 0, 512);
        run (split, b.data(), 0, 512);
    }

    fill (a, 0);
    fill (b, 0);
    run (whole, a.data(), 0, 512);
    size_t start = 0;
    // The pieces add up to 512 and include a single sample and odd lengths, so they do not line up
    // with any regular inner block size.
    for (size_t n : { 1, 7, 100, 404 })
    {
        run (split, b.data(), start, n);
        start += n;
    }

    for (size_t i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ (a[i], b[i]) << i;
}
