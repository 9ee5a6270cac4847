#include "tests/support/AllocGuard.h"

#include <atomic>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VANDREL_HAVE_ASAN 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define VANDREL_HAVE_ASAN 1
#endif

namespace
{
thread_local int guardDepth = 0;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;
thread_local std::size_t largestSize = 0;
} // namespace

#if VANDREL_HAVE_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                        void (*) (const volatile void*));

namespace
{
void onMalloc (const volatile void*, std::size_t size)
{
    if (guardDepth > 0)
    {
        ++allocationCount;
        largestSize = size > largestSize ? size : largestSize;
    }
}

void onFree (const volatile void*)
{
    if (guardDepth > 0)
        ++freeCount;
}

const bool hooksInstalled = [] { return __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0; }();
} // namespace
#endif

namespace vandrel::test
{
AllocGuard::AllocGuard() : startAllocations (allocationCount), startFrees (freeCount), outerLargest (largestSize)
{
    ++guardDepth;
    largestSize = 0;
}

AllocGuard::~AllocGuard()
{
    --guardDepth;
    largestSize = largestSize > outerLargest ? largestSize : outerLargest;
}

std::size_t AllocGuard::allocations() const { return allocationCount - startAllocations; }
std::size_t AllocGuard::frees() const { return freeCount - startFrees; }
std::size_t AllocGuard::largestAllocation() const { return largestSize; }

bool AllocGuard::available()
{
#if VANDREL_HAVE_ASAN
    return hooksInstalled;
#else
    return false;
#endif
}
} // namespace vandrel::test
