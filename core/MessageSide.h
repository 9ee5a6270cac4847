#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <optional>

namespace RadeRedavuvo2
{
// The message side, and the one rule for work off the audio thread.
//
// On Linux a host creates, prepares, saves, restores and frees the plug-in from threads of its own,
// while JUCE's wrapper runs a private message thread inside the plug-in. Everything off the audio
// thread that reads or changes slots, units, parameter trees or state (gear builds, the retire timer,
// state save and apply, scene loads, MIDI learn hand-over, every posted callback, JUCE's own parameter
// tree timers) therefore runs on the "message side": on the message thread, or on a host thread that
// holds the message-manager lock through a MessageSideLock. The message thread only runs between two
// messages while such a lock is held, so the two never run at once:
//  - every host entry point of the processor (constructor, destructor, prepareToPlay,
//    releaseResources, get/setStateInformation, the program calls) holds a MessageSideLock for its
//    whole length; the destructor keeps it until its last member is gone;
//  - callbacks are posted through an AliveToken and do nothing once their owner revoked it, which
//    the owner's destructor does first, on the message side: no callback runs after;
//  - pool jobs use only their own data, hand results over through atomics or an AliveToken, never
//    take this lock and never wait for the message thread, so a destructor may wait for them here;
//  - the audio thread never takes it: units and values reach it through atomics.
// A host thread that takes the lock waits until the message thread finishes its current message.
class MessageSideLock
{
public:
    MessageSideLock() { acquire(); }

    // Takes the lock unless this thread is on the message side already (or no message manager exists,
    // in which case no message thread runs either).
    void acquire()
    {
        if (! lock.has_value() && ! isHeldByThisThread() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            lock.emplace();
    }

    void release() noexcept { lock.reset(); }

    // True on the message thread and on a thread that holds the message-manager lock.
    static bool isHeldByThisThread()
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager != nullptr && manager->currentThreadHasLockedMessageManager();
    }

private:
    std::optional<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (MessageSideLock)
};

// Posts work to the message thread that runs only while its owner lives.
class AliveToken
{
public:
    AliveToken() = default;
    ~AliveToken() { revoke(); }

    // [message side] Callbacks posted earlier and not run yet do nothing from now on.
    void revoke() noexcept { alive->store (false, std::memory_order_release); }

    // [any thread] `fn` wrapped so that it does nothing once the token is revoked: for callbacks that
    // others keep and run later on the message side, such as menu item actions.
    template <typename Fn>
    auto guard (Fn&& fn) const
    {
        return [flag = alive, fn = std::forward<Fn> (fn)]() mutable
        {
            if (flag->load (std::memory_order_acquire))
                fn();
        };
    }

    // [any thread] Queues `fn` on the message thread; it runs only if the token was not revoked by then.
    template <typename Fn>
    void post (Fn&& fn) const
    {
        juce::MessageManager::callAsync (guard (std::forward<Fn> (fn)));
    }

private:
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (AliveToken)
};
} // namespace RadeRedavuvo2
