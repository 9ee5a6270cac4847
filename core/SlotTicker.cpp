#include "core/SlotTicker.h"

#include "core/ZevoZeveviz.h"

namespace RadeRedavuvo2
{
void SlotTicker::add (ZevoZeveviz& slot) { slots.addIfNotAlreadyThere (&slot); }

void SlotTicker::remove (ZevoZeveviz& slot)
{
    slots.removeFirstMatchingValue (&slot);
    serving.removeFirstMatchingValue (&slot);
    if (serving.isEmpty())
        stopTimer();
}

void SlotTicker::serve (ZevoZeveviz& slot)
{
    serving.addIfNotAlreadyThere (&slot);
    if (drivers == 0 && ! isTimerRunning())
        startTimer (tickMilliseconds);
}

void SlotTicker::wakeFromAudio() noexcept { faultWake.request(); }

void SlotTicker::recoverFaultedUnits()
{
    for (auto* slot : slots)
        slot->recoverFaultedUnit();
}

void SlotTicker::attachDriver()
{
    ++drivers;
    stopTimer();
}

void SlotTicker::detachDriver()
{
    drivers = juce::jmax (0, drivers - 1);
    if (drivers == 0 && ! serving.isEmpty())
        startTimer (tickMilliseconds);
}

void SlotTicker::drive()
{
    // The editor's timer runs faster than the ticks: the slots keep their own pace.
    if (serving.isEmpty() || juce::Time::getMillisecondCounter() - lastTick < (juce::uint32) tickMilliseconds - 2)
        return;
    tick();
}

void SlotTicker::tick()
{
    ticks.fetch_add (1, std::memory_order_relaxed);
    lastTick = juce::Time::getMillisecondCounter();
    const auto due = serving;
    for (auto* slot : due)
    {
        if (! serving.contains (slot))
            continue;  // removed by an earlier slot's work
        slot->runPendingWork();
        if (! slot->hasPendingWork())
            serving.removeFirstMatchingValue (slot);
    }
    if (serving.isEmpty())
        stopTimer();
}

void SlotTicker::timerCallback() { tick(); }
} // namespace RadeRedavuvo2
