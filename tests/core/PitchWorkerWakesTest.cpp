#include "core/AudioWakeUp.h"
#include "core/PitchDetector.h"
#include "dsp/MutzelPitchDetector.h"
#include "tests/support/ThreadWakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockLength = 64;

// One of the pitch detectors as its owner plays it: the tuner's and the harmoniser's. The detector's
// sleeping worker is woken from the message side through an AudioWakeUp, as the owners do.
struct Detector
{
    const char* name;
    std::function<void()> prepare;
    std::function<void (const float*)> feed;  // one block, [audio thread]
    std::function<int()> windowsAnalysed;
    std::function<int()> note;                // -1: no pitch
};

// What the detector's worker thread did while `seconds` of a tone (0 Hz: silence) played at real-time pace
// on a thread of its own; the message loop runs on this thread meanwhile.
struct Phase
{
    long long wakes = 0;  // the worker thread's voluntary context switches
    int analysed = 0;
};

Phase play (Detector& d, int workerId, double hz, double seconds, long long& sample)
{
    const auto before = vandrel::test::threadWakes();
    const int analysedBefore = d.windowsAnalysed();
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        using Clock = std::chrono::steady_clock;
        const auto step = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockLength / rate));
        auto due = Clock::now();
        float block[blockLength];
        for (int n = 0; n < (int) (seconds * rate / blockLength); ++n)
        {
            for (int i = 0; i < blockLength; ++i, ++sample)
                block[i] = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * hz * (double) sample / rate));
            d.feed (block);
            // Held up on a busy machine, the thread goes on from now rather than catching up in a burst,
            // whose windows would replace each other before any worker could take them.
            due = std::max (due + step, Clock::now());
            std::this_thread::sleep_until (due);
        }
        done = true;
    });
    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    audio.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    const auto after = vandrel::test::threadWakes();
    Phase phase;
    phase.wakes = after.at (workerId).switches - before.at (workerId).switches;
    phase.analysed = d.windowsAnalysed() - analysedBefore;
    return phase;
}

// The worker thread the detector's prepare started.
int preparedWorker (Detector& d)
{
    const auto before = vandrel::test::threadWakes();
    d.prepare();
    int worker = -1;
    for (const auto& [id, thread] : vandrel::test::threadWakes())
        if (before.count (id) == 0)
            worker = id;
    return worker;
}
} // namespace

// The tuner's and the harmoniser's pitch-analysis workers, fed 64-sample blocks at 48 kHz at the pace of
// real time: in silence they sleep (no wake-up over two seconds, a note's end included), and while a note
// plays they wake at most about twice per window they analyse (a late window is looked for again; the
// harmoniser's window comes every 24 ms, the tuner's every 93 ms), not on a poll of their own; the note is
// found.
TEST (PitchWorkers, SleepInSilenceAndWakeOncePerWindowForANote)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    PitchDetector tuner;
    MutzelPitchDetector harmoniser;
    RadeRedavuvo2::AudioWakeUp harmoniserWake { [&] { harmoniser.wakeWorkerIfWaiting(); } };
    harmoniser.setWakeRequest ([&] { harmoniserWake.request(); });

    Detector detectors[] = {
        { "tuner", [&] { tuner.prepare (rate); tuner.enabled = true; },
          [&] (const float* block) { const float* channels[] = { block }; tuner.ReadPitch (channels, 1, blockLength); },
          [&] { return tuner.getWindowsDone(); },
          [&] { const float hz = tuner.pitch.load(); return hz > 0.0f ? ModellingDSP::BrastokDSP::PitchAnalysis::noteNumber (hz) : -1; } },
        { "harmoniser", [&] { harmoniser.prepare (rate); },
          [&] (const float* block) {
              float* channels[] = { const_cast<float*> (block) };  // ReadPitch only reads the input
              juce::dsp::AudioBlock<float> audioBlock (channels, 1, blockLength);
              harmoniser.ReadPitch (juce::dsp::ProcessContextReplacing<float> (audioBlock));
          },
          [&] { return harmoniser.getWindowsDone(); },
          [&] { return harmoniser.getNote(); } },
    };

    for (auto& d : detectors)
    {
        SCOPED_TRACE (d.name);
        const int worker = preparedWorker (d);
        ASSERT_GE (worker, 0);
        long long sample = 0;

        play (d, worker, 0.0, 1.0, sample);  // the fresh worker looks a few times, then sleeps
        const auto silence = play (d, worker, 0.0, 2.0, sample);
        EXPECT_LE (silence.wakes, 1) << "in silence";
        EXPECT_EQ (silence.analysed, 0);

        const auto note = play (d, worker, 220.0, 2.0, sample);
        const double windowSeconds = d.name == std::string ("tuner") ? 4480.0 / rate : 1152.0 / rate;
        const int windows = (int) (2.0 / windowSeconds);
        EXPECT_GE (note.analysed, windows / 2) << "of " << windows << " windows";
        EXPECT_LE (note.wakes, 2 * note.analysed + 3) << "while a note plays, " << note.analysed << " windows analysed";
        EXPECT_EQ (d.note(), 45) << "220 Hz";

        play (d, worker, 0.0, 1.0, sample);  // the note's end: the worker looks a few more times, then sleeps
        const auto after = play (d, worker, 0.0, 2.0, sample);
        std::cout << d.name << ": worker woke " << silence.wakes << " times in 2 s of silence, " << note.wakes << " times in 2 s of a note ("
                  << note.analysed << " windows analysed), " << after.wakes << " times in 2 s of silence after it\n";
        EXPECT_LE (after.wakes, 1) << "in silence after the note";
        EXPECT_EQ (d.note(), -1);
    }
}
