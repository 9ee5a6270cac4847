#pragma once

// No JUCE here: the thread-sanitised check (tests/tsan) compiles this alone.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ModellingDSP::BrastokDSP
{
// Hands windows of audio from the audio thread to one analysis worker thread of its own, through two
// windows: the audio thread fills the one the worker is not reading and publishes its index through an
// atomic; a window the worker has not taken yet is reclaimed and overwritten by the next one. Posting
// only stores, so the audio thread makes no system call (waking a thread is one), takes no lock and
// allocates nothing. The worker runs the owner's analysis on the window it took.
//
// The worker wakes when the next window is due: the audio time between windows, which each post tells,
// after the last one it took. A window that is late is looked for again after a quarter of that time,
// then after twice as long each time, at most `sleepAfter` apart. The worker sleeps without a time-out
// once nothing came for `sleepAfter` (and at least four windows' time) after the owner told it the input
// went silent (postSilence), or before any post, or once nothing came for `quietAfter`; so an owner in
// silence wakes nothing, while a window that is only slow (an analysis or an audio thread held up on a
// busy machine) never puts the worker to sleep. A window posted to a sleeping worker calls the owner's
// sleeping-worker call (which asks the message side to call wakeIfWaiting). Until the first post tells
// the time between windows, the worker looks every `pollInterval`, backing off the same way.
class AnalysisHandOver
{
public:
    // [worker thread] Analyses `size` samples; should return early once `keepGoing` turns false.
    using Analysis = std::function<void (const float* window, int size, const std::atomic<bool>& keepGoing)>;

    explicit AnalysisHandOver (Analysis analysisToRun);
    ~AnalysisHandOver();

    // [not the audio thread, which must stay out of the audio-side calls meanwhile] Stops the worker
    // (waiting for a running analysis), sizes both windows to `windowSize` zeros and starts the worker.
    void start (int windowSize);
    // [not the audio thread] Stops the worker, waiting for a running analysis. No effect when stopped.
    void stop();

    // [audio thread] The window to fill: never the one the worker may be reading. Null while stopped.
    float* windowToFill() noexcept;
    // [audio thread] Hands over the window last returned by windowToFill; `windowSeconds` is the audio time
    // since the window before (0: unknown, looked for every pollInterval). The worker takes it when due,
    // or once woken when it sleeps.
    void post (double windowSeconds = 0.0) noexcept;
    // [audio thread] The input went silent: no window comes until it sounds again. One relaxed store.
    void postSilence() noexcept { silenceTold.store (true, std::memory_order_relaxed); }
    // [not the audio thread] Wakes the worker when a window waits for it (a worker that sleeps, or one that
    // waits for a later time); otherwise only two loads.
    void wakeIfWaiting();
    // [before start] Called by post() [audio thread] while the worker sleeps: must not block, allocate or
    // make a system call.
    void setSleepingWorkerCall (std::function<void()> call) { sleepingWorkerCall = std::move (call); }
    // [any thread] The worker sleeps without a time-out.
    bool isAsleep() const noexcept { return asleep.load(); }
    // [any thread] From the worker's taking a window until its analysis returned.
    bool isAnalysing() const noexcept { return analysing.load (std::memory_order_acquire); }
    // [any thread] No window waits and no analysis runs: every result of the windows posted so far is out.
    bool isIdle() const noexcept
    {
        return readyWindow.load (std::memory_order_acquire) < 0 && ! analysing.load (std::memory_order_acquire);
    }

    // How often a worker looks for a window before a post told it the time between windows.
    static constexpr std::chrono::milliseconds pollInterval { 10 };
    // Without a window for this long (and for four windows' time), the worker sleeps.
    static constexpr std::chrono::milliseconds sleepAfter { 250 };
    // Without a window for this long, the worker sleeps whatever the owner told (a unit that stopped posting).
    static constexpr std::chrono::milliseconds quietAfter { 2000 };
    // Times the worker woke to look for a window (tests).
    int getLooks() const noexcept { return looks.load (std::memory_order_relaxed); }

    int getWindowSize() const noexcept { return size; }
    // Windows handed over, and windows analysed (a reclaimed window, or one still waiting at a stop, is not).
    int getWindowsPosted() const noexcept { return windowsPosted.load(); }
    int getWindowsDone() const noexcept { return windowsDone.load(); }

private:
    void run(); // [worker thread]

    const Analysis analysis;
    std::function<void()> sleepingWorkerCall;
    int size = 0;
    std::vector<float> windows[2];

    std::atomic<int> readyWindow { -1 }; // the window waiting for the worker, or -1
    int fillWindow = 0;                  // [audio thread] the window windowToFill handed out
    int lastPostedWindow = 1;            // [audio thread]

    std::atomic<bool> running { false };
    std::atomic<bool> analysing { false };
    std::atomic<bool> asleep { false };
    std::atomic<bool> silenceTold { false };  // postSilence since the last post
    int postsAtStart = 0;                     // windowsPosted when the worker started (set before it runs)
    bool wakeRequested = false;             // under stopLock
    std::mutex stopLock;                    // with stopped: wakes a polling or sleeping worker, never the audio thread's
    std::condition_variable stopped;
    std::atomic<int> windowsPosted { 0 }, windowsDone { 0 }, looks { 0 };
    std::atomic<double> windowSeconds { 0.0 };  // the audio time between windows, as the last post told
    std::thread worker;
};
} // namespace ModellingDSP::BrastokDSP
