#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace vandrel::test
{
// Voluntary context switches (each a wake-up after a wait) and write calls of one thread; `name` is the
// kernel's: at most 15 characters, and the process's name for a thread JUCE could not name (a longer name).
struct ThreadWakes
{
    juce::String name;
    long long switches = 0, writes = 0;
};

// Every thread of this process, by thread id.
inline std::map<int, ThreadWakes> threadWakes()
{
    std::map<int, ThreadWakes> threads;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();
        ThreadWakes t;
        t.name = folder.getChildFile ("comm").loadFileAsString().trim();
        for (const auto& line : juce::StringArray::fromLines (folder.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                t.switches = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        for (const auto& line : juce::StringArray::fromLines (folder.getChildFile ("io").loadFileAsString()))
            if (line.startsWith ("syscw:"))
                t.writes = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        threads[folder.getFileName().getIntValue()] = t;
    }
    return threads;
}

// The wake-ups between `before` and `after` of every thread not in `existing` (the threads made since),
// this thread and JUCE's timer threads aside (they keep a clock). A thread made after `before` counts all
// of its wake-ups.
inline long long wakesOfNewThreads (const std::map<int, ThreadWakes>& existing, const std::map<int, ThreadWakes>& before,
                                    const std::map<int, ThreadWakes>& after)
{
    long long woke = 0;
    for (const auto& [id, t] : after)
    {
        if (existing.count (id) != 0 || id == (int) ::gettid() || t.name == "JUCE Timer")
            continue;
        const auto old = before.find (id);
        woke += t.switches - (old != before.end() ? old->second.switches : 0);
    }
    return woke;
}

// Plays blocks of `blockSeconds` at the pace of real time through `play (block)` on this thread, in
// windows of one second, and counts the wake-ups of the threads a plug-in started: every thread not in
// `hostThreads` (read before the plug-in was made), JUCE's timer threads aside (they keep a clock).
// Stops after a window with at most `allowed` of them, or after `patienceSeconds` (a plug-in still
// building its gear wakes more). Returns the fewest of any window.
inline long long quietestSecondOfPluginThreads (const std::map<int, ThreadWakes>& hostThreads, long long allowed,
                                                double patienceSeconds, double blockSeconds,
                                                const std::function<void (int)>& play)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSeconds));
    const auto giveUp = Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (patienceSeconds));
    long long fewest = -1;
    int block = 0;
    auto due = Clock::now();
    while (Clock::now() < giveUp)
    {
        const auto before = threadWakes();
        const auto windowEnd = Clock::now() + std::chrono::seconds (1);
        while (Clock::now() < windowEnd)
        {
            play (block++);
            due += period;
            std::this_thread::sleep_until (due);
        }
        const auto woke = wakesOfNewThreads (hostThreads, before, threadWakes());
        fewest = fewest < 0 ? woke : std::min (fewest, woke);
        if (fewest <= allowed)
            break;
    }
    return fewest;
}
} // namespace vandrel::test
