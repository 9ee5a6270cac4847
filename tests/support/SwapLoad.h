#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

// Under AddressSanitizer, the gear that the message thread builds and frees would interrupt the audio
// thread as the plug-in itself does not. The runtime gives a large block's shadow back to the system when
// it unpoisons the block, checked code then reads that shadow as the shared zero page, and poisoning the
// freed block copies each such page on its first write: every copy is a TLB shootdown, an interrupt to each
// other processor running the process (one per 32 KB of heap, about 180 for one 5.76 MB reverb tank),
// which the audio thread's CPU clock counts. Shadow cleared with zeros instead stays private; the checks
// are the same. This header is included by one file of each host program.
#if defined(__SANITIZE_ADDRESS__)
    #define VANDREL_SWAP_LOAD_ASAN 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer)
        #define VANDREL_SWAP_LOAD_ASAN 1
    #endif
#endif
#if defined(VANDREL_SWAP_LOAD_ASAN)
extern "C" const char* __asan_default_options()
{
    return "clear_shadow_mmap_threshold=1073741824"; // bytes of shadow: any block's shadow is zero-filled
}
#endif

namespace vandrel::test
{
// The time the hypervisor took from `processor` (hundredths of a second, the "steal" column of the
// /proc/stat open on `fd`); -1 where it cannot be read. `text` is the read buffer.
inline long long stealTicks (int fd, int processor, std::vector<char>& text)
{
    if (fd < 0 || processor < 0)
        return -1;
    const auto size = pread (fd, text.data(), text.size() - 1, 0);
    if (size <= 0)
        return -1;
    text[(size_t) size] = 0;
    char label[32];
    std::snprintf (label, sizeof label, "\ncpu%d ", processor);
    const char* line = std::strstr (text.data(), label);
    long long v[8] {};
    if (line == nullptr
        || std::sscanf (line + std::strlen (label), "%lld %lld %lld %lld %lld %lld %lld %lld", v, v + 1, v + 2, v + 3,
                        v + 4, v + 5, v + 6, v + 7) != 8)
        return -1;
    return v[7];
}

// Starts an audio thread that plays blocks (`play (blockIndex)`) at the real-time pace of `blockSeconds`
// until `phase` reads `done`. Each block's cost, in ms of the thread's CPU time, goes to
// `record (phase, cost)`; a block during which the hypervisor took time from the thread's processor, or the
// kernel moved the thread to another one, goes to `disturbed (phase)` instead (see measureSwapLoad).
template <typename Play, typename Record, typename Disturbed>
std::thread startPacedAudioThread (double blockSeconds, const std::atomic<int>& phase, int done, Play& play, Record record,
                                   Disturbed disturbed)
{
    return std::thread ([blockSeconds, &phase, done, &play, record, disturbed]() mutable {
        const auto cpuMs = [] {
            timespec t {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
            return (double) t.tv_sec * 1.0e3 + (double) t.tv_nsec * 1.0e-6;
        };
        const int stat = open ("/proc/stat", O_RDONLY | O_CLOEXEC);
        std::vector<char> statText (1 << 16);
        const auto period = std::chrono::microseconds ((long long) (blockSeconds * 1.0e6));
        auto next = std::chrono::steady_clock::now();
        for (int block = 0;; ++block)
        {
            const int now = phase.load();
            if (now == done)
                break;
            const int processor = sched_getcpu();
            const auto stolen = stealTicks (stat, processor, statText);
            const double start = cpuMs();
            play (block);
            const double cost = cpuMs() - start;
            if (sched_getcpu() != processor || stealTicks (stat, processor, statText) != stolen)
                disturbed (now);
            else
                record (now, cost);
            // A thread that fell far behind starts again from now rather than racing to catch up.
            next += period;
            if (std::chrono::steady_clock::now() > next + std::chrono::milliseconds (50))
                next = std::chrono::steady_clock::now();
            std::this_thread::sleep_until (next);
        }
        if (stat >= 0)
            close (stat);
    });
}

// What an audio thread spent on its blocks while a host swapped gear, in ms of that thread's CPU time
// (time it waited for a core on a busy machine does not count).
struct SwapLoad
{
    double steadyWorst = 0.0, swapWorst = 0.0;  // ms
    double steadyP99 = 0.0, swapP99 = 0.0;      // ms: the cost 99% of the phase's blocks stay within
    int steadyBlocks = 0, swapBlocks = 0, restores = 0;
    int steadyDisturbed = 0, swapDisturbed = 0;  // blocks left out (see measureSwapLoad)
};

// Plays blocks (`play (blockIndex)`) on an audio thread of its own at the real-time pace of `blockSeconds`
// while the calling thread restores rig 0, then rig 1 (`restore (rig)`), letting each play steadily for 3 s
// once 2 s have built its gear; then restores them in turn every 50 ms for 6 s (and at least 12 times), as long
// as both rigs' steady play together, so that both phases' worst blocks are drawn from as many blocks. Restores that take longer
// than 50 ms (a plug-in that serialises them with its gear builds) simply make fewer.
//
// During steady play the calling thread restores the two rigs in turn every 50 ms into a second instance
// that does not play (`restoreElsewhere (rig)`), so that the machine carries the same gear builds in both
// phases. On two processors the builds beside the audio thread make every block of theirs up to three
// times slower (memory traffic, not work of the audio thread); with the same builds in both phases, what
// the swapping phase adds is the played instance's own work of taking gear over.
//
// A block during which the hypervisor took time from the thread's processor, or the kernel moved the
// thread to another one, counts in neither phase: on a virtual machine the thread's CPU clock runs on
// while the hypervisor runs something else (a fixed 0.9 ms loop reads up to 24 ms under load, every such
// block with stolen time). A switch by the guest's own scheduler is no reason: its CPU clock stops then.
// On a quiet machine no block is left out.
template <typename Play, typename Restore, typename RestoreElsewhere>
SwapLoad measureSwapLoad (double blockSeconds, Play&& play, Restore&& restore, RestoreElsewhere&& restoreElsewhere)
{
    enum Phase { warmUp, steady, swapping, done };
    std::atomic<int> phase { warmUp };
    double worst[done] {};
    int blocks[done] {}, disturbed[done] {};
    std::vector<double> costs[done];
    for (auto& phaseCosts : costs)
        phaseCosts.reserve ((size_t) (8.0 / blockSeconds));

    auto audio = startPacedAudioThread (
        blockSeconds, phase, done, play,
        [&] (int now, double cost) {
            worst[now] = std::max (worst[now], cost);
            costs[now].push_back (cost);
            ++blocks[now];
        },
        [&] (int now) { ++disturbed[now]; });

    // Restores in turn every 50 ms for `time`, and on until `atLeast` are made (on a busy machine a restore
    // can take longer than the whole time); the number made.
    const auto restoreInTurn = [] (auto&& restoreRig, std::chrono::seconds time, int atLeast = 0) {
        int made = 0;
        const auto end = std::chrono::steady_clock::now() + time;
        for (auto next = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() < end || made < atLeast;)
        {
            ++made;
            restoreRig (made % 2);
            next += std::chrono::milliseconds (50);
            std::this_thread::sleep_until (next);
        }
        return made;
    };

    const auto steadyTime = std::chrono::seconds (3);
    for (int rig = 0; rig < 2; ++rig)
    {
        phase = warmUp;
        restore (rig);
        std::this_thread::sleep_for (std::chrono::seconds (2));
        phase = steady;
        restoreInTurn (restoreElsewhere, steadyTime);
    }

    SwapLoad load;
    phase = swapping;
    load.restores = restoreInTurn (restore, 2 * steadyTime, 12);
    phase = done;
    audio.join();

    const auto p99 = [] (std::vector<double>& phaseCosts) {
        if (phaseCosts.empty())
            return 0.0;
        const auto at = phaseCosts.begin() + (std::ptrdiff_t) ((double) (phaseCosts.size() - 1) * 0.99);
        std::nth_element (phaseCosts.begin(), at, phaseCosts.end());
        return *at;
    };
    load.steadyP99 = p99 (costs[steady]);
    load.swapP99 = p99 (costs[swapping]);
    load.steadyWorst = worst[steady];
    load.swapWorst = worst[swapping];
    load.steadyBlocks = blocks[steady];
    load.swapBlocks = blocks[swapping];
    load.steadyDisturbed = disturbed[steady];
    load.swapDisturbed = disturbed[swapping];
    return load;
}

// Whether taking gear over stayed within the bounds: swapping's worst block and the cost 99% of its blocks
// stay within are each at most twice steady play's. A fault that works on the audio thread at each swap
// shows in the 99th percentile too: with five slots changing every 50 ms, more than 1% of blocks take a unit over.
inline bool withinTwiceSteady (const SwapLoad& load)
{
    return load.swapWorst <= 2.0 * load.steadyWorst && load.swapP99 <= 2.0 * load.steadyP99;
}

// measureSwapLoad until withinTwiceSteady, at most `attempts` times; the last measurement. A single stall of
// the machine (an interrupt burst, a page-cache flush) can land in either phase of one run; a real cost of
// taking gear over shows in every run. Each run is printed.
template <typename Play, typename Restore, typename RestoreElsewhere>
SwapLoad measureSwapLoadRepeated (const char* name, int attempts, double blockSeconds, Play&& play, Restore&& restore,
                                  RestoreElsewhere&& restoreElsewhere)
{
    SwapLoad load;
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        load = measureSwapLoad (blockSeconds, play, restore, restoreElsewhere);
        std::printf ("%s ms of audio-thread CPU per block, worst / 99th percentile: steady %.3f / %.3f (%d blocks, "
                     "%d disturbed), swapping %.3f / %.3f (%d blocks, %d disturbed, %d restores)\n",
                     name, load.steadyWorst, load.steadyP99, load.steadyBlocks, load.steadyDisturbed, load.swapWorst,
                     load.swapP99, load.swapBlocks, load.swapDisturbed, load.restores);
        if (withinTwiceSteady (load))
            break;
    }
    return load;
}
} // namespace vandrel::test
