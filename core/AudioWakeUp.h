#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace RadeRedavuvo2
{
// Work the audio thread hands to the message side without a timer polling for it.
//
// request() [audio thread] marks this object and wakes the process's one waker thread (an atomic add
// and a futex wake: no allocation, no lock); that thread posts one message, which runs the work of
// every marked object on the message thread. While nothing is requested nothing wakes: the waker
// thread blocks and no timer runs.
//
// Made and destroyed on the message side (or a thread that holds the message-manager lock). The work
// never runs after the destructor.
class AudioWakeUp
{
public:
    explicit AudioWakeUp (std::function<void()> messageSideWork);
    ~AudioWakeUp();

    // [any thread, the audio thread included] The work runs once on the message thread soon after; requests
    // made before it starts are served by that one run.
    void request() noexcept;

    class Waker;

private:
    std::function<void()> work;
    std::atomic<bool> requested { false };
    juce::SharedResourcePointer<Waker> waker;

    JUCE_DECLARE_NON_COPYABLE (AudioWakeUp)
};
} // namespace RadeRedavuvo2
