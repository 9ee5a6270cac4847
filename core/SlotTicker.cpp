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

void SlotTicker::wakeFromAudio() noexcept { audioWake.request(); }

void SlotTicker::serveAudioHandOvers()
{
    const auto due = slots;
    for (auto* slot : due)
        if (slots.contains (slot))  // an owner told of a change may remove slots
            slot->serveAudioHandOver();
}

void SlotTicker::attachDriver()
{
    if (drivers++ == 0)
        driver.emplace();
    stopTimer();
}

void SlotTicker::detachDriver()
{
    drivers = juce::jmax (0, drivers - 1);
    if (drivers > 0)
        return;
    driver.reset();
    if (! serving.isEmpty())
        startTimer (tickMilliseconds);
}

void SlotTicker::drive()
{
    if (driver)
        driver->serve();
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
