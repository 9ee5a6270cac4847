#pragma once

// What wakes while a processor plays silence paced at real time and the message thread only waits for
// messages: the message loop's turns and every thread's wake-ups, from /proc (Linux).

#include "tests/support/ThreadWakes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include <unistd.h>

namespace juce
{
// JUCE's own step of the message loop (juce_linux_Messaging.cpp): true when it ran posted messages or
// other events, false when nothing was pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vandrel::test
{
struct IdleWakes
{
    int messages = 0;           // times the message queue had something to run
    long long jucesTimer = 0;   // wake-ups of JUCE's timer thread
    long long timerPosts = 0;   // messages it posted (a write each): one per turn of due JUCE timers
    juce::StringArray others;   // every other thread that woke: "name: wake-ups"
};

// Plays `seconds` of silence in 64-sample blocks paced at real time on a thread of its own while this
// (the message) thread watches its queue; counts what woke meanwhile, this thread and the playing one aside.
inline IdleWakes wakeUpsWhilePlaying (juce::AudioProcessor& processor, double seconds)
{
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> done { false };
    std::atomic<int> audioThread { 0 };
    std::atomic<bool> started { false };
    std::thread audio ([&] {
        audioThread = (int) ::gettid();
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        const auto period = std::chrono::microseconds ((int) (64.0e6 / processor.getSampleRate()));
        auto next = Clock::now();
        started = true;
        while (! done)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    });
    while (! started)
        std::this_thread::yield();

    IdleWakes wakes;
    const auto before = threadWakes();
    const auto end = Clock::now() + std::chrono::duration<double> (seconds);
    while (Clock::now() < end)
        if (juce::dispatchNextMessageOnSystemQueue (true))
            ++wakes.messages;
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const auto after = threadWakes();
    done = true;
    audio.join();

    for (const auto& [id, t] : after)
    {
        if (id == (int) ::gettid() || id == audioThread.load())
            continue;
        const auto old = before.find (id);
        const long long woke = t.switches - (old != before.end() ? old->second.switches : 0);
        if (t.name == "JUCE Timer")
        {
            wakes.jucesTimer += woke;
            wakes.timerPosts += t.writes - (old != before.end() ? old->second.writes : 0);
        }
        else if (woke > 0)
            wakes.others.add (t.name + ": " + juce::String (woke));
    }
    return wakes;
}
} // namespace vandrel::test
