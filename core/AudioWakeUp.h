#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace RadeRedavuvo2
{
// Work the audio thread hands to the message side without a timer polling for it while nothing is due.
//
// request() [audio thread] marks this object. With no editor open, the first request of a quiet spell
// wakes the process's one waker thread (an atomic add and a futex wake: no allocation, no lock); that
// thread posts one message, which runs the work of every marked object on the message thread. Then a
// 33 ms follow-up timer serves further requests until one of its ticks finds none, so requests that come
// every block (host automation) wake nothing more than that timer. While an editor is open (a Driver
// lives), request() only marks: the editor's timer serves the marks, and the audio thread makes no
// system call. While nothing is requested nothing wakes: the waker thread blocks and no timer runs.
//
// Made and destroyed on the message side (or a thread that holds the message-manager lock). The work
// never runs after the destructor.
class AudioWakeUp
{
public:
    explicit AudioWakeUp (std::function<void()> messageSideWork);
    ~AudioWakeUp();

    // [any thread, the audio thread included] The work runs once on the message thread soon after (within
    // a follow-up or driver tick); requests made before it starts are served by that one run.
    void request() noexcept;

    // [any thread, the audio thread included] As request, but wakes nothing: the work runs at the next serve
    // of the process's marks (an open editor's tick, a follow-up tick, the wake-up of another request). For
    // work that only an open editor shows: with none, the audio thread makes no system call for it.
    void mark() noexcept;

    class Waker;

    // [message thread] While one lives (an open editor), its owner's timer calls serve() on each tick and
    // no request wakes a thread.
    class Driver
    {
    public:
        Driver();
        ~Driver();
        // Runs the work of every marked object now.
        void serve();

    private:
        juce::SharedResourcePointer<Waker> waker;
        JUCE_DECLARE_NON_COPYABLE (Driver)
    };

    static constexpr int followUpMilliseconds = 33;

private:
    bool takeMarks() noexcept;  // [message thread] Clears both marks; true when either was set.

    std::function<void()> work;
    std::atomic<bool> requested { false }, quietlyMarked { false };  // by request, by mark
    juce::SharedResourcePointer<Waker> waker;

    JUCE_DECLARE_NON_COPYABLE (AudioWakeUp)
};
} // namespace RadeRedavuvo2
