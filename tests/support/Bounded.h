#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace vandrel::test
{
// Runs `fn` on a thread of its own (a host thread that is neither the test's main thread nor the
// plug-in's message thread) and ends the whole test program with a failure when it has not returned
// within `limit`: a hang fails at once instead of waiting for the test runner's timeout.
// `idle` runs on the calling thread while it waits (a host's message loop, for instance).
template <typename Fn, typename Idle>
void runBounded (const char* what, std::chrono::seconds limit, Fn&& fn, Idle&& idle)
{
    std::promise<void> done;
    auto finished = done.get_future();
    std::thread worker ([&] {
        fn();
        done.set_value();
    });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (finished.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            std::fprintf (stderr, "%s: still running after %lld s, taken as a hang\n", what, (long long) limit.count());
            std::fflush (stderr);
            std::_Exit (3);
        }
        idle();
    }
    worker.join();
}

template <typename Fn>
void runBounded (const char* what, std::chrono::seconds limit, Fn&& fn)
{
    runBounded (what, limit, std::forward<Fn> (fn), [] { std::this_thread::sleep_for (std::chrono::milliseconds (5)); });
}
} // namespace vandrel::test
