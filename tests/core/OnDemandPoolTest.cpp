#include "core/OnDemandPool.h"
#include "dsp/Resample.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace
{
// Spins until `flag` is set or ten seconds have passed; true when it was set.
bool waitFor (const std::atomic<bool>& flag)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! flag.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    return flag.load();
}
} // namespace

// The two run at once, `beside` on another thread; a call made while the helper is taken (here from inside
// `here`) runs both of its pieces on the calling thread. Every piece has ended when the call returns.
TEST (RunSideBySide, BothRunAtOnceAndACallWhileTheHelperIsTakenRunsOnTheCaller)
{
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> besideStarted { false }, hereSawBeside { false }, besideEnded { false };
    std::thread::id besideThread, innerHere, innerBeside;

    vandrel::runSideBySide (
        [&]
        {
            hereSawBeside = waitFor (besideStarted);
            vandrel::runSideBySide ([&] { innerHere = std::this_thread::get_id(); },
                                    [&] { innerBeside = std::this_thread::get_id(); });
        },
        [&]
        {
            besideThread = std::this_thread::get_id();
            besideStarted = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            besideEnded = true;
        });

    EXPECT_TRUE (hereSawBeside);
    EXPECT_TRUE (besideEnded);
    EXPECT_NE (besideThread, caller);
    EXPECT_EQ (innerHere, caller);
    EXPECT_EQ (innerBeside, caller);

    // The helper is free again: the next call uses it.
    std::thread::id again;
    vandrel::runSideBySide ([] {}, [&] { again = std::this_thread::get_id(); });
    EXPECT_EQ (again, besideThread);
}

// What `beside` throws reaches the caller once `here` has ended, and the helper serves the next call.
TEST (RunSideBySide, AThrowBesideIsThrownToTheCaller)
{
    bool hereRan = false;
    EXPECT_THROW (vandrel::runSideBySide ([&] { hereRan = true; }, [] { throw std::runtime_error ("refused"); }), std::runtime_error);
    EXPECT_TRUE (hereRan);

    std::atomic<bool> ran { false };
    vandrel::runSideBySide ([] {}, [&] { ran = true; });
    EXPECT_TRUE (ran.load());
}

// A rate conversion still running on the background worker when the process exits ends cleanly: the
// conversion cache outlives the worker, also when the worker's job is the process's first conversion. Run
// in a fresh process, so that no earlier test has used the cache.
TEST (OnDemandPoolDeathTest, ABackgroundConversionRunningAtExitEndsCleanly)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT ({
        static std::atomic<bool> started { false };
        vandrel::runInBackground ([] {
            juce::AudioBuffer<float> in (1, 1 << 17), out;
            for (int i = 0; i < in.getNumSamples(); ++i)
                in.setSample (0, i, (float) ((i * 7919) % 200) / 100.0f - 1.0f);
            for (int round = 0; round < 4; ++round)
            {
                in.setSample (0, 0, (float) round * 0.01f);  // a new input each round: no cached copy
                resampleBuffer (out, in, 44100.0f, 48000.0f + (float) round);
                started = true;  // the cache holds a conversion: the next one adds beside it
            }
        });
        waitFor (started);
        std::exit (0);
    }, ::testing::ExitedWithCode (0), "");
}
