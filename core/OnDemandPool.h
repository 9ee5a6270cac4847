#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vandrel
{
// Background jobs run one at a time, in order, on a thread that exists only while jobs are queued or
// running: idle, no thread waits or wakes (a juce::ThreadPool thread polls its queue every 500 ms).
// Jobs use only their own data, as pool jobs do (see MessageSideLock).
class OnDemandPool
{
public:
    OnDemandPool() = default;
    // Waits for the running job; queued jobs are dropped.
    ~OnDemandPool() { removeAllJobs(); }

    // [any thread, a job included] Queues `job` behind the others.
    void addJob (std::function<void()> job);

    // [any thread but a job's] Drops the queued jobs and waits until the running one, and any it
    // queued meanwhile, have ended.
    void removeAllJobs();

    // [any thread] Jobs queued or running.
    int getNumJobs() const;

private:
    void run();

    mutable std::mutex lock;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    bool working = false;  // the worker has a job or is taking the next one
    std::thread worker;
};
} // namespace vandrel
