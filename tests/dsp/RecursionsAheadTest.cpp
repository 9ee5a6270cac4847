// The linear recursions run four samples ahead (the SSE2 pair and, where this processor has it, the AVX2
// form with time in the lanes) against the plain step in double. The sums run in another order, so the
// outputs agree within rounding, not to the bit; a pole close to 1 (a low cutoff at a high rate) is where
// that rounding grows most.

#include "dsp/BiquadStep.h"
#include "dsp/FilterLoop.h"
#include "dsp/simd/RecursionsAhead.h"
#include "tests/support/BlockPathCheck.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#if defined(__SSE2__)
using namespace ModellingDSP::BrastokDSP;
using vandrel::test::inBlocks;

namespace
{
constexpr int length = vandrel::test::blockPathLength;
// Relative to the peak, so loud and quiet channels are held alike. Neighbouring floats lie more
// than 2^-24 (6e-8) of their value apart, so a sample above about 1.7 % of the peak has to round
// to the very same float.
constexpr double tolerance = 1.0e-9; // of each channel's peak

struct Biquad
{
    double b0, b1, b2, a1, a2;
};

// A resonant low-pass (cutoff Hz at rate Hz), normalised to a0 = 1.
Biquad lowPass (double cutoff, double rate, double q)
{
    const double w = 2.0 * std::numbers::pi * cutoff / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
    // Dividing by a0 leaves a2 = (1 - alpha) / (1 + alpha), the square of the pole radius while
    // the poles are complex. At 30 Hz, 192 kHz and q 0.7, alpha is 0.0007 and the radius 0.9993.
    // Keep the cutoff between 0 and half the rate and q above 0: a negative alpha makes a2 exceed
    // 1, which is unstable.
    const double a0 = 1.0 + alpha;
    return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

// The transposed form's state space.
ahead::StateSpace2 stateSpaceOf (const Biquad& f)
{
    // Found by putting y = b0 x + s1 into s1' = b1 x - a1 y + s2 and s2' = b2 x - a2 y, which
    // gives the input terms b1 - a1 b0 and b2 - a2 b0. The values are positional: a11, a12, a21,
    // a22, b1, b2, c1, c2, d in plainRun's names.
    return { -f.a1, 1.0, -f.a2, 0.0, f.b1 - f.a1 * f.b0, f.b2 - f.a2 * f.b0, 1.0, 0.0, f.b0 };
}

// The reference for both kernel forms. It starts at rest and keeps its states in double; only the
// written output is rounded to float, so that rounding never feeds back.
std::vector<float> plainRun (const ahead::StateSpace2& m, const std::vector<float>& x)
{
    std::vector<float> y (x.size());
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        y[i] = (float) (m.d * x[i] + m.c1 * s1 + m.c2 * s2);
        // Held back because the s2 line still needs the old s1.
        const double next = m.b1 * x[i] + m.a11 * s1 + m.a12 * s2;
        s2 = m.b2 * x[i] + m.a21 * s1 + m.a22 * s2;
        s1 = next;
    }
    return y;
}

void expectClose (const std::vector<float>& fast, const std::vector<float>& plain, const char* what)
{
    double peak = 0.0, error = 0.0;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        // A NaN has to be stopped here: std::max (error, NaN) keeps error, so it would slip past
        // the comparison below. The ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE (std::isfinite (fast[i])) << what << ", sample " << i;
        peak = std::max (peak, (double) std::abs (plain[i]));
        error = std::max (error, std::abs ((double) fast[i] - plain[i]));
    }
    // Two silent runs would agree with a difference of 0, so the reference has to contain a
    // signal.
    EXPECT_GT (peak, 0.0) << what;
    EXPECT_LE (error, tolerance * peak) << what << ": largest difference " << error << " against a peak of " << peak;
}

// Two different sections on two signals, state-space and direct form, each kernel in calls of 70, 1, 64 and 15.
TEST (RecursionsAhead, KernelsMatchThePlainStep)
{
    const Biquad sections[2] = { lowPass (30.0, 192000.0, 0.7), lowPass (5000.0, 44100.0, 4.0) };
    // Sections, seeds and levels all differ between the channels, so that swapped coefficients,
    // states or data show up.
    const std::vector<float> inputs[2] = { vandrel::test::uniformNoise (length, 3u, 0.5f), vandrel::test::uniformNoise (length, 4u, 2.0f) };
    const ahead::StateSpace2 m[2] = { stateSpaceOf (sections[0]), stateSpaceOf (sections[1]) };

    for (const bool directForm : { false, true })
        for (const bool avx2 : { false, true })
        {
            if (avx2 && vandrel::simd::machinePath() != vandrel::simd::SimdPath::avx2)
                continue;
            for (const int count : { 1, 2 })
            {
                if (count == 1 && ! avx2)
                    continue; // the SSE2 form always runs a pair
                SCOPED_TRACE (std::string (directForm ? "direct form" : "state space") + (avx2 ? ", AVX2" : ", SSE2")
                              + ", channels " + std::to_string (count));
                auto l = inputs[0], r = inputs[1];
                // Two states per channel for the state-space form, four history values for the
                // direct form. They live outside the lambda so that a block goes on where the last
                // one ended, and start at rest like plainRun.
                double s[2][2] = {}, h[2][4] = {};
                inBlocks (l, r, [&] (float* left, float* right, int n)
                {
                    float* data[] = { left, right };
                    if (directForm)
                    {
                        const ahead::DirectForm f[] = {
                            { sections[0].b0, sections[0].b1, sections[0].b2, sections[0].a1, sections[0].a2, h[0][0], h[0][1], h[0][2], h[0][3] },
                            { sections[1].b0, sections[1].b1, sections[1].b2, sections[1].a1, sections[1].a2, h[1][0], h[1][1], h[1][2], h[1][3] }
                        };
                        if (avx2)
                        {
                            // The same pointers serve as input and output, so the filtering is in
                            // place. With count 1 the channels take two calls, the second with
                            // each array moved on by one.
                            ahead::runDirectFormAvx2 (f, data, data, count, n);
                            if (count == 1)
                                ahead::runDirectFormAvx2 (f + 1, data + 1, data + 1, 1, n);
                        }
                        else
                            ahead::runDirectFormPair (f[0], left, left, f[1], right, right, n);
                        return;
                    }
                    // The AVX2 form takes one pointer array per state, not per channel, so these
                    // gather the first and second columns of s.
                    double* s1[] = { &s[0][0], &s[1][0] };
                    double* s2[] = { &s[0][1], &s[1][1] };
                    if (avx2)
                    {
                        ahead::runStateSpaceAvx2 (m, s1, s2, data, data, count, n);
                        if (count == 1)
                            ahead::runStateSpaceAvx2 (m + 1, s1 + 1, s2 + 1, data + 1, data + 1, 1, n);
                    }
                    else
                        ahead::runStateSpacePair (m[0], s[0][0], s[0][1], left, left, m[1], s[1][0], s[1][1], right, right, n);
                });
                // The direct form is held to the state-space reference too: from rest, both
                // realise the same transfer function and differ only in rounding. inputs is still
                // unfiltered, as the kernels worked on the copies l and r.
                expectClose (l, plainRun (m[0], inputs[0]), "left");
                expectClose (r, plainRun (m[1], inputs[1]), "right");
            }
        }
}

// The first-order kernels: DC blockers y = (x - x1) + r y1 in place and one-poles y = a y1 + b (2 x), r and a
// close to 1 on the left.
TEST (RecursionsAhead, FirstOrderKernelsMatchThePlainStep)
{
    const double r[2] = { 0.99995, 0.9 };
    const float a[2] = { 0.9999f, 0.5f }, b[2] = { 0.00005f, 0.25f };
    const std::vector<float> inputs[2] = { vandrel::test::uniformNoise (length, 3u, 0.5f), vandrel::test::uniformNoise (length, 4u, 2.0f) };

    std::vector<float> blocked[2], lowPassed[2];
    for (int c = 0; c < 2; ++c)
    {
        double x1 = 0.0, y = 0.0, low = 0.0;
        for (int i = 0; i < length; ++i)
        {
            // Calls of 70, 1 and 64 samples end just before samples 70, 71 and 135. Without the
            // same rounding here, a = 0.9999 would carry the difference on almost undiminished
            // (0.9999^80 = 0.992). These indices have to follow the block sizes of inBlocks.
            if (i == 70 || i == 71 || i == 135)
                low = (float) low; // the one-pole's state is a float between calls
            const float x = inputs[c][(size_t) i];
            // y has to be formed before x1 takes the new input, or the difference would be 0 on
            // every sample.
            y = ((double) x - x1) + r[c] * y;
            x1 = x;
            blocked[c].push_back ((float) y);
            low = (double) a[c] * low + 2.0 * (double) b[c] * (double) x;
            lowPassed[c].push_back ((float) low);
        }
    }

    for (const bool avx2 : { false, true })
    {
        if (avx2 && vandrel::simd::machinePath() != vandrel::simd::SimdPath::avx2)
            continue;
        for (const int count : { 1, 2 })
        {
            if (count == 1 && ! avx2)
                continue;
            SCOPED_TRACE (std::string (avx2 ? "AVX2" : "SSE2") + ", channels " + std::to_string (count));
            auto l = inputs[0], r2 = inputs[1];
            double x1[2] = {}, y1[2] = {};
            float states[2] = {};
            // The one-poles write here and not in place, because the DC blockers still need the
            // unfiltered l and r2.
            std::vector<float> lows[2] = { std::vector<float> (length), std::vector<float> (length) };
            int start = 0;
            inBlocks (l, r2, [&] (float* left, float* right, int n)
            {
                float* data[] = { left, right };
                const float* in[] = { left, right };
                float* out[] = { lows[0].data() + start, lows[1].data() + start };
                if (avx2)
                {
                    for (int c = 0; c < 2; c += count)
                    {
                        // Has to run before the DC blocker, which overwrites the samples that in
                        // points to. For c = 0 the pointer pair covers both channels; for c = 1
                        // both entries are channel 1, and count is 1. The temporary arrays live
                        // until the call returns.
                        ahead::runOnePoleAvx2 (a + c, b + c, std::array<float*, 2> { &states[c], &states[1] }.data(), in + c, out + c, count, n);
                        ahead::runDifferenceAvx2 (r + c, std::array<double*, 2> { &x1[c], &x1[1] }.data(),
                                                  std::array<double*, 2> { &y1[c], &y1[1] }.data(), data + c, count, n);
                    }
                }
                else
                {
                    ahead::runOnePolePair (a[0], b[0], states[0], left, out[0], a[1], b[1], states[1], right, out[1], n);
                    ahead::runDifferencePair (r[0], x1[0], y1[0], left, r[1], x1[1], y1[1], right, n);
                }
                // inBlocks moves left and right on by itself; the offset into lows has to be kept
                // here.
                start += n;
            });
            expectClose (l, blocked[0], "DC blocker, left");
            expectClose (r2, blocked[1], "DC blocker, right");
            expectClose (lows[0], lowPassed[0], "one-pole, left");
            expectClose (lows[1], lowPassed[1], "one-pole, right");
        }
    }
}

// Filters of all three realisations, alone and in pairs of different settings (the last of two
// realisations), against their own step.
TEST (RecursionsAhead, FiltersMatchTheirSampleStep)
{
    // direct form, state-variable, transposed (two designs), then a pair that cannot share one loop
    const std::pair<int, int> types[] = { { 2, 2 }, { 9, 9 }, { 0, 0 }, { 4, 4 }, { 2, 9 } };
    for (const auto& [leftType, rightType] : types)
    {
        SCOPED_TRACE ("types " + std::to_string (leftType) + ", " + std::to_string (rightType));
        Filter fast[2], plain[2];
        for (int side = 0; side < 2; ++side)
            for (auto* f : { &fast[side], &plain[side] })
            {
                // Both copies get identical calls, so a difference in output can only come from
                // the way they are run.
                f->prepare (side == 0 ? 192000.0f : 48000.0f);
                f->setParameter (FilterParam::type, (float) (side == 0 ? leftType : rightType));
                f->setParameter (FilterParam::frequency, side == 0 ? 40.0f : 3000.0f);
                f->setParameter (FilterParam::q, 0.9f);
                f->setParameter (FilterParam::gain, 6.0f);
            }
        const auto left = vandrel::test::uniformNoise (length, 5u, 0.5f), right = vandrel::test::uniformNoise (length, 6u, 0.5f);
        std::vector<float> expected[2] = { left, right };
        for (int side = 0; side < 2; ++side)
            for (auto& v : expected[side])
                v = plain[side].processSample (v);

        auto l = left, r = right;
        inBlocks (l, r, [&] (float* a, float* b, int n) {
            const FilterStage pair[] = { { &fast[0], &fast[1], a, b } };
            FilterLoop::run (a, b, pair, n, FilterRecursion::ahead);
        });
        expectClose (l, expected[0], "pair, left");
        expectClose (r, expected[1], "pair, right");

        // plain[0] has already run over the left signal, so its copy is reset. The reference is
        // taken after the reset, so that both start from the same state and settings.
        Filter single = plain[0];
        single.reset();
        Filter reference = single;
        auto x = left, unused = right;
        inBlocks (x, unused, [&] (float* a, float*, int n) {
            const FilterStage alone[] = { { &single, nullptr, a } };
            FilterLoop::run (a, nullptr, alone, n, FilterRecursion::ahead);
        });
        auto y = left;
        for (auto& v : y)
            v = reference.processSample (v);
        expectClose (x, y, "alone");
    }
}
} // namespace
#endif
