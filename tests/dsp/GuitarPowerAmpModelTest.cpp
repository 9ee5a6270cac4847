#include "dsp/heads/GuitarPowerAmpModel.h"

#include "tests/support/AllocGuard.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ModellingDSP::BrastokDSP;
using vandrel::test::processEachSample;
using vandrel::test::uniformNoise;

namespace
{
} // namespace

TEST (GuitarPowerAmpModel, MasterLaw)
{
    struct Case { float knee, rangeDb, ceiling, master, gain, compensation, overKnee; };
    const Case cases[] = {
        { 0.5f, 71.4997f, 0.726509f, 0.5f, 1.0f, 1.0f, 0.0f },              // at the knee
        { 0.5f, 71.4997f, 0.726509f, 0.0f, 0.0f, 1.0f, 0.0f },              // silent at 0
        { 0.5f, 12.0f, 1.0f, 0.375f, std::pow (10.0f, -3.0f / 20.0f), 1.0f, 0.0f }, // -12 dB x (0.75 - 1)
        { 0.5f, 12.0f, 1.0f, 0.125f, std::pow (10.0f, -9.0f / 20.0f) * 0.5f, 1.0f, 0.0f }, // below t/2: x m / (t/2)
        { 0.5f, 12.0f, 1.0f, 1.0f, std::pow (10.0f, 12.0f / 20.0f), std::pow (10.0f, -6.0f / 20.0f), 1.0f },
        { 0.5f, 20.0f, 0.75f, 1.0f, 10.0f, std::pow (10.0f, -5.0f / 20.0f), 1.0f }, // compensation stops at 0.75
        { 0.95f, 20.0f, 1.0f, 0.9f, 1.0f, 1.0f, 0.0f },                     // knee clamped to 0.9
    };

    for (const auto& c : cases)
    {
        GuitarPowerAmpModel model;
        model.masterKnee = c.knee;
        model.masterRangeDb = c.rangeDb;
        model.setParameter (GuitarPowerAmpParam::compensationCeiling, c.ceiling);
        model.setParameter (GuitarPowerAmpParam::master, c.master);
        EXPECT_NEAR (model.masterGain, c.gain, 1e-5f * std::max (1.0f, c.gain)) << "master " << c.master;
        EXPECT_NEAR (model.masterCompensation, c.compensation, 1e-5f) << "master " << c.master;
        EXPECT_NEAR (model.masterOverKnee, c.overKnee, 1e-6f) << "master " << c.master;
        EXPECT_EQ (model.presenceDamping, model.masterOverKnee);
        EXPECT_EQ (model.masterPosition, c.master);
    }
}

TEST (GuitarPowerAmpModel, PresenceAndDepthKnobs)
{
    struct Case { int index; float value, gain; };
    const Case cases[] = { { 11, 0.5f, 1.0f }, { 12, 0.5f, 1.0f }, { 11, 0.25f, 0.5f }, { 12, 0.0f, 0.0f },
                           { 11, 1.0f, std::pow (10.0f, 27.1445f / 20.0f) }, { 12, 0.75f, std::pow (10.0f, 3.0f / 20.0f) } };

    for (const auto& c : cases)
    {
        GuitarPowerAmpModel model;
        model.setParameter (GuitarPowerAmpParam::depthRangeDb, 27.1445f);
        model.setNumberedParameter (c.index, c.value);
        EXPECT_NEAR (c.index == 11 ? model.depthGain : model.presenceGain, c.gain, 1e-4f * c.gain + 1e-7f)
            << c.index << " at " << c.value;
    }
}

// Index 3 only redesigns the boost filters from their stored frequencies; index 14 and above do nothing.
TEST (GuitarPowerAmpModel, IndexThreeIgnoresItsValueAndIndexFourteenChangesNothing)
{
    GuitarPowerAmpModel model;
    model.boostSplitFrequency = 80.0f;
    model.setParameter (GuitarPowerAmpParam::redesignBoostFilters, 5000.0f);
    EXPECT_EQ (model.boostSplitFilter.cutoff, 80.0f);
    EXPECT_EQ (model.boostSmoothFilter.cutoff, 20000.0f);

    GuitarPowerAmpModel plain, touched;
    for (auto* m : { &plain, &touched })
    {
        m->mode = 5;
        m->prepare (48000.0f);
    }
    touched.setNumberedParameter (14, 3.0f);
    touched.setNumberedParameter (99, 3.0f);

    const auto input = uniformNoise (4000, 11, 2.0f);
    EXPECT_EQ (processEachSample (plain, input), processEachSample (touched, input));
}

// With a drive of 0 the classic pair is tanh (2 v) plus its linear term on either half.
TEST (GuitarPowerAmpModel, ClassicPairShape)
{
    GuitarPowerAmpModel model;
    model.negativeSlope = 0.846385f;
    model.positiveLinear = 1.3f;

    for (float v : { -3.0f, -0.4f, -1e-3f, 0.0f, 1e-3f, 0.4f, 3.0f })
    {
        const float want = v > 0.0f ? std::tanh (2.0f * v) + 1.3f * 0.846385f * v
                                    : 0.846385f * v + std::tanh (2.0f * v);
        EXPECT_NEAR (model.classicShape (v), want, 1e-6f) << v;
    }
}

// A mode outside 0..8 leaves the stages out, so the master path shows directly: below unity the master scales
// the whole signal, from unity on the boost split adds the bands on top of it (a step in level, kept as is).
TEST (GuitarPowerAmpModel, BoostSplitTakesOverFromUnityMaster)
{
    const auto settledDcOutput = [] (float master)
    {
        GuitarPowerAmpModel model;
        model.mode = -1;
        model.boostSplit = true;
        model.boostHighMix = 0.646001f;
        model.masterRangeDb = 100.0f;
        model.noCompensation = true;
        model.prepare (44100.0f);
        model.applyMaster (master);
        float y = 0.0f;
        for (int i = 0; i < 44100; ++i)
            y = model.processSample (1.0f);
        return std::pair { model.masterGain, y };
    };

    const auto [gainBelow, below] = settledDcOutput (0.4999f);
    EXPECT_LT (gainBelow, 1.0f);
    EXPECT_NEAR (below, 0.5f * gainBelow, 1e-5f);

    const auto [gainAt, at] = settledDcOutput (0.5f);
    EXPECT_EQ (gainAt, 1.0f);
    // DC sits in the low band: x + g (1 - w) x, halved.
    EXPECT_NEAR (at, 0.5f * (1.0f + (1.0f - 0.646001f)), 1e-4f);
}

// The tanh pair's normalisation tanh (k z) / tanh (k) takes its linear limit at a drive of 0.
TEST (GuitarPowerAmpModel, TanhPairAtZeroDriveIsTheLinearLimit)
{
    TanhPushPull zero, small;
    zero.drive = 0.0f;
    small.drive = 1e-3f;
    zero.prepare (44100.0f);
    small.prepare (44100.0f);

    for (float x : uniformNoise (2000, 5, 3.0f))
    {
        const float a = zero.process (x);
        ASSERT_TRUE (std::isfinite (a));
        ASSERT_NEAR (a, small.process (x), 1e-3f);
    }
}

TEST (GuitarPowerAmpModel, EveryModeIsFiniteAndAllocationFree)
{
    const auto input = uniformNoise (8000, 9, 20.0f);

    for (int mode = 0; mode <= 8; ++mode)
    {
        GuitarPowerAmpModel model;
        model.mode = mode;
        model.presenceDepth = true;
        model.boostSplit = model.boostSmooth = true;
        model.boostHighMix = 0.6f;
        model.masterRangeDb = 100.0f;
        model.prepare (96000.0f);
        model.applyMaster (0.7f);

        float peak = 0.0f;
        EXPECT_NO_ALLOCATION ({
            for (float x : input)
                peak = std::max (peak, std::abs (model.processSample (x)));
            model.setParameter (GuitarPowerAmpParam::master, 0.3f);
            model.setParameter (GuitarPowerAmpParam::presenceFrequency, 8000.0f);
            model.prepare (44100.0f);
        });
        EXPECT_TRUE (std::isfinite (peak)) << mode;
        EXPECT_GT (peak, 0.0f) << mode;
    }
}
