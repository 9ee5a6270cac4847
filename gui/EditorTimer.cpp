#include "gui/EditorTimer.h"
#include "gui/WindowPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <typeinfo>

namespace vandrel
{
// The one JUCE timer behind every EditorTimer of the process: made with the first EditorTimer, freed
// with the last, running while any of them runs. [message thread]
class EditorTimer::Tick : private juce::Timer
{
public:
    Tick() { current = this; }
    ~Tick() override
    {
        stopTimer();
        if (current == this)
            current = nullptr;
    }

    void add (EditorTimer& timer)
    {
        running.addIfNotAlreadyThere (&timer);
        if (! isTimerRunning())
            runAtFullPace();
    }

    void keepPace()
    {
        busy = true;
        if (! running.isEmpty() && getTimerInterval() != tickMilliseconds)
            runAtFullPace();
    }

    bool idle() const { return isTimerRunning() && getTimerInterval() == idleTickMilliseconds; }

    static inline Tick* current = nullptr;  // message thread

    void remove (EditorTimer& timer)
    {
        const int index = running.indexOf (&timer);
        if (index < 0)
            return;
        running.remove (index);
        // Keeps a walk in progress on the timers it has not visited yet.
        if (index < next)
            --next;
        if (index < end)
            --end;
        if (running.isEmpty())
            stopTimer();
    }

    juce::StringArray types() const
    {
        juce::StringArray names;
        for (auto* timer : running)
            names.add (typeid (*timer).name());
        return names;
    }

private:
    void timerCallback() override
    {
        // A callback may delete the last EditorTimer, and with it this object: held until the walk ends.
        const juce::SharedResourcePointer<Tick> keep;
        ticks.fetch_add (1, std::memory_order_relaxed);
        const auto now = juce::Time::getMillisecondCounter();
        // Timers started during the walk wait for the next tick.
        for (next = 0, end = running.size(); next < end;)
        {
            auto* timer = running.getUnchecked (next++);
            if (now - timer->lastCallMs + (juce::uint32) (tickMilliseconds / 2) < (juce::uint32) timer->periodMs)
                continue;
            timer->lastCallMs = now;
            timer->timerCallback();
        }
        next = end = 0;
        // What the timers changed is painted in this wake-up.
        WindowPainter::paintPending();

        if (busy)
            quietTicks = 0;
        else if (++quietTicks == ticksBeforeIdle && isTimerRunning())
            startTimer (idleTickMilliseconds);
        busy = false;
    }

    void runAtFullPace()
    {
        quietTicks = 0;
        startTimer (tickMilliseconds);
    }

    juce::Array<EditorTimer*> running;
    int next = 0, end = 0;  // the walk of timerCallback: the next index to visit, one past the last
    bool busy = false;      // keepPace since the last tick
    int quietTicks = 0;     // full-pace ticks in a row without keepPace
};

void EditorTimer::keepPace()
{
    if (Tick::current != nullptr)
        Tick::current->keepPace();
}

bool EditorTimer::isIdle() { return Tick::current != nullptr && Tick::current->idle(); }

EditorTimer::EditorTimer() = default;

EditorTimer::~EditorTimer() { stopTimer(); }

void EditorTimer::startTimer (int milliseconds)
{
    pausedPeriodMs = 0;
    periodMs = juce::jmax (1, milliseconds);
    lastCallMs = juce::Time::getMillisecondCounter();
    tick->add (*this);
}

void EditorTimer::startTimerHz (int timesPerSecond)
{
    if (timesPerSecond > 0)
        startTimer (1000 / timesPerSecond);
    else
        stopTimer();
}

void EditorTimer::stopTimer()
{
    pausedPeriodMs = 0;
    if (periodMs == 0)
        return;
    periodMs = 0;
    tick->remove (*this);
}

void EditorTimer::pauseWithin (juce::Component& root)
{
    if (auto* timer = dynamic_cast<EditorTimer*> (&root); timer != nullptr && timer->isTimerRunning())
    {
        const int period = timer->periodMs;
        timer->stopTimer();
        timer->pausedPeriodMs = period;
    }
    for (auto* child : root.getChildren())
        pauseWithin (*child);
}

void EditorTimer::resumeWithin (juce::Component& root)
{
    if (auto* timer = dynamic_cast<EditorTimer*> (&root); timer != nullptr && timer->pausedPeriodMs > 0)
        timer->startTimer (timer->pausedPeriodMs);
    for (auto* child : root.getChildren())
        resumeWithin (*child);
}

juce::StringArray EditorTimer::runningTimers()
{
    const juce::SharedResourcePointer<Tick> shared;
    return shared->types();
}
} // namespace vandrel
