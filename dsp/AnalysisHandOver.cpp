#include "dsp/AnalysisHandOver.h"

#include <algorithm>

namespace ModellingDSP::BrastokDSP
{
AnalysisHandOver::AnalysisHandOver (Analysis analysisToRun) : analysis (std::move (analysisToRun)) {}

AnalysisHandOver::~AnalysisHandOver()
{
    stop();
}

void AnalysisHandOver::start (int windowSize)
{
    stop();

    size = std::max (0, windowSize);
    for (auto& w : windows)
        w.assign ((size_t) size, 0.0f);
    readyWindow.store (-1);
    fillWindow = 0;
    lastPostedWindow = 1;

    running.store (true);
    asleep.store (false);
    silenceTold.store (false);
    postsAtStart = windowsPosted.load();
    wakeRequested = false;
    worker = std::thread ([this] { run(); });
}

void AnalysisHandOver::stop()
{
    if (! worker.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock (stopLock);
        running.store (false);
    }
    stopped.notify_all();
    worker.join();
    analysing.store (false);
}

float* AnalysisHandOver::windowToFill() noexcept
{
    if (! running.load (std::memory_order_relaxed) || size == 0)
        return nullptr;

    // Reclaim a window the worker has not taken yet; otherwise the worker has taken the last one posted
    // (and is done with the one before), so the other window is free.
    const int unread = readyWindow.exchange (-1, std::memory_order_acq_rel);
    fillWindow = unread >= 0 ? unread : 1 - lastPostedWindow;
    return windows[fillWindow].data();
}

void AnalysisHandOver::post (double seconds) noexcept
{
    windowSeconds.store (seconds, std::memory_order_relaxed);
    silenceTold.store (false, std::memory_order_relaxed);
    // Sequentially consistent with the worker's going to sleep: either it sees this window or this sees it asleep.
    readyWindow.store (fillWindow);
    lastPostedWindow = fillWindow;
    windowsPosted.fetch_add (1, std::memory_order_relaxed);
    if (asleep.load() && sleepingWorkerCall)
        sleepingWorkerCall();
}

void AnalysisHandOver::wakeIfWaiting()
{
    if (readyWindow.load() < 0)
        return;
    {
        const std::lock_guard<std::mutex> lock (stopLock);
        wakeRequested = true;
    }
    stopped.notify_all();
}

void AnalysisHandOver::run()
{
    using Clock = std::chrono::steady_clock;
    const auto toClock = [] (double seconds) { return std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds)); };

    auto lastTaken = Clock::now();  // the last window taken (or the start)
    auto due = lastTaken + pollInterval;
    auto retry = Clock::duration (pollInterval);
    bool late = false;  // the window due was not there at the last look
    while (running.load (std::memory_order_acquire))
    {
        // Marked busy before taking, so that the audio thread never sees a taken window as idle time.
        analysing.store (true, std::memory_order_release);
        const int slot = readyWindow.exchange (-1, std::memory_order_acq_rel);
        const auto now = Clock::now();
        if (slot >= 0)
        {
            analysis (windows[slot].data(), size, running);
            windowsDone.fetch_add (1, std::memory_order_release);
            lastTaken = Clock::now();  // quiet counts from the end of the analysis: the audio side skips windows meanwhile
        }
        analysing.store (false, std::memory_order_release);

        const double seconds = windowSeconds.load (std::memory_order_relaxed);
        const auto period = seconds > 0.0 ? toClock (seconds) : Clock::duration (pollInterval);
        if (slot >= 0)
        {
            // On time, the schedule keeps its own step (a late wake-up does not push the next one later);
            // after a late window it starts again from this one.
            due = (late || due + period <= now) ? now + period : due + period;
            retry = seconds > 0.0 ? period / 4 : period;
            late = false;
        }
        else
        {
            late = true;
            const auto quiet = now - lastTaken;
            const bool silent = silenceTold.load (std::memory_order_relaxed) || windowsPosted.load (std::memory_order_relaxed) == postsAtStart;
            if ((silent && quiet >= std::max (Clock::duration (sleepAfter), 4 * period)) || quiet >= Clock::duration (quietAfter))
            {
                std::unique_lock<std::mutex> lock (stopLock);
                // Marked asleep before the last look: a window posted after that look is found by wakeIfWaiting.
                asleep.store (true);
                if (readyWindow.load() < 0)
                    stopped.wait (lock, [this] { return wakeRequested || ! running.load (std::memory_order_acquire); });
                wakeRequested = false;
                asleep.store (false);
                looks.fetch_add (1, std::memory_order_relaxed);
                lastTaken = Clock::now();
                retry = seconds > 0.0 ? period / 4 : period;
                continue;
            }
            due = now + retry;
            retry = std::min (retry * 2, Clock::duration (sleepAfter));
        }

        std::unique_lock<std::mutex> lock (stopLock);
        stopped.wait_until (lock, due, [this] { return wakeRequested || ! running.load (std::memory_order_acquire); });
        wakeRequested = false;
        looks.fetch_add (1, std::memory_order_relaxed);
    }
}
} // namespace ModellingDSP::BrastokDSP
