#include "cabinet/Impact.h"
#include "tests/support/BlockPathCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <utility>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using ImpactParam = ModellingDSP::ImpactParam;

using ModellingDSP::Impact;
using ModellingDSP::BrastokDSP::Filter;

TEST (Impact, AmountZeroPassesTheInputSampleForSample)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (const float rate : { 44100.0f, 48000.0f, 22050.0f })
        for (const int algorithm : { 0, 4 })
        {
            Impact impact;
            impact.setParameter (ImpactParam::algorithm, (float) algorithm);
            impact.prepare (rate);
            impact.setParameter (ImpactParam::amount, 0.0f);

            for (int i = 0; i < 4096; ++i)
            {
                const float x = dist (rng);
                ASSERT_EQ (impact.processSample (x), x) << rate << " Hz, algorithm " << algorithm << ", sample " << i;
            }
        }
}

TEST (Impact, FullAmountOnAFullScaleSineSaturatesTheMix)
{
    // The saturated path's two filters as the block builds them.
    Filter low, high;
    for (auto [filter, type, frequency, q, gain] : { std::tuple { &low, 6, 60.0f, 0.7f, 8.0f },
                                                     std::tuple { &high, 8, 3266.0f, 0.16f, 6.0f } })
    {
        filter->setParameter (FilterParam::type, (float) type);
        filter->setParameter (FilterParam::frequency, frequency);
        filter->setParameter (FilterParam::q, q);
        filter->setParameter (FilterParam::gain, gain);
        filter->prepare (44100.0f);
    }

    Impact impact;
    impact.setParameter (ImpactParam::amount, 1.5f);
    EXPECT_NEAR (impact.getOutputGain(), std::pow (10.0f, -1.65f / 20.0f), 1e-7f);

    // 2 kHz: between peaks the 0.3 ms release keeps the envelope far above the 1 / 3.6 that saturates g.
    const float gain = std::pow (10.0f, -1.65f / 20.0f);
    for (int i = 0; i < 4410; ++i)
    {
        const float x = (float) std::sin (2.0 * M_PI * 2000.0 * i / 44100.0);
        const float s = high.processSample (low.processSample (x));
        const float y = impact.processSample (x);
        if (i >= 64)
        {
            ASSERT_NEAR (y, (x + std::tanh (0.5f * s)) * gain, 2e-6f) << i;
        }
    }
}

TEST (Impact, AlgorithmsSetTheDetectorAndARateChangeKeepsThem)
{
    struct Row { int algorithm; float attackMs, releaseMs; int mode; float k; };
    const Row rows[] = { { 0, 0.01f, 0.3f, 0, -0.43533394f }, { 1, 0.01f, 0.3f, 2, -2.0f }, { 2, 0.01f, 0.3f, 0, -2.0f },
                         { 3, 2.01f, 8.3f, 0, -0.43533394f }, { 4, 2.01f, 8.3f, 2, -2.0f }, { 5, 2.01f, 8.3f, 0, -2.0f } };

    const auto coefficient = [] (float k, float ms, float rate) { return std::exp (k / (ms * 0.001f * rate)); };

    for (const auto& row : rows)
    {
        Impact impact;
        impact.setParameter (ImpactParam::algorithm, (float) row.algorithm + 0.7f); // truncated

        for (const float rate : { 44100.0f, 96000.0f })
        {
            if (rate != 44100.0f)
                impact.prepare (rate);

            const auto& d = impact.getDetector();
            const auto name = ::testing::Message() << "algorithm " << row.algorithm << " at " << rate << " Hz";
            EXPECT_EQ (impact.getAlgorithm(), row.algorithm) << name;
            EXPECT_EQ (d.attackMs, row.attackMs) << name;
            EXPECT_EQ (d.releaseMs, row.releaseMs) << name;
            EXPECT_EQ (d.detector, row.mode) << name;
            EXPECT_EQ (d.K, row.k) << name;
            EXPECT_EQ (d.holdMs, 0.0f) << name;
            EXPECT_EQ (d.sampleRate, rate) << name;
            EXPECT_NEAR (d.attackCoefficient, coefficient (row.k, row.attackMs, rate), 1e-6f) << name;
            EXPECT_NEAR (d.releaseCoefficient, coefficient (row.k, row.releaseMs, rate), 1e-6f) << name;
        }

        // An index past the table is stored and changes neither times nor detector.
        impact.setParameter (ImpactParam::algorithm, 6.0f);
        EXPECT_EQ (impact.getAlgorithm(), 6);
        EXPECT_EQ (impact.getDetector().attackMs, row.attackMs);
        EXPECT_EQ (impact.getDetector().detector, row.mode);
        EXPECT_EQ (impact.getDetector().K, row.k);
    }
}

TEST (Impact, BlockPathMatchesItsSampleStep)
{
    // Every detector (peak and RMS, both speeds), the sides at different amounts, and both at amount 0 (the
    // default, whose block path skips the saturated path); amount 0 still runs the filters and the detector.
    for (const int algorithm : { 0, 1, 2, 3, 4, 5 })
        for (const auto& amounts : { std::pair { 0.0f, 0.6f }, { 1.5f, 0.6f }, { 0.0f, 0.0f } })
        {
            const float amount = amounts.first, rightAmount = amounts.second;
            SCOPED_TRACE ("algorithm " + std::to_string (algorithm) + ", amounts " + std::to_string (amount) + ", "
                          + std::to_string (rightAmount));
            vandrel::test::expectBlockPathMatchesSampleStep<Impact> ([&] (Impact& impact, int side)
            {
                impact.setParameter (ImpactParam::algorithm, (float) algorithm);
                impact.setParameter (ImpactParam::amount, side == 0 ? amount : rightAmount);
            }, 0.8f, 44100.0);
        }
}

TEST (Impact, PairOnOneSignalPlaysAsTwoUnits)
{
    // At amount 0 (the block path steps only the detectors) the pair on one signal runs one unit and copies
    // it; then the right side's amount rises, so its mix plays on the detector and filters stepped before.
    // Against two units sample by sample.
    ModellingDSP::BrastokDSP::StereoProcessor<Impact> pair;
    Impact apart[2];
    for (Impact* unit : { &pair[0], &pair[1], &apart[0], &apart[1] })
    {
        unit->setParameter (ImpactParam::algorithm, 3.0f);
        unit->setParameter (ImpactParam::amount, 0.0f);
        unit->prepare (48000.0f);
    }
    vandrel::test::expectInStepPlaysAsApart<Impact> (
        pair[1], apart[1], [] (Impact& right) { right.setParameter (ImpactParam::amount, 0.4f); },
        [&] (float* left, float* right, int n) { pair.processChannels (left, right, (size_t) n); },
        [&] (float* left, float* right, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                left[i] = apart[0].processSample (left[i]);
                right[i] = apart[1].processSample (right[i]);
            }
        });
}
