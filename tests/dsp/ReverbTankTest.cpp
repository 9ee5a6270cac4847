/*
 * Checks the reverb tank through processSample, which takes the left input, reads the right one
 * through a pointer and writes the right output back there, or runs mono on null. A tank gets its
 * rate and any early or predelay sizes first, then updateBlocks and setSize, before audio runs.
 * The tests read line lengths, taps and gains straight from its fields, or compare whole outputs
 * with a formula or a second tank. Noise comes from a fixed seed, so two tanks can be fed the same
 * signal and runs repeat.
 */
#include "dsp/ReverbTank.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using ModellingDSP::BrastokDSP::ReverbTank;

namespace
{
// Prepared the way the owners do it: rate, updateBlocks, parameters, setSize.
std::unique_ptr<ReverbTank> makeTank (float rate, float size = 50.0f)
{
    auto tank = std::make_unique<ReverbTank>();
    tank->sampleRate = rate;
    tank->updateBlocks();
    tank->decay = 0.45f;
    tank->setHighPassCutoff (22.0f);
    tank->setLowPassCutoff (22000.0f);
    tank->setSize (size);
    return tank;
}

std::vector<float> noise (int n, unsigned seed = 7)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    for (auto& s : v)
        s = dist (rng);
    return v;
}
} // namespace

TEST (ReverbTank, LengthsAndTapOffsetsStayInsideTheBuffers)
{
    // The line works on storage it is handed, so the vector has to outlive it.
    ReverbTank::Line line;
    std::vector<float> storage (4, 0.0f);
    line.buffer = storage.data();
    // A length below one sample returns the value written one sample earlier.
    line.length = ReverbTank::lengthOf (0.4f);
    EXPECT_EQ (line.length, 0);
    EXPECT_EQ (line.delay (1.0f), 0.0f);
    EXPECT_EQ (line.delay (2.0f), 1.0f);

    EXPECT_EQ (ReverbTank::lengthOf (NAN), 0);
    EXPECT_EQ (ReverbTank::lengthOf (1e9f), ReverbTank::maxLength);

    // A 3 s predelay at 48 kHz, and early lines 30 times their size: lengths at 96,000, taps below them.
    auto tank = std::make_unique<ReverbTank>();
    tank->sampleRate = 48000.0f;
    // 3 x 48000 = 144,000 samples before the limit, so the length checked below comes from the
    // clamp.
    tank->predelay = 3.0f;
    tank->earlySize = 30.0f;
    tank->earlyLevel = 1.0f;
    tank->updateBlocks();
    tank->setSize (100.0f);
    EXPECT_EQ (tank->predelayLine.length, 96000);
    EXPECT_EQ (tank->early1.length, 96000);

    // The highest index a tap may hold is length - 1; a line of length 0 keeps its taps at 0.
    for (const auto* line : { &tank->early1, &tank->early2, &tank->leftDelay1, &tank->leftAllpass2, &tank->leftDelay2,
                              &tank->rightDelay1, &tank->rightAllpass2, &tank->rightDelay2 })
        for (int t : line->taps)
            EXPECT_LE (t, std::max (line->length - 1, 0));
    EXPECT_EQ (tank->early1.taps[4], 95999); // 0.0692 x 30 x 48000 = 99,648 before the limit

    const auto in = noise (20000);
    for (float x : in)
    {
        float r = -x;
        const float l = tank->processSample (x, &r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
    }
}

TEST (ReverbTank, DecayDiffusionTwoFollowsTheDecayWithinItsLimits)
{
    struct Case { float decay, expected; };
    auto tank = makeTank (44100.0f);
    // The cases follow decay + 0.15 held between 0.25 and 0.5: 0.0 gives 0.15, raised to 0.25; 0.2
    // gives 0.35; 0.5 and 0.9 land above and come down to 0.5.
    for (const auto& c : { Case { 0.5f, 0.5f }, Case { 0.0f, 0.25f }, Case { 0.2f, 0.35f }, Case { 0.9f, 0.5f } })
    {
        tank->decay = c.decay;
        // One sample has to run after decay is assigned, before the derived gains are read.
        tank->processSample (0.1f, nullptr);
        EXPECT_FLOAT_EQ (tank->decayDiffusion2, c.expected) << "decay " << c.decay;
        EXPECT_FLOAT_EQ (tank->leftAllpass2.gain, c.expected) << "decay " << c.decay;
        EXPECT_FLOAT_EQ (tank->rightAllpass2.gain, c.expected) << "decay " << c.decay;
    }
}

TEST (ReverbTank, MixZeroGivesTheScaledDryInput)
{
    auto tank = makeTank (48000.0f);
    tank->mix = 0.0f;
    tank->outputGain = 0.7f;
    const auto in = noise (4000);
    for (size_t i = 0; i < in.size(); ++i)
    {
        // The right input is half the left, so that swapped or mixed channels would show.
        float r = 0.5f * in[i];
        const float l = tank->processSample (in[i], &r);
        ASSERT_FLOAT_EQ (l, 0.7f * in[i]) << i;
        ASSERT_FLOAT_EQ (r, 0.7f * 0.5f * in[i]) << i;
    }
}

TEST (ReverbTank, MonoUseReturnsTheLeftOutputOfTheStereoTankWithTheCrossMix)
{
    for (float separation : { 1.0f, 0.5f })
    {
        auto mono = makeTank (44100.0f);
        auto stereo = makeTank (44100.0f);
        mono->separation = stereo->separation = separation;
        // Mono at separation 0.5 has to equal l + 0.5 r, and at 1.0 just l. Both inputs of the
        // stereo tank carry the mono signal; the tolerance allows for sums rounded in another
        // order.
        stereo->separation = 1.0f; // plain outputs, mixed below

        const auto in = noise (6000);
        for (size_t i = 0; i < in.size(); ++i)
        {
            float r = in[i];
            const float l = stereo->processSample (in[i], &r);
            const float m = mono->processSample (in[i], nullptr);
            ASSERT_NEAR (m, l + (1.0f - separation) * r, 1e-5f) << "separation " << separation << " at " << i;
        }
    }
}

TEST (ReverbTank, EarlyLinesAndCrossTermAreSilentAtTheirConstructionValues)
{
    auto a = makeTank (44100.0f);
    auto b = std::make_unique<ReverbTank>();
    b->sampleRate = 44100.0f;
    // Has to be set before updateBlocks, so makeTank cannot be used; the settings below repeat its
    // values, since the outputs are compared for exact equality.
    b->earlySize = 0.3f; // different early lines, not heard at early level 0
    b->updateBlocks();
    b->decay = 0.45f;
    b->setHighPassCutoff (22.0f);
    b->setLowPassCutoff (22000.0f);
    b->setSize (50.0f);

    const auto in = noise (5000);
    float energy = 0.0f;
    for (float x : in)
    {
        float ra = x, rb = x;
        const float la = a->processSample (x, &ra);
        const float lb = b->processSample (x, &rb);
        ASSERT_EQ (la, lb);
        ASSERT_EQ (ra, rb);
        energy += la * la;
    }
    EXPECT_GT (energy, 1.0f); // the tank does sound
}

TEST (ReverbTank, SizeSettingAndBoundedTailWithoutAllocation)
{
    auto tank = makeTank (96000.0f, 100.0f);
    EXPECT_FLOAT_EQ (tank->sizeFactor, 0.98f * 0.95f + 0.05f);
    EXPECT_FLOAT_EQ (tank->sizeRamp.getTarget(), 0.98f);

    tank->decay = 0.5f;
    float peak = 0.0f;
    float r = 1.0f;
    // Only this impulse call is watched for allocations. Its own output stays out of peak, which
    // covers the 288,000 silent samples (3 s at 96 kHz) that follow.
    EXPECT_NO_ALLOCATION (tank->processSample (1.0f, &r));
    for (int i = 0; i < 96000 * 3; ++i)
    {
        r = 0.0f;
        const float l = tank->processSample (0.0f, &r);
        peak = std::max ({ peak, std::abs (l), std::abs (r) });
    }
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_LT (peak, 2.0f);
    // The lower bound makes sure that a tail was heard at all; silence would pass the upper one.
    EXPECT_GT (peak, 1e-4f);
}
