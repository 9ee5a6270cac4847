#pragma once

#include "core/AudioWakeUp.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <optional>

namespace RadeRedavuvo2
{
class ZevoZeveviz;

// The one timer every slot of the process shares, and it runs only while a slot has work: a panel to
// build or meters to feed (the slot is shown), units to delete, a silenced unit to prepare again.
// Idle, nothing of it wakes: the timer is stopped.
//
// The audio thread cannot start a timer; a slot that silences a unit, or whose unit's parameter changed
// on the audio thread, calls wakeFromAudio, and the slot's hand-over runs on the message thread through
// an AudioWakeUp.
//
// While an editor is open its timer drives the ticks and every AudioWakeUp of the process (attachDriver,
// drive) and this timer stays stopped: one timer serves the editor and every slot, and the audio thread
// only marks.
//
// One per process, shared by the slots (juce::SharedResourcePointer): made with the first slot and
// freed with the last, both on the message side.
class SlotTicker : private juce::Timer
{
public:
    SlotTicker() = default;
    ~SlotTicker() override { stopTimer(); }

    // [message side] Every slot of the process, from its constructor to its destructor.
    void add (ZevoZeveviz& slot);
    void remove (ZevoZeveviz& slot);

    // [message side] `slot` has work: it is served from the next tick until it has none left.
    void serve (ZevoZeveviz& slot);

    // [audio thread] A slot silenced its unit or has a unit parameter change to tell: the message side
    // serves it soon (see AudioWakeUp).
    void wakeFromAudio() noexcept;

    // [message side] Runs every slot's pending work now, as a tick does. True while a slot that shows
    // builds its panel or waits to (its pictures being decoded).
    bool tick();

    // [message thread] An editor's timer takes over the ticks from attachDriver until detachDriver; it
    // calls drive on each of its own ticks, at least as often as tickMilliseconds. True as tick says (the
    // last tick's answer between two ticks).
    void attachDriver();
    void detachDriver();
    bool drive();

    // [any thread] Ticks run since the process started (tests).
    static int ticksSoFar() noexcept { return ticks.load (std::memory_order_relaxed); }

    static constexpr int tickMilliseconds = 33;

private:
    void timerCallback() override;
    void serveAudioHandOvers();

    juce::Array<ZevoZeveviz*> slots, serving;  // message side
    int drivers = 0;
    juce::uint32 lastTick = 0;  // millisecond counter at the last tick
    bool building = false;      // the last tick's answer
    AudioWakeUp audioWake { [this] { serveAudioHandOvers(); } };
    std::optional<AudioWakeUp::Driver> driver;  // while an editor drives
    static inline std::atomic<int> ticks { 0 };

    JUCE_DECLARE_NON_COPYABLE (SlotTicker)
};
} // namespace RadeRedavuvo2
