#include "core/OnDemandPool.h"

namespace vandrel
{
void OnDemandPool::addJob (std::function<void()> job)
{
    std::thread finished;
    {
        const std::lock_guard<std::mutex> held (lock);
        jobs.push_back (std::move (job));
        if (working)
            return;
        // The last worker decided to end under this lock and touches nothing of the pool after.
        finished = std::move (worker);
        working = true;
        worker = std::thread ([this] { run(); });
    }
    if (finished.joinable())
        finished.join();
}

void OnDemandPool::run()
{
    for (;;)
    {
        std::function<void()> job;
        {
            const std::lock_guard<std::mutex> held (lock);
            if (jobs.empty())
            {
                working = false;
                idle.notify_all();
                return;
            }
            job = std::move (jobs.front());
            jobs.pop_front();
        }
        job();
        job = nullptr;  // the job's captures go on this thread, before the pool counts it done
    }
}

void OnDemandPool::removeAllJobs()
{
    std::thread last;
    {
        std::unique_lock<std::mutex> held (lock);
        jobs.clear();
        idle.wait (held, [this] { return ! working; });
        last = std::move (worker);
    }
    if (last.joinable())
        last.join();
}

int OnDemandPool::getNumJobs() const
{
    const std::lock_guard<std::mutex> held (lock);
    return (int) jobs.size() + (working ? 1 : 0);
}
} // namespace vandrel
