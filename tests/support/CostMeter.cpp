/*
 * Measures wall time, CPU time and heap growth from a meter's construction to the moment it is
 * asked. In an address sanitizer build, allocator hooks keep a process-wide count of live bytes,
 * and while a meter exists they also raise a shared peak. The meter reads that peak against the
 * count it saw at its start; without the hooks both stay at zero.
 */
#include "tests/support/CostMeter.h"

#include <atomic>
#include <ctime>
#include <cstdint>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VANDREL_COST_ASAN 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define VANDREL_COST_ASAN 1
#endif

namespace
{
// Live bytes allocated since the hooks were installed (negative once older blocks are freed) and the
// highest value seen while a meter runs.
std::atomic<std::int64_t> liveBytes { 0 };
std::atomic<std::int64_t> highest { 0 };
std::atomic<int> meters { 0 };
} // namespace

#if VANDREL_COST_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                        void (*) (const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size (const volatile void* p);

namespace
{
void onMalloc (const volatile void*, std::size_t size)
{
    // fetch_add returns the count before the addition, so the size is added again to get the count
    // this allocation led to.
    const auto now = liveBytes.fetch_add ((std::int64_t) size, std::memory_order_relaxed) + (std::int64_t) size;
    if (meters.load (std::memory_order_relaxed) > 0)
    {
        auto seen = highest.load (std::memory_order_relaxed);
        // A failed exchange reloads `seen`, so the loop ends once this value is stored or another
        // thread's is at least as high.
        while (now > seen && ! highest.compare_exchange_weak (seen, now, std::memory_order_relaxed))
        {
        }
    }
}

// Runs before the block is released, so its size can still be asked for.
void onFree (const volatile void* p)
{
    liveBytes.fetch_sub ((std::int64_t) __sanitizer_get_allocated_size (p), std::memory_order_relaxed);
}

const bool hooksInstalled = [] { return __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0; }();
} // namespace
#endif

namespace vandrel::test
{
CostMeter::CostMeter()
    : start (std::chrono::steady_clock::now()), cpuStart (processCpuSeconds()), baseline (liveBytes.load())
{
    // The peak restarts at the baseline before the meter counts as running; otherwise an earlier
    // measure's peak would carry over.
    highest.store (baseline);
    ++meters;
}

CostMeter::~CostMeter()
{
    --meters;
}

double CostMeter::seconds() const
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

double CostMeter::cpuSeconds() const
{
    return processCpuSeconds() - cpuStart;
}

double CostMeter::processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

std::size_t CostMeter::peakBytes() const
{
    // With a baseline of -200 and a highest of 300, the peak is 500 bytes.
    const auto peak = highest.load() - baseline;
    return peak > 0 ? (std::size_t) peak : 0;
}

bool CostMeter::countsMemory()
{
#if VANDREL_COST_ASAN
    return hooksInstalled;
#else
    return false;
#endif
}
} // namespace vandrel::test
