/*
 * Runs posted jobs and regeneration requests on one thread that sleeps on a semaphore. Callers
 * first record the work, in the queue or in a flag, and then release the semaphore; run wakes and
 * drains both before sleeping again.
 */
#include "cabinet/CabWorker.h"

CabWorker::CabWorker (std::function<void()> regenerationJob)
    : regenerate (std::move (regenerationJob)), thread ([this] { run(); })
{
}

CabWorker::~CabWorker()
{
    stop();
}

void CabWorker::post (std::function<void()> job)
{
    if (stopping.load())
        return;
    {
        const std::lock_guard<std::mutex> lock (queueLock);
        jobs.push_back (std::move (job));
    }
    wake.release();
}

void CabWorker::requestRegeneration() noexcept
{
    if (stopping.load (std::memory_order_relaxed))
        return;
    regenerationWanted.store (true, std::memory_order_release);
    wake.release();
}

void CabWorker::stop()
{
    // The exchange lets only the first call proceed, so the destructor may follow an explicit
    // stop.
    if (stopping.exchange (true))
        return;

    wake.release();
    if (thread.joinable())
        thread.join();

    const std::lock_guard<std::mutex> lock (queueLock);
    jobs.clear();
}

bool CabWorker::isIdle() const
{
    const std::lock_guard<std::mutex> lock (queueLock);
    // run takes work and sets busy under this same lock, so a job just leaving the queue is not
    // mistaken for idleness.
    return jobs.empty() && ! regenerationWanted.load() && ! busy.load();
}

void CabWorker::run()
{
    for (;;)
    {
        wake.acquire();

        for (;;)
        {
            if (stopping.load())
                return;

            std::function<void()> job;
            bool regeneration = false;
            {
                const std::lock_guard<std::mutex> lock (queueLock);
                if (! jobs.empty())
                {
                    job = std::move (jobs.front());
                    jobs.pop_front();
                }
                else
                {
                    // Reached only with an empty queue, so jobs go first. Requests made before
                    // this point collapse into one run; one arriving during the run causes
                    // another.
                    regeneration = regenerationWanted.exchange (false);
                }
                busy = job != nullptr || regeneration;
            }

            if (job)
                job();
            else if (regeneration)
                regenerate();
            else
                break;

            busy = false;
        }
    }
}
