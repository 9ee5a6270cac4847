#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vandrel::test
{
// Wall time and peak heap of one piece of work, measured in the test itself. The heap is counted through
// the sanitizer allocator hooks (live bytes of every thread, from the start of the measure); without a
// sanitizer build `peakBytes` stays 0 and only the time is measured.
class CostMeter
{
public:
    CostMeter();
    ~CostMeter();

    CostMeter (const CostMeter&) = delete;
    CostMeter& operator= (const CostMeter&) = delete;

    double seconds() const;
    std::size_t peakBytes() const;

    static bool countsMemory();

private:
    std::chrono::steady_clock::time_point start;
    std::int64_t baseline;
};

// Runs `work` under a CostMeter and expects it to stay within `maxSeconds` and `maxBytes`; the message
// names `what`. The limits are generous: a loaded two-core CI machine under the sanitizers must pass.
template <typename Work>
void expectWithin (const char* what, double maxSeconds, std::size_t maxBytes, Work&& work);
} // namespace vandrel::test

#include <gtest/gtest.h>

template <typename Work>
void vandrel::test::expectWithin (const char* what, double maxSeconds, std::size_t maxBytes, Work&& work)
{
    double seconds = 0.0;
    std::size_t peak = 0;
    {
        CostMeter meter;
        work();
        seconds = meter.seconds();
        peak = meter.peakBytes();
    }
    EXPECT_LT (seconds, maxSeconds) << what << ": took " << seconds << " s";
    EXPECT_LT (peak, maxBytes) << what << ": peak heap " << (double) peak / (1 << 20) << " MB";
}
