#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace ProfilingPlayerGUI
{
// Tells the rig whether a snapshot unit plays an amp head, from the message thread, in the order in which
// the audio thread reached the notices. A unit that is being built asks for its notice at once, but it goes
// out only once the unit has played a block; a unit that leaves its slot raises "head" on the audio
// thread at the swap. So when one snapshot unit replaces another, the old unit's "head" goes out before
// the new unit's own notice, whatever order the two units' objects are visited in.
//
// Every notice of the process takes a ticket from one counter when the audio thread raises it; a board
// on the message thread (woken by the raise, shared by all notices) publishes the raised notices in ticket
// order. A notice destroyed before the board publishes is dropped.
//
// [message side] construction, destruction, request. [audio thread] raiseRequested, raise: lock- and
// allocation-free.
class HeadNotice
{
public:
    explicit HeadNotice (std::function<void (bool isHead)> publish);
    ~HeadNotice();

    // [message side] A notice to publish once the audio thread has played the unit; a later request
    // replaces one not raised yet.
    void request (bool isHead) noexcept;

    // [audio thread] Raises the requested notice, if any.
    void raiseRequested() noexcept;

    // [audio thread] Raises this notice now.
    void raise (bool isHead) noexcept;

private:
    class Board;
    friend class Board;

    std::function<void (bool)> publish;
    std::atomic<bool> requested { false }, requestedValue { false };
    std::atomic<std::uint64_t> raised { 0 }; // ticket << 1 | isHead; 0: nothing raised yet
    std::uint64_t published = 0;             // [message side] the last ticket published
    juce::SharedResourcePointer<Board> board;

    JUCE_DECLARE_NON_COPYABLE (HeadNotice)
};
} // namespace ProfilingPlayerGUI
