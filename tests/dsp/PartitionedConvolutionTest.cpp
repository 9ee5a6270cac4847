// The partitioned convolution and its FFT against plain sums: every partitioning, call sizes that straddle
// partitions, in place, two channels on their own time.

#include "dsp/PartitionedConvolution.h"
#include "dsp/simd/RealFft.h"
#include "dsp/simd/SimdPath.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
std::vector<float> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<float> y (x.size(), 0.0f);
    for (size_t t = 0; t < x.size(); ++t)
    {
        double sum = 0.0;
        for (size_t k = 0; k < h.size() && k <= t; ++k)
            sum += (double) h[k] * (double) x[t - k];
        y[t] = (float) sum;
    }
    return y;
}

float maxError (const std::vector<float>& a, const std::vector<float>& b)
{
    float e = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        e = std::max (e, std::abs (a[i] - b[i]));
    return e;
}
} // namespace

// The instruction-set paths this processor runs, plain first (the others are compared with it).
std::vector<vandrel::fft::SimdPath> supportedPaths()
{
    using vandrel::fft::SimdPath;
    std::vector<SimdPath> paths;
    for (auto path : { SimdPath::plain, SimdPath::sse2, SimdPath::avx2 })
        if (vandrel::simd::supportedPath (path) == path)
            paths.push_back (path);
    return paths;
}

// Every path at every size: spot bins against the discrete transform (sizes up to 4096), every bin against
// the plain path within float rounding, and the unscaled inverse back to the input.
TEST (RealFft, EveryPathMatchesTheDiscreteTransformAndInverts)
{
    using vandrel::fft::RealFft;
    for (int order = RealFft::minOrder; order <= RealFft::maxOrder; ++order)
    {
        const int n = 1 << order;
        const auto x = vandrel::test::uniformNoise (n, (unsigned) order, 1.0f);
        std::vector<float> plainRe, plainIm;

        for (const auto path : supportedPaths())
        {
            SCOPED_TRACE (testing::Message() << "order " << order << ", path " << (int) path);
            RealFft fft (order, path);
            ASSERT_EQ (fft.size(), n);
            ASSERT_EQ (fft.simdPath(), path);
            std::vector<float> re ((size_t) n / 2), im ((size_t) n / 2), back ((size_t) n);
            fft.forward (x.data(), re.data(), im.data());

            if (order <= 12)
                for (int k : { 0, 1, 3, n / 4 + 1, n / 2 - 1, n / 2 })
                {
                    std::complex<double> bin;
                    for (int t = 0; t < n; ++t)
                        bin += (double) x[(size_t) t] * std::polar (1.0, -2.0 * M_PI * k * t / n);
                    const std::complex<double> got = k == 0 ? std::complex<double> (re[0], 0.0)
                                                   : k == n / 2 ? std::complex<double> (im[0], 0.0)
                                                                : std::complex<double> (re[(size_t) k], im[(size_t) k]);
                    EXPECT_NEAR (got.real(), bin.real(), 1e-6 * n) << "bin " << k;
                    EXPECT_NEAR (got.imag(), bin.imag(), 1e-6 * n) << "bin " << k;
                }

            // Bins are about sqrt (n / 3) in size; float rounding grows with the passes.
            if (plainRe.empty())
            {
                plainRe = re;
                plainIm = im;
            }
            else
            {
                const float tolerance = 2e-7f * (float) order * std::sqrt ((float) n);
                EXPECT_LT (maxError (re, plainRe), tolerance);
                EXPECT_LT (maxError (im, plainIm), tolerance);
            }

            fft.inverse (re.data(), im.data(), back.data());
            for (auto& v : back)
                v /= (float) n;
            EXPECT_LT (maxError (back, x), 2e-6f);
        }
    }
}

// The spectral multiply-add on every path against a double-precision sum, bin 0's two real products
// included; bin counts below, at and past the vector widths, one partition and several side by side.
TEST (RealFft, MultiplyAccumulateOnEveryPathMatchesThePlainSum)
{
    const std::pair<int, int> cases[] = { { 1, 1 }, { 3, 2 }, { 8, 1 }, { 13, 3 }, { 16, 7 }, { 64, 5 } };
    for (const auto& [bins, partitions] : cases)
        for (const auto path : supportedPaths())
        {
            SCOPED_TRACE (testing::Message() << bins << " bins, " << partitions << " partitions, path " << (int) path);
            const int total = bins * partitions;
            const auto xRe = vandrel::test::uniformNoise (total, 1), xIm = vandrel::test::uniformNoise (total, 2);
            const auto hRe = vandrel::test::uniformNoise (total, 3), hIm = vandrel::test::uniformNoise (total, 4);
            auto accRe = vandrel::test::uniformNoise (bins, 5), accIm = vandrel::test::uniformNoise (bins, 6);
            std::vector<double> wantRe (accRe.begin(), accRe.end()), wantIm (accIm.begin(), accIm.end());
            for (size_t p = 0; p < (size_t) partitions; ++p)
            {
                const size_t o = p * (size_t) bins;
                wantRe[0] += (double) xRe[o] * hRe[o];
                wantIm[0] += (double) xIm[o] * hIm[o];
                for (size_t k = 1; k < (size_t) bins; ++k)
                {
                    wantRe[k] += (double) xRe[o + k] * hRe[o + k] - (double) xIm[o + k] * hIm[o + k];
                    wantIm[k] += (double) xRe[o + k] * hIm[o + k] + (double) xIm[o + k] * hRe[o + k];
                }
            }

            // The pair form with a second spectrum (y) gives each sum as the single form does.
            const auto yRe = vandrel::test::uniformNoise (total, 7), yIm = vandrel::test::uniformNoise (total, 8);
            auto pairRe = accRe, pairIm = accIm, pairYRe = accIm, pairYIm = accRe, singleYRe = accIm, singleYIm = accRe;
            vandrel::fft::multiplyAccumulatePair (xRe.data(), xIm.data(), yRe.data(), yIm.data(), hRe.data(), hIm.data(),
                                                  pairRe.data(), pairIm.data(), pairYRe.data(), pairYIm.data(), bins,
                                                  partitions, path);
            vandrel::fft::multiplyAccumulate (yRe.data(), yIm.data(), hRe.data(), hIm.data(), singleYRe.data(),
                                              singleYIm.data(), bins, partitions, path);

            vandrel::fft::multiplyAccumulate (xRe.data(), xIm.data(), hRe.data(), hIm.data(), accRe.data(), accIm.data(),
                                              bins, partitions, path);
            EXPECT_EQ (pairRe, accRe);
            EXPECT_EQ (pairIm, accIm);
            EXPECT_EQ (pairYRe, singleYRe);
            EXPECT_EQ (pairYIm, singleYIm);
            for (size_t k = 0; k < (size_t) bins; ++k)
            {
                EXPECT_NEAR (accRe[k], wantRe[k], 1e-6 * partitions) << "bin " << k;
                EXPECT_NEAR (accIm[k], wantIm[k], 1e-6 * partitions) << "bin " << k;
            }
        }
}

TEST (PartitionedConvolution, MatchesTheDirectSumForEveryPartitioning)
{
    struct Case
    {
        int responseLength, maxBlock;
        vandrel::PartitionedConvolution::Partitioning later;
        int stages; // that run, the head included
    };
    const Case cases[] = {
        { 1, 64, {}, 1 },                   // one tap
        { 100, 16, {}, 1 },                 // shorter than a partition pair
        { 1000, 64, {}, 1 },                // uniform, many partitions
        { 3000, 16, { 256 }, 2 },           // head and tail
        { 3000, 7, { 128 }, 2 },            // odd calls, a head raised to the smallest partition
        { 200, 16, { 256 }, 1 },            // no longer than the head: uniform
        { 2048, 512, {}, 1 },               // large calls
        { 3000, 16, { 32, 128, 512 }, 4 },  // every stage
        { 3000, 13, { 32, 100, 4096 }, 3 }, // raised to powers of two twice the one before; the last starts past the end
        { 1500, 64, { 256, 512 }, 3 },      // a middle stage of one partition
    };

    std::mt19937 random (7);
    for (const auto& k : cases)
    {
        SCOPED_TRACE (testing::Message() << k.responseLength << " taps, calls up to " << k.maxBlock << ", stages from "
                                         << k.later[0] << ", " << k.later[1] << ", " << k.later[2]);
        const auto h = vandrel::test::uniformNoise (k.responseLength, 11, 0.5f);
        const int length = 2 * k.responseLength + 3 * k.maxBlock + 500;
        const std::vector<float> x[2] = { vandrel::test::uniformNoise (length, 3, 1.0f), vandrel::test::uniformNoise (length, 4, 1.0f) };

        vandrel::PartitionedConvolution engine;
        engine.prepare (h.data(), (int) h.size(), k.maxBlock, k.later);
        ASSERT_EQ (engine.getNumStages(), k.stages);

        // Channel 0 in place, channel 1 into another buffer; different call sizes on each.
        std::vector<float> y[2] = { x[0], std::vector<float> ((size_t) length) };
        for (int ch = 0; ch < 2; ++ch)
            for (int start = 0; start < length;)
            {
                const int n = std::min (length - start, std::uniform_int_distribution<int> (1, k.maxBlock) (random));
                engine.process (ch, ch == 0 ? y[0].data() + start : x[1].data() + start, y[ch].data() + start, n);
                start += n;
            }

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (maxError (y[ch], directConvolution (x[ch], h)), 2e-5f * std::sqrt ((float) k.responseLength)) << "channel " << ch;

        // After a reset the same input plays the same output.
        engine.reset();
        std::vector<float> again = x[0];
        for (int start = 0; start < length; start += k.maxBlock)
            engine.process (0, again.data() + start, again.data() + start, std::min (k.maxBlock, length - start));
        EXPECT_LT (maxError (again, y[0]), 2e-5f * std::sqrt ((float) k.responseLength));
    }
}

// Both channels through processPair sound as each one alone through process: the same samples on both at
// first (channel 0 runs alone, copied), then apart in step, then channel 1 silent, then left out of some
// calls, then back in processPair: with alignSecondChannel in step again, without it out of step (the
// channels run one after the other).
TEST (PartitionedConvolution, PairsPlayAsEachChannelAlone)
{
    struct Case
    {
        int responseLength, maxBlock;
        vandrel::PartitionedConvolution::Partitioning later;
        bool align;
    };
    const Case cases[] = { { 700, 64, {}, true }, { 1500, 16, { 64 }, false }, { 3000, 13, { 32, 128, 512 }, true } };

    std::mt19937 random (5);
    for (const auto& k : cases)
    {
        SCOPED_TRACE (testing::Message() << k.responseLength << " taps, calls up to " << k.maxBlock);
        const auto h = vandrel::test::uniformNoise (k.responseLength, 12, 0.5f);
        const int quarter = k.responseLength + 3 * k.maxBlock + 1200; // longer than the response and two partitions
        const int length = 4 * quarter;
        std::vector<float> x[2] = { vandrel::test::uniformNoise (length, 5, 1.0f), vandrel::test::uniformNoise (length, 6, 1.0f) };
        std::fill (x[1].begin() + quarter, x[1].begin() + 3 * quarter, 0.0f);
        std::copy (x[0].begin(), x[0].begin() + quarter / 2, x[1].begin()); // the same samples on both sides first

        vandrel::PartitionedConvolution pair, alone[2];
        pair.prepare (h.data(), k.responseLength, k.maxBlock, k.later);
        for (auto& e : alone)
            e.prepare (h.data(), k.responseLength, k.maxBlock, k.later);

        std::vector<float> y[2] = { x[0], x[1] }, want[2] = { x[0], x[1] };
        for (int start = 0; start < length;)
        {
            const int boundary = start < 2 * quarter ? 2 * quarter : start < 3 * quarter ? 3 * quarter : length;
            const int n = std::min (boundary - start, std::uniform_int_distribution<int> (1, k.maxBlock) (random));
            float* l = y[0].data() + start;
            float* r = y[1].data() + start;
            if (start >= 2 * quarter && start < 3 * quarter)
                pair.process (0, l, l, n);
            else
            {
                if (start == 3 * quarter && k.align)
                    pair.alignSecondChannel();
                pair.processPair (l, r, l, r, n);
            }
            start += n;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int start = 0; start < length; start += k.maxBlock)
                alone[ch].process (ch, want[ch].data() + start, want[ch].data() + start, std::min (k.maxBlock, length - start));

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (maxError (y[ch], want[ch]), 2e-5f * std::sqrt ((float) k.responseLength)) << "channel " << ch;
    }
}

// Engines prepared from one response into the same partitions read one copy of its spectra; a response one
// bit apart, another call size or another partitioning gets its own, and unprepared ones share nothing. An
// engine that shared and is gone, or another prepared after it, leaves the first playing the same bits.
TEST (PartitionedConvolution, EnginesOfOneResponseShareItsSpectra)
{
    using Partitioning = vandrel::PartitionedConvolution::Partitioning;
    const auto h = vandrel::test::uniformNoise (3000, 21, 0.5f);
    auto oneBitApart = h;
    oneBitApart.back() = std::nextafter (oneBitApart.back(), 1.0f);
    const Partitioning later { 128, 512, 0 };

    vandrel::PartitionedConvolution first;
    first.prepare (h.data(), (int) h.size(), 64, later);
    const auto x = vandrel::test::uniformNoise (8000, 22, 1.0f);
    const auto play = [&x] (vandrel::PartitionedConvolution& engine) {
        std::vector<float> y = x;
        engine.reset();
        for (size_t start = 0; start < y.size(); start += 64)
            engine.process (0, y.data() + start, y.data() + start, (int) std::min<size_t> (64, y.size() - start));
        return y;
    };
    const auto before = play (first);

    struct Case
    {
        const char* what;
        const std::vector<float>& response;
        int maxBlock;
        Partitioning later;
        bool shares;
    };
    const Case cases[] = {
        { "the same", h, 64, later, true },
        { "a smaller largest call, the same partitions", h, 50, later, true },
        { "a larger largest call", h, 128, later, false },
        { "the last sample one bit apart", oneBitApart, 64, later, false },
        { "another partitioning", h, 64, { 256, 0, 0 }, false },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        vandrel::PartitionedConvolution second;
        second.prepare (k.response.data(), (int) k.response.size(), k.maxBlock, k.later);
        EXPECT_EQ (first.sharesResponseWith (second), k.shares);
        EXPECT_EQ (second.sharesResponseWith (first), k.shares);
    }

    vandrel::PartitionedConvolution unprepared[2];
    EXPECT_FALSE (unprepared[0].sharesResponseWith (unprepared[1]));

    vandrel::PartitionedConvolution third;
    third.prepare (oneBitApart.data(), (int) oneBitApart.size(), 64, later);
    EXPECT_EQ (play (first), before);
}

// An engine that follows a leader of the same response plays, to the bit, what it plays alone, and takes the
// leader's sums while both have had the same samples in step: through a sample that differs once (it takes
// them again once the sums reach past it), the leader's reset or a call the leader misses (the two no
// longer keep one time: it takes no more), a call the leader plays in two, and two channels that start the
// same and part. A leader of another response lends nothing.
TEST (PartitionedConvolution, AFollowerPlaysWhatItPlaysAlone)
{
    using Partitioning = vandrel::PartitionedConvolution::Partitioning;
    enum class Event { none, sampleDiffers, leaderResets, leaderMissesACall, leaderSplitsACall, otherResponse };
    struct Case
    {
        const char* what;
        int responseLength, maxBlock;
        Partitioning later;
        bool pair;
        Event event;
        bool takesAgain;
    };
    const Case cases[] = {
        { "the same samples, uniform", 1500, 64, {}, false, Event::none, true },
        { "the same samples, three later stages", 3000, 16, { 64, 256, 1024 }, false, Event::none, true },
        { "a sample differs once", 3000, 64, { 128, 512 }, false, Event::sampleDiffers, true },
        { "the leader resets", 3000, 64, { 128, 512 }, false, Event::leaderResets, false },
        { "the leader misses a call", 1500, 64, { 256 }, false, Event::leaderMissesACall, false },
        { "the leader plays a call in two", 1500, 64, { 256 }, false, Event::leaderSplitsACall, true },
        { "a pair, the same then apart", 3000, 64, { 128, 512 }, true, Event::sampleDiffers, true },
        { "another response", 1500, 64, {}, false, Event::otherResponse, false },
    };

    std::mt19937 random (9);
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        const auto h = vandrel::test::uniformNoise (k.responseLength, 31, 0.5f);
        const auto other = vandrel::test::uniformNoise (k.responseLength, 32, 0.5f);
        vandrel::PartitionedConvolution leader, follower, alone;
        leader.prepare ((k.event == Event::otherResponse ? other : h).data(), k.responseLength, k.maxBlock, k.later);
        follower.prepare (h.data(), k.responseLength, k.maxBlock, k.later);
        alone.prepare (h.data(), k.responseLength, k.maxBlock, k.later);

        // Long enough after the event for the sums to reach back over the same samples again.
        const int half = 3 * k.responseLength + 16 * k.maxBlock + 2048;
        const int length = 2 * half;
        const std::vector<float> x[2] = { vandrel::test::uniformNoise (length, 33, 1.0f), vandrel::test::uniformNoise (length, 34, 1.0f) };
        // Channel 1 plays channel 0's samples over the first half, its own after.
        std::vector<float> in[2] = { x[0], x[0] };
        std::copy (x[1].begin() + half, x[1].end(), in[1].begin() + half);
        std::vector<float> led[2] = { in[0], in[1] }, followed[2] = { in[0], in[1] }, played[2] = { in[0], in[1] };
        if (k.event == Event::sampleDiffers)
            for (auto& y : followed)
                y[(size_t) half + 5] += 0.25f;
        played[0] = followed[0];
        played[1] = followed[1];

        const auto call = [&k] (vandrel::PartitionedConvolution& engine, std::vector<float>* y, int start, int n,
                                const vandrel::PartitionedConvolution* lead) {
            float* l = y[0].data() + start;
            float* r = y[1].data() + start;
            if (k.pair)
                engine.processPair (l, r, l, r, n, lead);
            else
                engine.process (0, l, l, n, lead);
        };
        std::uint64_t takenBefore = 0;
        for (int start = 0; start < length;)
        {
            const int n = std::min (length - start, std::uniform_int_distribution<int> (1, k.maxBlock) (random));
            const bool atEvent = start <= half && half < start + n;
            if (atEvent)
            {
                takenBefore = follower.getSumsTaken();
                if (k.event == Event::leaderResets)
                    leader.reset();
            }
            if (atEvent && k.event == Event::leaderMissesACall)
                ;
            else if (atEvent && k.event == Event::leaderSplitsACall && n > 1)
            {
                call (leader, led, start, 1, nullptr);
                call (leader, led, start + 1, n - 1, nullptr);
            }
            else
                call (leader, led, start, n, nullptr);
            call (follower, followed, start, n, &leader);
            call (alone, played, start, n, nullptr);
            start += n;
        }

        for (int ch = 0; ch < (k.pair ? 2 : 1); ++ch)
            EXPECT_TRUE (followed[ch] == played[ch]) << "channel " << ch;
        if (k.event == Event::otherResponse)
            EXPECT_EQ (follower.getSumsTaken(), 0u);
        else
        {
            EXPECT_GT (takenBefore, 0u);
            EXPECT_EQ (follower.getSumsTaken() > takenBefore, k.takesAgain);
        }
        EXPECT_EQ (alone.getSumsTaken(), 0u);
    }
}
