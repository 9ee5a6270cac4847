#include "core/AudioWakeUp.h"
#include "tests/support/AllocGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using RadeRedavuvo2::AudioWakeUp;

namespace
{
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Requests from a thread of its own, one per millisecond for `ms`; returns the system calls they made.
std::size_t requestEveryMillisecond (AudioWakeUp& wake, int ms, std::atomic<bool>& running)
{
    std::size_t calls = 0;
    std::thread audio ([&] {
        for (int i = 0; i < ms; ++i)
        {
            {
                const vandrel::test::AllocGuard guard;
                wake.request();
                calls += guard.systemCalls() + guard.allocations();
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        running = false;
    });
    while (running)
        pump (5);
    audio.join();
    return calls;
}
} // namespace

// Without an editor, a quiet spell's first request wakes the message side; requests that keep coming (one
// per block) are served by the follow-up ticks and wake nothing more: the requesting thread makes a system
// call or two (one more if a tick finds a gap in the requests), not one per block. The work runs on the
// message thread, about every follow-up tick.
// With a driver (an open editor), requests make no system call and the work runs at the driver's ticks.
TEST (AudioWakeUp, BlocksOfRequestsWakeOnceAndNotAtAllWhileDriven)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::atomic<int> runs { 0 }, elsewhere { 0 };
    AudioWakeUp wake ([&] {
        ++runs;
        elsewhere += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
    });

    std::atomic<bool> running { true };
    const auto calls = requestEveryMillisecond (wake, 400, running);
    EXPECT_LE (calls, 3u);
    EXPECT_GE (runs.load(), 3);
    EXPECT_EQ (elsewhere.load(), 0);

    pump (4 * AudioWakeUp::followUpMilliseconds);  // the follow-up ticks end
    const int afterQuiet = runs.load();
    pump (200);
    EXPECT_EQ (runs.load(), afterQuiet) << "nothing runs while nothing is requested";

    {
        AudioWakeUp::Driver driver;
        running = true;
        EXPECT_EQ (requestEveryMillisecond (wake, 100, running), 0u);
        const int beforeServe = runs.load();
        driver.serve();
        EXPECT_EQ (runs.load(), beforeServe + 1);
        driver.serve();
        EXPECT_EQ (runs.load(), beforeServe + 1) << "served once per request";
        wake.request();
    }
    // A request left when the editor goes is served by the follow-up ticks.
    const int beforeClose = runs.load();
    for (int i = 0; i < 200 && runs.load() == beforeClose; ++i)
        pump (10);
    EXPECT_EQ (runs.load(), beforeClose + 1);
}

// A mark wakes nothing, even with no editor open: the work waits for the next serve of the marks (an
// editor's tick here), and a request made after a mark still wakes the message side, which serves both at
// once.
TEST (AudioWakeUp, MarksWakeNothingAndWaitForTheNextServe)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::atomic<int> runs { 0 };
    AudioWakeUp wake ([&] { ++runs; });

    std::size_t calls = 0;
    std::thread audio ([&] {
        for (int i = 0; i < 50; ++i)
        {
            const vandrel::test::AllocGuard guard;
            wake.mark();
            calls += guard.systemCalls() + guard.allocations();
        }
    });
    audio.join();
    EXPECT_EQ (calls, 0u);
    pump (200);
    EXPECT_EQ (runs.load(), 0) << "a mark woke the message side";
    {
        AudioWakeUp::Driver driver;
        driver.serve();
        EXPECT_EQ (runs.load(), 1);
    }

    wake.mark();
    wake.request();
    for (int i = 0; i < 200 && runs.load() < 2; ++i)
        pump (10);
    pump (4 * AudioWakeUp::followUpMilliseconds);
    EXPECT_EQ (runs.load(), 2);
}
