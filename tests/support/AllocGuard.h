#pragma once

#include <cstddef>

namespace vandrel::test
{
// Counts what the current thread does while an AllocGuard is alive that a real-time thread must not:
// heap allocations and frees (through the sanitizer allocator hooks, so operator new/delete and
// malloc/free alike) and system calls (through the C library functions that make them, which this
// file replaces for the whole test program and hands on to the real ones).
//
// System calls are counted by kind: writes (write, writev, pwrite, send, sendto, sendmsg), lock waits
// (a pthread mutex that is held by another thread, a condition or semaphore wait, a futex wait,
// sched_yield), memory maps (mmap, munmap, mprotect, madvise) and others (read, open, poll, select,
// epoll_wait, sleeps, any other syscall()). A mutex taken without waiting makes no system call
// and is not counted.
//
// An allocation made while registering a static's destructor (`__cxa_atexit`, once per static, on its
// first use) is not counted: the C library's list of them grows in blocks, so whether one first use
// allocates depends on everything initialised before it.
//
// Child processes (fork, vfork, posix_spawn, system, popen) are counted for the whole process, on
// any thread, guard or none.
//
// With VANDREL_GUARD_TRACE=<n> in the environment, the first n system calls counted in the process print
// their kind and call stack to stderr.
class AllocGuard
{
public:
    AllocGuard();
    // Counts only what was done with a loaded object whose file name contains `library` on the call
    // stack (a plug-in binary, not the host around it). The text must outlive the guard.
    explicit AllocGuard (const char* library);
    ~AllocGuard();

    AllocGuard (const AllocGuard&) = delete;
    AllocGuard& operator= (const AllocGuard&) = delete;

    std::size_t allocations() const;
    std::size_t frees() const;
    // Bytes of the largest single allocation made while this guard (or one inside it) was alive.
    std::size_t largestAllocation() const;

    std::size_t writes() const;
    std::size_t lockWaits() const;
    std::size_t memoryMaps() const;
    // Every system call counted, the three kinds above included.
    std::size_t systemCalls() const;

    // Child processes started by this process so far (any thread).
    static std::size_t childProcessesStarted();

    // True when this build can count allocations (a sanitizer build); tests skip themselves otherwise.
    static bool available();

private:
    enum { allocationKind, freeKind, writeKind, lockWaitKind, memoryMapKind, otherCallKind, kinds };
    std::size_t start[kinds];
    std::size_t outerLargest;
    const char* outerLibrary;

    std::size_t since (int kind) const;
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
