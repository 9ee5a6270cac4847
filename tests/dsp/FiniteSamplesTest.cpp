// The damage checks on sample runs of several lengths (inside and across their runs of 32), one bad value at
// the start, inside, on a run's seam and at the end.

#include "dsp/FiniteSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

TEST (FiniteSamples, OneBadValueAnywhereIsFound)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const int length : { 1, 31, 32, 33, 100 })
        for (const int at : { 0, length / 2, 32, length - 1 })
        {
            if (at >= length)
                continue;
            for (const float bad : { nan, inf, -inf, 1001.0f, -2.0e30f })
            {
                SCOPED_TRACE (::testing::Message() << "length " << length << ", " << bad << " at " << at);
                std::vector<float> x ((size_t) length, -0.5f);
                x[(size_t) at] = bad;

                EXPECT_EQ (allFinite (x.data(), x.size()), (bool) std::isfinite (bad));

                replaceDamagedSamples (x.data(), length);
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (x[(size_t) i], i == at ? 0.0f : -0.5f) << i;
            }
        }

    // The largest finite value is finite; a clean run is left alone.
    std::vector<float> big (40, std::numeric_limits<float>::max());
    EXPECT_TRUE (allFinite (big.data(), big.size()));
    const std::vector<double> clean (70, 1000.0);
    EXPECT_TRUE (allFinite (clean.data(), clean.size()));
}
