/*
 * Runs queued jobs on one lazily started thread, and builds two process-wide helpers on that pool.
 * The worker takes a job under the lock, runs it unlocked, then reports idle once the queue is
 * empty. The lock guards the queue and both flags. A job must not let an exception out, since that
 * would end the process, so both helpers catch what their work throws.
 */
#include "core/OnDemandPool.h"

#include <atomic>
#include <exception>
#include <utility>

namespace vandrel
{
OnDemandPool::~OnDemandPool()
{
    removeAllJobs();
    {
        const std::lock_guard<std::mutex> held (lock);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void OnDemandPool::addJob (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> held (lock);
        jobs.push_back (std::move (job));
        if (! worker.joinable())
            worker = std::thread ([this] { run(); });
    }
    wake.notify_one();
}

void OnDemandPool::run()
{
    std::unique_lock<std::mutex> held (lock);
    for (;;)
    {
        wake.wait (held, [this] { return stopping || ! jobs.empty(); });
        if (stopping)
            return;
        auto job = std::move (jobs.front());
        jobs.pop_front();
        // Set under the same lock as the pop, so removeAllJobs never sees a taken job as neither
        // queued nor running.
        running = true;
        held.unlock();
        job();
        job = nullptr;  // the job's captures go on this thread, before the pool counts it done
        held.lock();
        running = false;
        if (jobs.empty())
            idle.notify_all();
    }
}

void OnDemandPool::removeAllJobs()
{
    std::unique_lock<std::mutex> held (lock);
    jobs.clear();
    idle.wait (held, [this] { return ! running && jobs.empty(); });
}

void runSideBySide (const std::function<void()>& here, const std::function<void()>& beside)
{
    static OnDemandPool helper;
    static std::atomic<bool> helperTaken { false };

    if (helperTaken.exchange (true, std::memory_order_acquire))
    {
        here();
        beside();
        return;
    }

    // The job refers to this frame: it is waited for on every way out, a throw from `here` included.
    struct Hand
    {
        std::mutex lock;
        std::condition_variable signal;
        bool done = false, released = false;
        std::exception_ptr failure; // what `beside` threw

        void wait()
        {
            std::unique_lock<std::mutex> held (lock);
            signal.wait (held, [this] { return done; });
            // wait() runs twice on the normal path, once by call and once from the destructor. The
            // exchange frees the helper just once; a second store could release another caller's
            // claim.
            if (! std::exchange (released, true))
                helperTaken.store (false, std::memory_order_release);
        }

        ~Hand() { wait(); }
    } hand;

    helper.addJob ([&hand, &beside]
    {
        std::exception_ptr failure;
        try
        {
            beside();
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> held (hand.lock);
        hand.failure = failure;
        hand.done = true;
        // Notified with the lock still held: the waiter cannot return and destroy `hand` until
        // this thread has finished with it.
        hand.signal.notify_one();
    });
    here();
    hand.wait();
    if (hand.failure != nullptr)
        std::rethrow_exception (hand.failure);
}

void runInBackground (std::function<void()> job)
{
    static OnDemandPool worker;
    worker.addJob ([job = std::move (job)]
    {
        try
        {
            job();
        }
        catch (...)
        {
        }
    });
}

int OnDemandPool::getNumJobs() const
{
    const std::lock_guard<std::mutex> held (lock);
    return (int) jobs.size() + (running ? 1 : 0);
}
} // namespace vandrel
