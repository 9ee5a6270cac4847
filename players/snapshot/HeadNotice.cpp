#include "players/snapshot/HeadNotice.h"

#include "core/AudioWakeUp.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <vector>

namespace ProfilingPlayerGUI
{
// The notices of the process and their one ticket counter. Lives while any notice does.
class HeadNotice::Board
{
public:
    void add (HeadNotice& notice)
    {
        const juce::ScopedLock sl (lock);
        notices.add (&notice);
    }

    void remove (HeadNotice& notice)
    {
        const juce::ScopedLock sl (lock);
        notices.removeFirstMatchingValue (&notice);
    }

    // [message side] Every raised notice not published yet, oldest first.
    void publishRaised()
    {
        struct Raised
        {
            std::uint64_t ticket;
            HeadNotice* notice;
            bool isHead;
        };
        std::vector<Raised> due;
        {
            const juce::ScopedLock sl (lock);
            for (auto* n : notices)
            {
                const auto value = n->raised.load (std::memory_order_acquire);
                const auto ticket = value >> 1;
                if (ticket > n->published)
                    due.push_back ({ ticket, n, (value & 1) != 0 });
            }
        }
        std::sort (due.begin(), due.end(), [] (const Raised& a, const Raised& b) { return a.ticket < b.ticket; });

        for (const auto& r : due)
        {
            // A publish call may have removed a notice that was due after it.
            {
                const juce::ScopedLock sl (lock);
                if (! notices.contains (r.notice))
                    continue;
            }
            r.notice->published = r.ticket;
            if (r.notice->publish)
                r.notice->publish (r.isHead);
        }
    }

    std::atomic<std::uint64_t> nextTicket { 1 };

private:
    juce::CriticalSection lock;
    juce::Array<HeadNotice*> notices;

public:
    // Declared last: destroyed first, so no publish runs on a board being destroyed.
    RadeRedavuvo2::AudioWakeUp wake { [this] { publishRaised(); } };
};

HeadNotice::HeadNotice (std::function<void (bool)> publishFunction) : publish (std::move (publishFunction))
{
    board->add (*this);
}

HeadNotice::~HeadNotice()
{
    // A notice still unpublished goes with its unit: whoever it told may be going too (a plug-in being
    // freed destroys its parameters before its slots and their units).
    board->remove (*this);
}

void HeadNotice::request (bool isHead) noexcept
{
    requestedValue.store (isHead, std::memory_order_relaxed);
    requested.store (true, std::memory_order_release);
}

void HeadNotice::raiseRequested() noexcept
{
    if (requested.load (std::memory_order_acquire) && requested.exchange (false, std::memory_order_acq_rel))
        raise (requestedValue.load (std::memory_order_relaxed));
}

void HeadNotice::raise (bool isHead) noexcept
{
    const auto ticket = board->nextTicket.fetch_add (1, std::memory_order_relaxed);
    raised.store ((ticket << 1) | (isHead ? 1u : 0u), std::memory_order_release);
    board->wake.request();
}
} // namespace ProfilingPlayerGUI
