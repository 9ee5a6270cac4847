#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vandrel::test
{
// CPU time (of every thread of the process), wall time and peak heap of one piece of work, measured in the
// test itself. CPU time is what a bound asserts: it does not grow when other processes load the machine.
// The heap is counted through
// the sanitizer allocator hooks (live bytes of every thread, from the start of the measure); without a
// sanitizer build `peakBytes` stays 0 and only the time is measured.
class CostMeter
{
public:
    CostMeter();
    ~CostMeter();

    CostMeter (const CostMeter&) = delete;
    CostMeter& operator= (const CostMeter&) = delete;

    double seconds() const;     // wall time
    double cpuSeconds() const;  // CPU time of all threads of this process
    std::size_t peakBytes() const;

    static bool countsMemory();

    static double processCpuSeconds();

private:
    std::chrono::steady_clock::time_point start;
    double cpuStart;
    std::int64_t baseline;
};

// Runs `work` under a CostMeter and expects it to stay within `maxSeconds` of CPU time and `maxBytes`; the
// message names `what`, and the figures are printed, so that a run on a loaded machine shows how far each
// bound is. A time bound is for work that has no other measure: it keeps at least three times the figure
// measured at load 12. Wall time only catches a hang (four times the CPU bound).
template <typename Work>
void expectWithin (const char* what, double maxSeconds, std::size_t maxBytes, Work&& work);

// The same for work that the test counts itself (bytes, iterations, children): only the peak heap is bound.
template <typename Work>
void expectHeapWithin (const char* what, std::size_t maxBytes, Work&& work);
} // namespace vandrel::test

#include <gtest/gtest.h>

#include <iostream>

template <typename Work>
void vandrel::test::expectWithin (const char* what, double maxSeconds, std::size_t maxBytes, Work&& work)
{
    double seconds = 0.0, cpu = 0.0;
    std::size_t peak = 0;
    {
        CostMeter meter;
        work();
        seconds = meter.seconds();
        cpu = meter.cpuSeconds();
        peak = meter.peakBytes();
    }
    std::cout << "cost of " << what << ": " << cpu << " s of CPU (bound " << maxSeconds << "), " << seconds << " s, peak heap "
              << (double) peak / (1 << 20) << " MB" << std::endl;
    EXPECT_LT (cpu, maxSeconds) << what << ": took " << cpu << " s of CPU time";
    EXPECT_LT (seconds, 4.0 * maxSeconds) << what << ": took " << seconds << " s";
    EXPECT_LT (peak, maxBytes) << what << ": peak heap " << (double) peak / (1 << 20) << " MB";
}

template <typename Work>
void vandrel::test::expectHeapWithin (const char* what, std::size_t maxBytes, Work&& work)
{
    std::size_t peak = 0;
    {
        CostMeter meter;
        work();
        peak = meter.peakBytes();
        std::cout << "cost of " << what << ": " << meter.cpuSeconds() << " s of CPU, peak heap " << (double) peak / (1 << 20) << " MB"
                  << std::endl;
    }
    EXPECT_LT (peak, maxBytes) << what << ": peak heap " << (double) peak / (1 << 20) << " MB";
}
