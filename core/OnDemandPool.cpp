#include "core/OnDemandPool.h"

namespace vandrel
{
OnDemandPool::~OnDemandPool()
{
    removeAllJobs();
    {
        const std::lock_guard<std::mutex> held (lock);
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

int OnDemandPool::getNumJobs() const
{
    const std::lock_guard<std::mutex> held (lock);
    return (int) jobs.size() + (running ? 1 : 0);
}
} // namespace vandrel
