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

void AnalysisHandOver::post() noexcept
{
    // Sequentially consistent with the worker's going to sleep: either it sees this window or this sees it asleep.
    readyWindow.store (fillWindow);
    lastPostedWindow = fillWindow;
    windowsPosted.fetch_add (1, std::memory_order_relaxed);
    if (asleep.load() && sleepingWorkerCall)
        sleepingWorkerCall();
}

void AnalysisHandOver::wakeIfWaiting()
{
    if (! asleep.load() || readyWindow.load() < 0)
        return;
    {
        const std::lock_guard<std::mutex> lock (stopLock);
        wakeRequested = true;
    }
    stopped.notify_all();
}

void AnalysisHandOver::run()
{
    int emptyPolls = 0;
    while (running.load (std::memory_order_acquire))
    {
        // Marked busy before taking, so that the audio thread never sees a taken window as idle time.
        analysing.store (true, std::memory_order_release);
        const int slot = readyWindow.exchange (-1, std::memory_order_acq_rel);
        if (slot >= 0)
        {
            analysis (windows[slot].data(), size, running);
            windowsDone.fetch_add (1, std::memory_order_release);
        }
        analysing.store (false, std::memory_order_release);

        if (slot >= 0)
        {
            emptyPolls = 0;
            continue;
        }

        std::unique_lock<std::mutex> lock (stopLock);
        if (++emptyPolls < pollsBeforeSleep)
        {
            stopped.wait_for (lock, pollInterval, [this] { return ! running.load (std::memory_order_acquire); });
            continue;
        }
        // Marked asleep before the last look: a window posted after that look is found by wakeIfWaiting.
        asleep.store (true);
        if (readyWindow.load() < 0)
            stopped.wait (lock, [this] { return wakeRequested || ! running.load (std::memory_order_acquire); });
        wakeRequested = false;
        asleep.store (false);
        emptyPolls = 0;
    }
}
} // namespace ModellingDSP::BrastokDSP
