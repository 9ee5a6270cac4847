#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>

// The one background thread of a 3D cabinet. It runs, in order, the jobs posted from outside (cabinet changes)
// and, when the audio thread asks for one, the regeneration. The audio thread's request is one atomic store
// and one semaphore release: it never allocates, never takes a lock and never waits.
class CabWorker
{
public:
    explicit CabWorker (std::function<void()> regenerationJob);
    // Stops the thread (see stop).
    ~CabWorker();

    // [any thread but audio] Queues a job behind those already queued.
    void post (std::function<void()> job);

    // [audio thread] Asks for one run of the regeneration job after the queued jobs.
    void requestRegeneration() noexcept;

    // [owner's destructor] Jobs not started are dropped, the running one is waited for, and the thread ends;
    // posts and requests after it do nothing. Jobs test their owner's alive flag to end early.
    void stop();

    // [any thread] Nothing queued, requested or running (tests and benchmarks wait for it).
    bool isIdle() const;

private:
    void run();

    std::function<void()> regenerate;
    mutable std::mutex queueLock;  // the queue only; never held while a job runs
    std::deque<std::function<void()>> jobs;
    std::counting_semaphore<> wake { 0 };
    std::atomic<bool> regenerationWanted { false };
    std::atomic<bool> busy { false };
    std::atomic<bool> stopping { false };
    std::thread thread;
};
