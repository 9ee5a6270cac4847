#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace vandrel::test
{
// What an audio thread spent on its blocks while a host swapped gear, in ms of that thread's CPU time
// (time it waited for a core on a busy machine does not count).
struct SwapLoad
{
    double steadyWorst = 0.0, swapWorst = 0.0;  // ms
    int steadyBlocks = 0, swapBlocks = 0, restores = 0;
};

// Plays blocks (`play (blockIndex)`) on an audio thread of its own at the real-time pace of `blockSeconds`
// while the calling thread restores rig 0, then rig 1 (`restore (rig)`), letting each play steadily for 1.5 s
// once 2 s have built its gear; then restores them in turn every 50 ms for 10 s. Restores that take longer
// than 50 ms (a plug-in that serialises them with its gear builds) simply make fewer.
template <typename Play, typename Restore>
SwapLoad measureSwapLoad (double blockSeconds, Play&& play, Restore&& restore)
{
    const auto cpuMs = [] {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1.0e3 + (double) t.tv_nsec * 1.0e-6;
    };
    enum Phase { warmUp, steady, swapping, done };
    std::atomic<int> phase { warmUp };
    double worst[done] {};
    int blocks[done] {};

    std::thread audio ([&] {
        const auto period = std::chrono::microseconds ((long long) (blockSeconds * 1.0e6));
        auto next = std::chrono::steady_clock::now();
        for (int block = 0;; ++block)
        {
            const int now = phase.load();
            if (now == done)
                break;
            const double start = cpuMs();
            play (block);
            worst[now] = std::max (worst[now], cpuMs() - start);
            ++blocks[now];
            // A thread that fell far behind starts again from now rather than racing to catch up.
            next += period;
            if (std::chrono::steady_clock::now() > next + std::chrono::milliseconds (50))
                next = std::chrono::steady_clock::now();
            std::this_thread::sleep_until (next);
        }
    });

    for (int rig = 0; rig < 2; ++rig)
    {
        phase = warmUp;
        restore (rig);
        std::this_thread::sleep_for (std::chrono::seconds (2));
        phase = steady;
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    }

    SwapLoad load;
    phase = swapping;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (auto next = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() < end;)
    {
        ++load.restores;
        restore (load.restores % 2);
        next += std::chrono::milliseconds (50);
        std::this_thread::sleep_until (next);
    }
    phase = done;
    audio.join();

    load.steadyWorst = worst[steady];
    load.swapWorst = worst[swapping];
    load.steadyBlocks = blocks[steady];
    load.swapBlocks = blocks[swapping];
    return load;
}
} // namespace vandrel::test
