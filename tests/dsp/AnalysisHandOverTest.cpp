#include "dsp/AnalysisHandOver.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

using ModellingDSP::BrastokDSP::AnalysisHandOver;

namespace
{
template <typename Condition>
bool waitFor (Condition&& condition)
{
    for (int i = 0; i < 5000 && ! condition(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return condition();
}
} // namespace

// While the worker analyses one window, the audio side fills the other: the window under analysis never
// changes, a window waiting for the worker is replaced by a newer one, and the newest is analysed next.
// Filling and posting never allocate and make no system call, not even to wake the waiting worker.
TEST (AnalysisHandOver, WindowUnderAnalysisStaysPutAndTheNewestWaitingOneIsNext)
{
    std::atomic<bool> release { false }, started { false };
    std::mutex seenLock;
    std::vector<float> seenAtStart, seenAtEnd;
    AnalysisHandOver handOver ([&] (const float* window, int size, const std::atomic<bool>& keepGoing)
                               {
                                   const float first = window[0];
                                   started.store (true);
                                   while (! release.load() && keepGoing.load())
                                       std::this_thread::yield();
                                   std::lock_guard<std::mutex> lock (seenLock);
                                   seenAtStart.push_back (first);
                                   seenAtEnd.push_back (window[size - 1]);
                               });
    handOver.start (64);

    auto postWindowOf = [&] (float value)
    {
        const vandrel::test::AllocGuard guard;
        float* window = handOver.windowToFill();
        ASSERT_NE (window, nullptr);
        std::fill (window, window + 64, value);
        handOver.post();
        EXPECT_EQ (guard.allocations() + guard.frees(), 0u);
        EXPECT_EQ (guard.systemCalls(), 0u);
    };

    std::this_thread::sleep_for (std::chrono::milliseconds (20)); // the worker waits for a window
    postWindowOf (1.0f);
    ASSERT_TRUE (waitFor ([&] { return started.load(); }));
    EXPECT_TRUE (handOver.isAnalysing());
    for (float value : { 2.0f, 3.0f, 4.0f }) // each replaces the one before while window 1 is analysed
        postWindowOf (value);
    EXPECT_FALSE (handOver.isIdle());
    release.store (true);
    ASSERT_TRUE (waitFor ([&] { return handOver.isIdle(); }));

    std::lock_guard<std::mutex> lock (seenLock);
    EXPECT_EQ (seenAtStart, (std::vector<float> { 1.0f, 4.0f }));
    EXPECT_EQ (seenAtEnd, (std::vector<float> { 1.0f, 4.0f }));
    EXPECT_EQ (handOver.getWindowsPosted(), 4);
    EXPECT_EQ (handOver.getWindowsDone(), 2);
}

// Stopping waits for a running analysis (told to stop early); a stopped hand-over hands out no window.
TEST (AnalysisHandOver, StopEndsARunningAnalysisAndHandsOutNothing)
{
    std::atomic<bool> started { false }, stoppedEarly { false };
    AnalysisHandOver handOver ([&] (const float*, int, const std::atomic<bool>& keepGoing)
                               {
                                   started.store (true);
                                   while (keepGoing.load())
                                       std::this_thread::yield();
                                   stoppedEarly.store (true);
                               });
    EXPECT_EQ (handOver.windowToFill(), nullptr);
    handOver.start (16);
    handOver.windowToFill();
    handOver.post();
    ASSERT_TRUE (waitFor ([&] { return started.load(); }));
    handOver.stop();
    EXPECT_TRUE (stoppedEarly.load());
    EXPECT_FALSE (handOver.isAnalysing());
    EXPECT_EQ (handOver.windowToFill(), nullptr);
}

// A worker that found no window for a while sleeps without a time-out: a window posted then waits (the
// audio side only calls the owner's sleeping-worker call, with no system call) until the message side
// wakes the worker, which analyses it and polls again.
TEST (AnalysisHandOver, IdleWorkerSleepsUntilWokenForAWaitingWindow)
{
    std::atomic<int> analysed { 0 }, calls { 0 };
    AnalysisHandOver handOver ([&] (const float*, int, const std::atomic<bool>&) { ++analysed; });
    handOver.setSleepingWorkerCall ([&] { ++calls; });
    handOver.start (16);
    handOver.wakeIfWaiting();  // nothing waits: no effect
    ASSERT_TRUE (waitFor ([&] { return handOver.isAsleep(); }));

    EXPECT_EQ (calls.load(), 0);
    {
        const vandrel::test::AllocGuard guard;
        handOver.windowToFill();
        handOver.post();
        EXPECT_EQ (guard.systemCalls() + guard.allocations(), 0u);
    }
    EXPECT_EQ (calls.load(), 1);
    std::this_thread::sleep_for (AnalysisHandOver::pollInterval * 5);
    EXPECT_EQ (analysed.load(), 0);
    EXPECT_FALSE (handOver.isIdle());

    handOver.wakeIfWaiting();
    ASSERT_TRUE (waitFor ([&] { return handOver.isIdle(); }));
    EXPECT_EQ (analysed.load(), 1);
    EXPECT_FALSE (handOver.isAsleep());

    handOver.stop();  // a sleeping worker stops too
    handOver.start (16);
    ASSERT_TRUE (waitFor ([&] { return handOver.isAsleep(); }));
    handOver.stop();
    EXPECT_FALSE (handOver.isAsleep());
}

// A worker sleeps only once the owner said the input went silent (or never posted, or stopped posting for
// long). Windows that are merely slow, because the analysis takes longer than the quiet time (the owner
// skips windows meanwhile) or because the posting thread is held up, never put it to sleep: waking it
// again would be the audio side's business. Then silence puts it to sleep as before.
TEST (AnalysisHandOver, OnlySilencePutsAPostingOwnersWorkerToSleep)
{
    using namespace std::chrono;
    std::atomic<int> analysed { 0 }, sleepingCalls { 0 };
    AnalysisHandOver handOver ([&] (const float*, int, const std::atomic<bool>& keepGoing) {
        const auto end = steady_clock::now() + AnalysisHandOver::sleepAfter + milliseconds (100);
        while (keepGoing.load() && steady_clock::now() < end)
            std::this_thread::sleep_for (milliseconds (5));
        ++analysed;
    });
    handOver.setSleepingWorkerCall ([&] { ++sleepingCalls; });
    handOver.start (16);

    // As an owner posts: a window every 5 ms of audio, none while the worker analyses; then a hold-up of
    // the posting thread longer than the quiet time, then windows again.
    const auto play = [&] (milliseconds length) {
        const auto end = steady_clock::now() + length;
        while (steady_clock::now() < end)
        {
            if (! handOver.isAnalysing() && handOver.windowToFill() != nullptr)
                handOver.post (0.005);
            std::this_thread::sleep_for (milliseconds (5));
        }
    };
    play (milliseconds (1200));
    std::this_thread::sleep_for (AnalysisHandOver::sleepAfter + milliseconds (150));
    play (milliseconds (400));
    EXPECT_EQ (sleepingCalls.load(), 0);
    EXPECT_FALSE (handOver.isAsleep());
    EXPECT_GE (analysed.load(), 2);

    ASSERT_TRUE (waitFor ([&] { return handOver.isIdle(); }));
    handOver.postSilence();
    EXPECT_TRUE (waitFor ([&] { return handOver.isAsleep(); }));
    handOver.stop();
}
