// tanhFloat against tanh in double: a sweep over every 997th float from 0 to infinity
// (subnormals, the straight part near 0, the series / range-reduction seams, the flat tail), odd symmetry,
// and the values that are not numbers; the inline grid compression factor against the library one.

#include "dsp/Saturation.h"
#include "dsp/OnePoleSectionStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using ModellingDSP::BrastokDSP::tanhFloat;

TEST (TanhFloat, WithinItsStatedStepsOfTheTrueValueEverywhere)
{
    double worst = 0.0;
    float worstAt = 0.0f;
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 997)
    {
        const float x = std::bit_cast<float> (bits);
        const float fast = tanhFloat (x);
        const double exact = std::tanh ((double) x);
        const auto nearest = (float) exact;
        const double step = std::max ((double) std::nextafter (nearest, 2.0f) - nearest, (double) std::numeric_limits<float>::denorm_min());
        if (const double steps = std::abs (fast - exact) / step; steps > worst)
            worst = steps, worstAt = x;
        ASSERT_EQ (tanhFloat (-x), -fast) << x;
    }
    EXPECT_LE (worst, 1.5) << "at " << worstAt;
}

TEST (TanhFloat, EdgesOfTheRange)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float x, expected;
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 1.0e-30f, 1.0e-30f }, { 9.5f, 1.0f }, { 40.0f, 1.0f }, { -40.0f, -1.0f },
                           { inf, 1.0f }, { -inf, -1.0f }, { std::numeric_limits<float>::max(), 1.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (tanhFloat (c.x), c.expected) << c.x;
    EXPECT_TRUE (std::signbit (tanhFloat (-0.0f)));
    EXPECT_TRUE (std::isnan (tanhFloat (std::numeric_limits<float>::quiet_NaN())));
}

// The inline grid factor against the library-exponential one: a sweep of excesses from 1e-9 to past the
// flat tail, and the edges exactly. The series stops at r^11, so the factor is within r^12 / 12! (6e-15 at
// |r| = ln 2 / 2) of the library's: a float product rounds differently only within that of a tie, about once
// in 10^7 samples, and then by one float step.
TEST (GridCompressionFactorInline, FollowsTheLibraryExponential)
{
    using ModellingDSP::BrastokDSP::gridCompressionFactor;
    using ModellingDSP::BrastokDSP::gridCompressionFactorInline;

    double worst = 0.0;
    for (double excess = 1.0e-9; excess < 200.0; excess *= 1.001)
    {
        const double plain = gridCompressionFactor (excess), fast = gridCompressionFactorInline (excess);
        worst = std::max (worst, std::abs (fast - plain) / plain);
    }
    EXPECT_LT (worst, 7.0e-15);

    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const double excess : { -inf, -3.0, 0.0, 120.0, 1.0e6, inf })
        EXPECT_EQ (gridCompressionFactorInline (excess), gridCompressionFactor (excess)) << excess;
    EXPECT_TRUE (std::isnan (gridCompressionFactorInline (std::numeric_limits<double>::quiet_NaN())));
}
