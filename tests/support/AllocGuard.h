#pragma once

#include <cstddef>

namespace vandrel::test
{
// Counts heap allocations and frees made by the current thread while an AllocGuard is alive.
// Works through the sanitizer allocator hooks, so it sees operator new/delete and malloc/free alike.
class AllocGuard
{
public:
    AllocGuard();
    ~AllocGuard();

    AllocGuard (const AllocGuard&) = delete;
    AllocGuard& operator= (const AllocGuard&) = delete;

    std::size_t allocations() const;
    std::size_t frees() const;
    // Bytes of the largest single allocation made while this guard (or one inside it) was alive.
    std::size_t largestAllocation() const;

    // True when this build can count allocations (a sanitizer build); tests skip themselves otherwise.
    static bool available();

private:
    std::size_t startAllocations, startFrees, outerLargest;
};
} // namespace vandrel::test

// Wraps an expression and expects it to neither allocate nor free on this thread.
#define EXPECT_NO_ALLOCATION(expr)                                                   \
    do                                                                               \
    {                                                                                \
        ::vandrel::test::AllocGuard vandrelAllocGuard_;                              \
        expr;                                                                        \
        EXPECT_EQ (vandrelAllocGuard_.allocations(), 0u) << "allocated in: " #expr;  \
        EXPECT_EQ (vandrelAllocGuard_.frees(), 0u) << "freed in: " #expr;            \
    } while (false)
