#include "core/AudioWakeUp.h"

#include "core/MessageSide.h"

#include <thread>

namespace RadeRedavuvo2
{
// One per process while any AudioWakeUp lives.
class AudioWakeUp::Waker
{
public:
    Waker() : thread ([this] { run(); }) {}

    ~Waker()
    {
        stopping.store (true, std::memory_order_release);
        wake();
        thread.join();
        alive.revoke();
    }

    void add (AudioWakeUp& client) { clients.addIfNotAlreadyThere (&client); }
    void remove (AudioWakeUp& client) { clients.removeFirstMatchingValue (&client); }

    void wake() noexcept
    {
        wakeUps.fetch_add (1, std::memory_order_release);
        wakeUps.notify_one();
    }

private:
    void run()
    {
        unsigned seen = 0;
        for (;;)
        {
            wakeUps.wait (seen, std::memory_order_acquire);
            seen = wakeUps.load (std::memory_order_acquire);
            if (stopping.load (std::memory_order_acquire))
                return;
            alive.post ([this] { serve(); });
        }
    }

    // [message thread]
    void serve()
    {
        // A client's work may destroy clients, so each is looked up again before it is served; the
        // waker itself lives until this call ends.
        const juce::SharedResourcePointer<Waker> keep;
        const auto due = clients;
        for (auto* client : due)
            if (clients.contains (client) && client->requested.exchange (false, std::memory_order_acq_rel) && client->work)
                client->work();
    }

    juce::Array<AudioWakeUp*> clients;  // message side
    std::atomic<unsigned> wakeUps { 0 };
    std::atomic<bool> stopping { false };
    AliveToken alive;
    std::thread thread;
};

AudioWakeUp::AudioWakeUp (std::function<void()> messageSideWork) : work (std::move (messageSideWork))
{
    waker->add (*this);
}

AudioWakeUp::~AudioWakeUp()
{
    waker->remove (*this);
}

void AudioWakeUp::request() noexcept
{
    if (! requested.exchange (true, std::memory_order_acq_rel))
        waker->wake();
}
} // namespace RadeRedavuvo2
