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

bool SlotTicker::drive()
{
    if (driver)
        driver->serve();
    // The editor's timer runs faster than the ticks: the slots keep their own pace.
    if (serving.isEmpty() || juce::Time::getMillisecondCounter() - lastTick < (juce::uint32) tickMilliseconds - 2)
        return building && ! serving.isEmpty();
    return tick();
}

bool SlotTicker::tick()
{
    ticks.fetch_add (1, std::memory_order_relaxed);
    lastTick = juce::Time::getMillisecondCounter();
    const auto due = serving;
    // One panel build a tick: a view of five panels shows them over five ticks rather than holding the
    // message thread (a host's, while an editor is open) for all five at once.
    bool built = false, waiting = false;
    for (auto* slot : due)
    {
        if (! serving.contains (slot))
            continue;  // removed by an earlier slot's work
        built = slot->runPendingWork (! built) || built;
        waiting = waiting || slot->waitsToBuild();
        if (! slot->hasPendingWork())
            serving.removeFirstMatchingValue (slot);
    }
    if (serving.isEmpty())
        stopTimer();
    building = built || waiting;
    return building;
}

void SlotTicker::timerCallback() { tick(); }
} // namespace RadeRedavuvo2
