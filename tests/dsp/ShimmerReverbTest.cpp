/*
 * Drives PitchShifter on its own and then ShimmerReverb, which holds a shifter and a tank, and
 * checks sizes, glide, pitch, dry path, tail and allocations. The engines are prepared first and
 * given their settings afterwards, then fed sample by sample. The last test feeds equal input to
 * two pairs of engines, one through processPair and one through processSample, so both pairs must
 * share every setting and every earlier sample.
 */
#include "dsp/PitchShifter.h"
#include "dsp/ShimmerReverb.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <utility>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// Averages the period over the upward zero crossings in [from, to): n crossings span n - 1
// periods. Crossings at 100, 200 and 300 at 44100 Hz give 44100 * 2 / 200 = 441 Hz. Fewer than two
// crossings return 0, and to must not exceed x.size().
double zeroCrossingFrequency (const std::vector<float>& x, size_t from, size_t to, double rate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = from; i + 1 < to; ++i)
        if (x[i] < 0.0f && x[i + 1] >= 0.0f)
        {
            // Places the crossing between the samples on a straight line: -0.25 followed by 0.75
            // crosses at i + 0.25. The divisor is above zero because x[i] is negative and x[i + 1]
            // is not.
            const double t = (double) i + (double) -x[i] / (double) (x[i + 1] - x[i]);
            // A crossing time is at least 0, so -1 can mark that none was found yet.
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    return count > 1 ? rate * (count - 1) / (last - first) : 0.0;
}
} // namespace

TEST (PitchShifter, SizesAt44100)
{
    auto shimmer = std::make_unique<ShimmerReverb>();
    EXPECT_EQ (shimmer->shifter.bufferLength, 7938);
    EXPECT_EQ (shimmer->shifter.getCircularBufferFloats(), 2 * 7938);
    EXPECT_EQ (shimmer->shifter.grain, 2116.0f);
    EXPECT_EQ (shimmer->shifter.getFftSize(), 4096);
    EXPECT_EQ (shimmer->shifter.getSegmentLength(), 9216);
    EXPECT_EQ (shimmer->shifter.positionA, 7938.0f / 2.0f);
    EXPECT_EQ (shimmer->shifter.positionB, -1.0f);

    // The sizes follow the rate: 8640 is 0.18 s at 48 kHz, as 7938 is at 44.1 kHz, and the ramp of
    // 9600 steps is 0.2 s.
    shimmer->prepare (48000.0f);
    EXPECT_EQ (shimmer->shifter.bufferLength, 2 * 4320);
    EXPECT_EQ (shimmer->shifter.grain, 2.0f * 1152.0f);
    EXPECT_EQ (shimmer->tank.sizeRamp.getStepsPerRamp(), 9600);
}

TEST (PitchShifter, RatioZeroNeverSplices)
{
    PitchShifter shifter (7938, 2116);
    shifter.ratio = 0.0f;
    shifter.process (0.1f, 0.1f);
    // Read after one call, so a move made by the first sample does not count; from here the
    // position must hold exactly.
    const float position = shifter.positionA;
    for (int i = 0; i < 44100; ++i)
    {
        shifter.process (std::sin (0.01f * (float) i), 0.0f);
        ASSERT_EQ (shifter.positionA, position);
    }
    EXPECT_EQ (shifter.spliceCount, 0);
    EXPECT_EQ (shifter.crossfading, 0.0f);
}

TEST (PitchShifter, RatioGlidesWithAOnePole)
{
    PitchShifter shifter (7938, 2116);
    shifter.ratio = shifter.previousRatio = 2.0f;
    for (int i = 0; i < 1000; ++i)
    {
        shifter.process (0.0f, 0.0f);
        shifter.glideRatio (-1.0f);
    }
    // The glide from 2 to -1 spans 3. Each call closes a thousandth of what is left, so 1000 calls
    // leave 0.999^1000, about 0.368, and the ratio ends near 0.1.
    const float covered = (2.0f - shifter.ratio) / 3.0f;
    EXPECT_NEAR (covered, 1.0f - std::pow (0.999f, 1000.0f), 1e-3f); // 63.2 %
    EXPECT_NEAR (covered, 0.632f, 0.01f);
}

TEST (PitchShifter, OctaveUpDoublesTheFrequencyWithoutAllocating)
{
    PitchShifter shifter (7938, 2116);
    // Setting both makes the current and the previous ratio agree from the first sample.
    shifter.ratio = shifter.previousRatio = 2.0f;
    std::vector<float> out (44100);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const float x = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * (double) i / 44100.0);
        // Both sides get the same input, so the two outputs must match exactly below.
        EXPECT_NO_ALLOCATION (shifter.process (x, x));
        out[i] = shifter.outputLeft;
        ASSERT_EQ (shifter.outputLeft, shifter.outputRight);
    }
    EXPECT_GT (shifter.spliceCount, 5);
    // Skips the first 0.1 s, so the start does not disturb the count; the tolerance of 4.4 Hz is 1
    // % of 440.
    const double f = zeroCrossingFrequency (out, 4410, out.size(), 44100.0);
    EXPECT_NEAR (f, 440.0, 4.4);
}

TEST (ShimmerReverb, MixZeroReturnsTheDryInputInBothModes)
{
    for (bool mode : { false, true })
    {
        auto shimmer = std::make_unique<ShimmerReverb>();
        shimmer->prepare (48000.0f);
        shimmer->mix = 0.0f;
        shimmer->mode = mode;
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int i = 0; i < 20000; ++i)
        {
            const float x = dist (rng);
            // Exact equality, with the first argument alternating between 0 and 1; a dry path that
            // only came close would fail.
            ASSERT_EQ (shimmer->processSample (i & 1, x), x) << "mode " << mode << " at " << i;
        }
    }
}

TEST (ShimmerReverb, ShimmerTailIsBoundedAndDoesNotAllocate)
{
    for (bool mode : { false, true })
    {
        auto shimmer = std::make_unique<ShimmerReverb>();
        shimmer->prepare (44100.0f);
        shimmer->mix = 1.0f;
        shimmer->amount = 1.0f;
        shimmer->mode = mode;
        float peak = 0.0f, energy = 0.0f;
        for (int i = 0; i < 44100 * 2; ++i)
        {
            // A burst of 0.1 s, then 1.9 s of silence in which only the tail sounds.
            const float x = i < 4410 ? 0.5f * std::sin (0.05f * (float) i) : 0.0f;
            float y = 0.0f;
            // One call per mode is checked for allocation, while the burst is still playing.
            if (i == 100)
                EXPECT_NO_ALLOCATION (y = shimmer->processSample (0, x));
            else
                y = shimmer->processSample (0, x);
            // Must come before the peak: std::max (peak, NaN) keeps peak, so a NaN would pass the
            // bound unseen.
            ASSERT_TRUE (std::isfinite (y));
            peak = std::max (peak, std::abs (y));
            energy += y * y;
        }
        EXPECT_LT (peak, 4.0f) << mode;
        EXPECT_GT (energy, 0.01f) << mode;
    }
}

// The pair runs (tanks as vector lanes while in step, pitch-first shifters ahead over chunks) against one sample
// call at a time, bit for bit: in both modes, with the engines' tanks in step and out of step (one engine has
// played alone first, as mono blocks leave it), in uneven blocks, through a size ramp that starts mid-run.
TEST (ShimmerReverb, PairRunsAsTheSampleCalls)
{
    const std::pair<bool, bool> cases[] = { { false, true }, { false, false }, { true, true }, { true, false } }; // mode, in step
    for (const auto& [mode, inStep] : cases)
    {
        // Engines 0 and 1 are the left and right of processPair; 2 and 3 play the same sides
        // through processSample as the reference.
        std::array<std::unique_ptr<ShimmerReverb>, 4> e;
        for (auto& engine : e)
        {
            engine = std::make_unique<ShimmerReverb>();
            engine->prepare (48000.0f);
            engine->mode = mode;
            engine->amount = 0.7f;
            engine->mix = 0.6f;
        }
        std::mt19937 rng (9);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        if (! inStep)
            for (int i = 0; i < 100; ++i)
            {
                const float x = dist (rng);
                // Engines 0 and 2 hear the same 100 samples, so each left engine still matches its
                // reference while it runs ahead of its right partner.
                e[0]->processSample (0, x);
                e[2]->processSample (0, x);
            }
        int at = 0, blocks = 0;
        for (const int n : { 1, 64, 100, 37, 512, 3, 700, 64, 64, 1000, 2000, 16 })
        {
            // The seventh block is the one of 700, so the ramp starts at sample 717. All four
            // engines get the new values, or the reference would part from the pair.
            if (++blocks == 7) // a new decay: the tanks' size ramps from here
                for (auto& engine : e)
                {
                    engine->tank.decay = 0.3f;
                    engine->tank.setSmoothedParameter (0.5f);
                }
            std::vector<float> left (n), right (n);
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = dist (rng);
                right[(size_t) i] = dist (rng);
            }
            std::vector<float> expectLeft (left), expectRight (right);
            // The reference runs first because processPair overwrites left and right with its
            // output.
            for (int i = 0; i < n; ++i)
            {
                expectLeft[(size_t) i] = e[2]->processSample (0, left[(size_t) i]);
                expectRight[(size_t) i] = e[3]->processSample (1, right[(size_t) i]);
            }
            EXPECT_NO_ALLOCATION (ShimmerReverb::processPair (*e[0], left.data(), *e[1], right.data(), n));
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (left[(size_t) i], expectLeft[(size_t) i]) << "mode " << mode << ", in step " << inStep << " at " << at + i;
                ASSERT_EQ (right[(size_t) i], expectRight[(size_t) i]) << "mode " << mode << ", in step " << inStep << " at " << at + i;
            }
            at += n;
        }
        // Without a splice the run would not have compared the shifters' splicing at all.
        EXPECT_GT (e[0]->shifter.spliceCount, 0) << mode;
    }
}
