/*
 * Checks the guard's counters by doing a known number of allocations, system calls and process
 * starts and comparing the totals. Most counts are thread-local, so a second thread with its own
 * guard shows that neither sees the other's work; child processes share one atomic for the whole
 * process. The last two cases cover neighbouring helpers, for the XDG folders and for peak memory.
 * Results that a helper thread stores are read only after its join.
 */
#include "tests/support/AllocGuard.h"
#include "tests/support/CostMeter.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <linux/futex.h>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using vandrel::test::AllocGuard;

TEST (AllocGuard, CountsNewAndMallocOnThisThreadOnly)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation hooks need a sanitizer build";

    std::size_t othersAllocations = 0;
    {
        AllocGuard guard;
        auto p = std::make_unique<int> (3);
        void* volatile m = std::malloc (16); // volatile: the pair must not be optimised away
        std::free (m);
        p.reset();
        EXPECT_EQ (guard.allocations(), 2u);
        EXPECT_EQ (guard.frees(), 2u);
        // The int takes 4 bytes and the malloc 16, so the larger is 16. These checks come before
        // the std::thread below, whose start can allocate on this thread too.
        EXPECT_EQ (guard.largestAllocation(), 16u);

        std::thread other ([&] {
            AllocGuard inner;
            std::vector<int> v (100);
            othersAllocations = inner.allocations();
        });
        other.join();
    }
    EXPECT_EQ (othersAllocations, 1u);
}

// Each kind of system call counts as its kind, on the guarded thread only; a free mutex counts nothing.
TEST (AllocGuard, CountsSystemCallsByKindOnThisThreadOnly)
{
    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    std::mutex held;
    std::atomic<bool> holding { false };
    std::size_t othersWrites = 1;
    {
        AllocGuard guard;
        ASSERT_EQ (write (pipeEnds[1], "x", 1), 1);
        EXPECT_EQ (guard.writes(), 1u);

        void* page = mmap (nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE (page, MAP_FAILED);
        munmap (page, 4096);
        EXPECT_EQ (guard.memoryMaps(), 2u);

        std::mutex quiet;
        quiet.lock();
        quiet.unlock();
        EXPECT_EQ (guard.lockWaits(), 0u) << "a free mutex makes no system call";

        // A mutex that another thread holds for 50 ms; a condition wait; a futex wait; a yield.
        std::thread holder ([&] {
            const std::lock_guard<std::mutex> lock (held);
            // Set only once the lock is taken, so the main thread cannot reach held.lock() before
            // the holder owns the mutex.
            holding = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        });
        while (! holding)
            std::this_thread::yield();
        // The number of yields depends on scheduling, so later checks count from this baseline.
        const auto yields = guard.lockWaits();  // the spin above yields
        // The replaced pthread_mutex_lock tries the mutex first; while the holder sleeps that
        // fails, and one lock wait is counted before the real call blocks.
        held.lock();
        held.unlock();
        holder.join();
        EXPECT_EQ (guard.lockWaits(), yields + 1);
        std::condition_variable condition;
        std::unique_lock<std::mutex> waiting (quiet);
        // One call is one count, whether it times out or wakes early.
        condition.wait_for (waiting, std::chrono::milliseconds (1));
        EXPECT_EQ (guard.lockWaits(), yields + 2);
        int word = 0;
        // The private flag is masked off before the operation is compared, so this counts as a
        // futex wait.
        syscall (SYS_futex, &word, FUTEX_WAIT_PRIVATE, 1, nullptr, nullptr, 0);  // the word differs: returns at once
        EXPECT_EQ (guard.lockWaits(), yields + 3);
        sched_yield();
        EXPECT_EQ (guard.lockWaits(), yields + 4);

        char byte;
        ASSERT_EQ (read (pipeEnds[0], &byte, 1), 1);
        usleep (1);
        // 1 write, 2 memory maps, 4 lock waits, the read and the usleep make 9; the spin's yields
        // come on top.
        EXPECT_GE (guard.systemCalls(), 9u);  // thread creation and joining may add their own

        std::thread other ([&] {
            AllocGuard inner;
            write (pipeEnds[1], "y", 1);
            othersWrites = inner.writes();
        });
        other.join();
        EXPECT_EQ (guard.writes(), 1u);

        // This guard sets the filter for the whole thread until it is destroyed, so the outer
        // guard misses the write below as well.
        AllocGuard elsewhere ("no-such-library.so");
        write (pipeEnds[1], "z", 1);
        EXPECT_EQ (elsewhere.writes(), 0u) << "not called from the named library";
    }
    EXPECT_EQ (othersWrites, 1u);
    close (pipeEnds[0]);
    close (pipeEnds[1]);
}

TEST (AllocGuard, CountsChildProcessesOfEveryThread)
{
    const auto before = AllocGuard::childProcessesStarted();
    std::thread ([] {
        pid_t child = 0;
        char* const arguments[] = { const_cast<char*> ("true"), nullptr };
        // The counter goes up before the call is handed on, so a failed spawn counts too, but
        // leaves no child to wait for.
        if (posix_spawnp (&child, "true", nullptr, nullptr, arguments, environ) == 0)
            waitpid (child, nullptr, 0);
    }).join();
    EXPECT_EQ (AllocGuard::childProcessesStarted(), before + 1);
    // The child leaves through _exit, which skips exit handlers and keeps it from running the
    // remaining tests.
    if (const pid_t child = fork(); child == 0)
        _exit (0);
    else if (child > 0)
        waitpid (child, nullptr, 0);
    EXPECT_EQ (AllocGuard::childProcessesStarted(), before + 2);
}

TEST (AllocGuard, QuietCodePasses)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation hooks need a sanitizer build";

    float buffer[64] = {};
    EXPECT_NO_ALLOCATION (for (auto& x : buffer) x += 1.0f);
}

// A static's first use registers its destructor; the C library grows that list by a block of handlers
// now and then, which is not the code's allocation. 40 registrations grow it at least once.
extern "C" int __cxa_atexit (void (*) (void*), void*, void*);
extern "C" void* __dso_handle;

TEST (AllocGuard, LeavesOutTheExitHandlersList)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation hooks need a sanitizer build";

    AllocGuard guard;
    // The list grows by blocks of 32 handlers, so 40 calls must cross into a new block whatever it
    // held before.
    for (int i = 0; i < 40; ++i)
        __cxa_atexit ([] (void*) {}, nullptr, &__dso_handle);
    EXPECT_EQ (guard.allocations(), 0u);
    // An ordinary allocation under the same guard still counts, so the zero above does not come
    // from counting being off.
    void* volatile m = std::malloc (8);
    std::free (m);
    EXPECT_EQ (guard.allocations(), 1u);
}

TEST (TestFolders, PointsXdgFoldersAtAFreshFolderAndRestores)
{
    const auto* before = std::getenv ("XDG_CONFIG_HOME");
    // Copied, because the pointer from getenv may not survive a change to the environment.
    const std::string saved = before != nullptr ? before : "";
    {
        vandrel::test::ScopedXdgFolders folders;
        const juce::File config (std::getenv ("XDG_CONFIG_HOME"));
        EXPECT_TRUE (config.isDirectory());
        EXPECT_TRUE (config.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
        EXPECT_EQ (juce::File (std::getenv ("XDG_DATA_HOME")).getParentDirectory(), config.getParentDirectory());
    }
    const auto* after = std::getenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (after != nullptr ? std::string (after) : std::string(), saved);
}

TEST (CostMeter, SeesThePeakOfEveryThread)
{
    if (! vandrel::test::CostMeter::countsMemory())
        GTEST_SKIP() << "allocation hooks need a sanitizer build";

    vandrel::test::CostMeter meter;
    // Joined before `small` is allocated, so the 24 MiB block is already freed by then.
    std::thread ([] {
        std::vector<char> block (size_t (24) << 20, 1);
        EXPECT_EQ (block[100], 1);
    }).join();
    std::vector<char> small (size_t (1) << 20, 1);
    EXPECT_GE (meter.peakBytes(), size_t (24) << 20);
    EXPECT_LT (meter.peakBytes(), size_t (28) << 20) << "freed blocks leave the count";
}
