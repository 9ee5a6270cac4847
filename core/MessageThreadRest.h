#pragma once

#include <cstdint>

namespace RadeRedavuvo2
{
// Lets JUCE's own plug-in message thread sleep until it has something to do.
//
// A VST3 or LV2 instance whose host drives no run loop of ours (no editor open) has its messages run by
// a thread JUCE starts inside the plug-in. That thread polls its event loop and, when nothing is ready,
// sleeps 1 ms and polls again: a thousand wake-ups a second for an idle instance. arm() registers one
// always-ready descriptor with the event loop; when its callback runs on that thread it blocks the
// thread in poll() on every other descriptor the loop watches (the message queue, the display) until
// one is ready, and JUCE's loop then runs what is ready as before. On any other thread (a host's run
// loop, the editor's) the callback clears the descriptor and returns, so no host loop spins on it.
namespace MessageThreadRest
{
    // [any thread] Registers the descriptor (again, after JUCE's event loop was made anew) and makes it
    // ready. Cheap; call it when an instance is made and when its editor goes (the wrapper may restart its
    // own thread then).
    void arm();

    // How often the resting thread came out of poll() (tests, diagnostics).
    std::uint64_t wakeUps() noexcept;

    // The name JUCE gives its plug-in message thread.
    inline constexpr const char* threadName = "JUCE Plugin Message Thread";
}
} // namespace RadeRedavuvo2
