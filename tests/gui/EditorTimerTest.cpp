#include "gui/EditorTimer.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
struct CountingTimer : vandrel::EditorTimer
{
    std::function<void()> onCall;
    int calls = 0;
    void timerCallback() override
    {
        ++calls;
        if (onCall)
            onCall();
    }
};

// Each timer keeps its own period on the shared tick: one of 100 ms is called no more often than its
// period allows (within half a tick) while one of 16 ms runs every tick.
TEST (EditorTimer, KeepsEachTimersPeriod)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CountingTimer fast, slow;
    fast.startTimer (16);
    slow.startTimer (100);
    EXPECT_EQ (slow.getTimerInterval(), 100);
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return slow.calls >= 3; }, 5000));
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    EXPECT_LE (slow.calls, (int) (elapsed / 92) + 1);
    EXPECT_GE (fast.calls, 3 * slow.calls);
    fast.stopTimer();
    slow.stopTimer();
    EXPECT_EQ (vandrel::EditorTimer::runningTimers(), juce::StringArray());
}

// Timers stop themselves and delete each other from their callbacks: a deleted timer is not called
// again, and the last one may delete itself, and the shared tick with it, mid-callback.
TEST (EditorTimer, SurvivesStopsAndDeletionsFromCallbacks)
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        // A stops itself; B deletes C (later in the walk), then itself; C is never called.
        CountingTimer a;
        auto b = std::make_unique<CountingTimer>();
        auto c = std::make_unique<CountingTimer>();
        a.onCall = [&] { a.stopTimer(); };
        b->onCall = [&] { c.reset(); b.reset(); };
        a.startTimer (1);
        b->startTimer (1);
        c->startTimer (1);
        ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return b == nullptr; }, 2000));
        vandrel::test::pumpFor (50);
        EXPECT_EQ (a.calls, 1);
        EXPECT_FALSE (a.isTimerRunning());
        EXPECT_EQ (vandrel::EditorTimer::runningTimers(), juce::StringArray());
    }

    auto last = std::make_unique<CountingTimer>();
    last->onCall = [&] { last.reset(); };
    last->startTimer (1);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return last == nullptr; }, 2000));
}
} // namespace
