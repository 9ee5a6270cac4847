#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace juce
{
class Component;
}

namespace vandrel
{
// A timer for what an open editor polls or shows: the calls of juce::Timer, but every EditorTimer of the
// process is called from one JUCE timer, which ticks every tickMilliseconds while any of them runs and
// stops when none does. So an open editor wakes the message thread once a tick however many widgets
// poll, and a closed one not at all.
//
// A timer is called on the first tick at least its period (within half a tick) after it started or was
// last called: 16 ms runs every tick, 33 ms every second tick, 100 ms every sixth. A period shorter than
// a tick runs every tick; work that needs a faster pace (a search sliced into 2 ms steps) keeps a plain
// juce::Timer that stops itself.
//
// The tick keeps that pace while the editor is busy. Once a second of ticks has passed without keepPace
// (no value from the host, no level moving, no panel to build, no pointer over the editor), it ticks every
// idleTickMilliseconds until the next keepPace: an idle editor polls ten times a second, and a timer
// with a shorter period runs at each of those ticks.
//
// [message thread] Every call, as for the components that use it. A timer may start, stop or delete
// itself and others from its callback.
class EditorTimer
{
public:
    static constexpr int tickMilliseconds = 16;
    static constexpr int idleTickMilliseconds = 100;
    static constexpr int ticksBeforeIdle = 1000 / tickMilliseconds;

    // [message thread] Something shows a change or the user acts: the shared tick runs at its full pace
    // for at least another second. Does nothing while no EditorTimer runs.
    static void keepPace();
    // [message thread] Whether the shared tick runs at its idle pace (tests).
    static bool isIdle();

    EditorTimer();
    virtual ~EditorTimer();

    virtual void timerCallback() = 0;

    // Starts (or restarts, counting from now) with a period of `milliseconds` (at least 1).
    void startTimer (int milliseconds);
    void startTimerHz (int timesPerSecond);
    void stopTimer();
    bool isTimerRunning() const noexcept { return periodMs > 0; }
    int getTimerInterval() const noexcept { return periodMs; }

    // [message thread] Stops every EditorTimer among `root` and its children until resumeWithin(root)
    // starts them again at their periods: for widgets that outlive the editor (a unit's panel stays with
    // the unit when the editor closes, and polls nothing meanwhile). A timer stopped or started by its
    // owner in between does what the owner asked.
    static void pauseWithin (juce::Component& root);
    static void resumeWithin (juce::Component& root);

    // [message thread] The classes of the EditorTimers that run now, as typeid names them (tests).
    static juce::StringArray runningTimers();
    // [any thread] Ticks of the shared timer since the process started (tests).
    static int ticksSoFar() noexcept { return ticks.load (std::memory_order_relaxed); }

    class Tick;

private:
    juce::SharedResourcePointer<Tick> tick;
    int periodMs = 0;
    juce::uint32 lastCallMs = 0;  // millisecond counter at the start or the last call
    int pausedPeriodMs = 0;       // the period to resume with, while paused
    static inline std::atomic<int> ticks { 0 };

    JUCE_DECLARE_NON_COPYABLE (EditorTimer)
};
} // namespace vandrel
