#include "core/AudioWakeUp.h"

#include "core/MessageSide.h"

#include <thread>

namespace RadeRedavuvo2
{
// One per process while any AudioWakeUp or Driver lives.
class AudioWakeUp::Waker : private juce::Timer
{
public:
    Waker() : thread ([this] { run(); }) {}

    ~Waker() override
    {
        stopTimer();
        stopping.store (true);
        wakeUps.fetch_add (1);
        wakeUps.notify_one();
        thread.join();
        alive.revoke();
    }

    void add (AudioWakeUp& client) { clients.addIfNotAlreadyThere (&client); }
    void remove (AudioWakeUp& client) { clients.removeFirstMatchingValue (&client); }

    // [any thread] A client was marked. Sequentially consistent with the follow-up tick's clearing of
    // `following` and its look at the marks: either the tick sees this mark or this sees the tick gone.
    void marked() noexcept
    {
        anyMarked.store (true);
        if (drivers.load() > 0 || following.load() || woken.exchange (true))
            return;
        wakeUps.fetch_add (1);
        wakeUps.notify_one();
    }

    // [any thread] A client was marked without a wake-up: served by whatever serves next.
    void markedQuietly() noexcept { anyMarked.store (true); }

    // [message thread]
    void attachDriver()
    {
        drivers.fetch_add (1);
        following.store (false);
        stopTimer();
    }

    void detachDriver()
    {
        // Marks left when the editor goes are served by the follow-up timer.
        if (drivers.fetch_sub (1) == 1)
            startFollowUp();
    }

    // [message thread] Runs every marked client's work; true when one ran.
    bool serve()
    {
        // A client's work may destroy clients, so each is looked up again before it is served; the
        // waker itself lives until this call ends.
        if (! anyMarked.exchange (false))
            return false;  // an editor's tick costs one exchange while nothing is marked
        const juce::SharedResourcePointer<Waker> keep;
        bool served = false;
        const auto due = clients;
        for (auto* client : due)
            if (clients.contains (client) && client->takeMarks())
            {
                served = true;
                if (client->work)
                    client->work();
            }
        return served;
    }

private:
    void run()
    {
        unsigned seen = 0;
        for (;;)
        {
            wakeUps.wait (seen);
            seen = wakeUps.load();
            if (stopping.load())
                return;
            alive.post ([this] {
                // The follow-up ticks start first: a request made from here on waits for them.
                if (drivers.load() == 0)
                    startFollowUp();
                woken.store (false);
                serve();
            });
        }
    }

    void startFollowUp()
    {
        following.store (true);
        if (! isTimerRunning())
            startTimer (followUpMilliseconds);
    }

    void timerCallback() override
    {
        following.store (false);
        if (drivers.load() == 0 && serve())
            following.store (true);
        else
            stopTimer();
    }

    juce::Array<AudioWakeUp*> clients;  // message side
    std::atomic<unsigned> wakeUps { 0 };
    std::atomic<bool> stopping { false }, following { false }, woken { false }, anyMarked { false };
    std::atomic<int> drivers { 0 };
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
    if (! requested.exchange (true))
        waker->marked();
}

void AudioWakeUp::mark() noexcept
{
    if (! quietlyMarked.exchange (true))
        waker->markedQuietly();
}

bool AudioWakeUp::takeMarks() noexcept
{
    // Both cleared, whichever was set.
    const bool byRequest = requested.exchange (false);
    const bool byMark = quietlyMarked.exchange (false);
    return byRequest || byMark;
}

AudioWakeUp::Driver::Driver() { waker->attachDriver(); }
AudioWakeUp::Driver::~Driver() { waker->detachDriver(); }
void AudioWakeUp::Driver::serve() { waker->serve(); }
} // namespace RadeRedavuvo2
