#pragma once

// A block's block path (chunked passes, stereo pairs in one loop) against its plain sample step: the same
// arithmetic in the same order per sample, so the outputs are identical to the bit. 150 samples in calls of
// 70, 1, 64 and 15 (chunks of 64 split inside and across calls).

#include "dsp/SingleSampleProcess.h"
#include "dsp/PairRuns.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vandrel::test
{
inline constexpr int blockPathLength = 150;

// Calls process (left, right, n) along the two runs of blockPathLength in calls of 70, 1, 64 and 15 samples.
inline void inBlocks (std::vector<float>& l, std::vector<float>& r, const std::function<void (float*, float*, int)>& process)
{
    int start = 0;
    for (int n : { 70, 1, 64, 15 }) // 70 crosses a chunk inside one call
    {
        process (l.data() + start, r.data() + start, n);
        start += n;
    }
    ASSERT_EQ (start, blockPathLength);
}

// Runs one StereoProcessor through its block path and a twin through processSample, sample by sample, and
// expects equal outputs. `setUp (pair, side)` sets the pair's parameters; side 1 is the right block.
// relativeTolerance > 0: a block path whose sums run in another order; each side's largest difference
// may then reach that fraction of its largest plain output.
template <typename T>
inline void expectBlockPathMatchesSampleStep (const std::function<void (T&, int)>& setUp, float level, double rate = 96000.0,
                                              double relativeTolerance = 0.0)
{
    ModellingDSP::BrastokDSP::StereoProcessor<T> fast, plain;
    for (auto* pair : { &fast, &plain })
        for (int side = 0; side < 2; ++side)
        {
            (*pair)[side].prepare ((float) rate);
            setUp ((*pair)[side], side);
        }

    const auto left = vandrel::test::uniformNoise (blockPathLength, 7u, level);
    const auto right = vandrel::test::uniformNoise (blockPathLength, 8u, level);
    auto l = left, r = right;

    inBlocks (l, r, [&] (float* left, float* right, int n) { fast.processChannels (left, right, (size_t) n); });

    double peak[2] = {}, error[2] = {};
    for (int i = 0; i < blockPathLength; ++i)
    {
        const float pl = plain[0].processSample (left[(size_t) i]);
        const float pr = plain[1].processSample (right[(size_t) i]);
        if (relativeTolerance > 0.0)
        {
            ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i])) << "sample " << i;
            peak[0] = std::max (peak[0], (double) std::abs (pl));
            peak[1] = std::max (peak[1], (double) std::abs (pr));
            error[0] = std::max (error[0], std::abs ((double) l[(size_t) i] - pl));
            error[1] = std::max (error[1], std::abs ((double) r[(size_t) i] - pr));
            continue;
        }
        ASSERT_EQ (l[(size_t) i], pl) << "left sample " << i;
        ASSERT_EQ (r[(size_t) i], pr) << "right sample " << i;
    }
    for (int side = 0; side < 2 && relativeTolerance > 0.0; ++side)
    {
        EXPECT_GT (peak[side], 0.0) << "side " << side;
        EXPECT_LE (error[side], relativeTolerance * peak[side]) << "side " << side << ": largest difference " << error[side]
                                                                << " against a peak of " << peak[side];
    }
}

// A pair fed the same samples on both sides runs one block and copies (runInStep): it must play what the two
// blocks play apart, to the bit, through the same samples, then different ones (the copied state carries
// on), then the same again with the right block set apart by setApart (the sides stay apart).
template <typename T>
void expectInStepPlaysAsApart (T& pairRight, T& apartRight, const std::function<void (T&)>& setApart,
                               const std::function<void (float*, float*, int)>& playPair,
                               const std::function<void (float*, float*, int)>& playApart)
{
    const auto shared = uniformNoise (blockPathLength, 3u, 2.0f);
    const auto other = uniformNoise (blockPathLength, 4u, 2.0f);
    const std::vector<float>* phases[][2] = { { &shared, &shared }, { &shared, &other }, { &shared, &shared } };
    for (int phase = 0; phase < 3; ++phase)
    {
        SCOPED_TRACE (phase);
        if (phase == 2)
            for (T* right : { &pairRight, &apartRight })
                setApart (*right);

        auto l = *phases[phase][0], r = *phases[phase][1];
        auto el = l, er = r;
        inBlocks (l, r, playPair);
        inBlocks (el, er, playApart);
        for (int i = 0; i < blockPathLength; ++i)
        {
            ASSERT_EQ (l[(size_t) i], el[(size_t) i]) << "left sample " << i;
            ASSERT_EQ (r[(size_t) i], er[(size_t) i]) << "right sample " << i;
        }
        EXPECT_EQ (l == r, phase == 0);
    }
}
} // namespace vandrel::test
