#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vandrel
{
// Background jobs run one at a time, in order, on one thread made for the first job and kept until the
// pool goes. Idle, that thread blocks on a condition without a time-out: nothing waits or wakes (a
// juce::ThreadPool thread polls its queue every 500 ms), and no thread is made and ended per job, whose
// stack mappings would cost every thread of the process (the audio thread's included) a TLB shoot-down.
// Jobs use only their own data, as pool jobs do (see MessageSideLock).
class OnDemandPool
{
public:
    OnDemandPool() = default;
    // Waits for the running job; queued jobs are dropped.
    ~OnDemandPool();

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
    std::condition_variable idle, wake;
    std::deque<std::function<void()>> jobs;
    bool running = false;   // the worker runs a job
    bool stopping = false;  // the pool is going: the worker ends
    std::thread worker;
};

// [any thread but a job's] Runs `beside` on a helper thread of the process while `here` runs on the calling
// thread, and returns once both have ended: two independent pieces of set-up work (each using only its own
// data, waiting for no other thread) take the time of the longer one. While another caller has the helper,
// both run here, one after the other. What `beside` throws is thrown here once both have ended (a throw
// from `here` goes first). The helper is an OnDemandPool: made at the first call, idle without waking.
void runSideBySide (const std::function<void()>& here, const std::function<void()>& beside);

// [any thread] Queues `job` on a worker of the process (an OnDemandPool of its own, made at the first call,
// idle without waking), for work that uses only its own data and that nobody waits for; what it throws is
// dropped.
void runInBackground (std::function<void()> job);
} // namespace vandrel
