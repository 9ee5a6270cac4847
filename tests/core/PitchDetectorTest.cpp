/*
 * Feeds a PitchDetector made-up signals and checks the pitch it publishes. ReadPitch gathers
 * samples on the feeding thread until a window is full; a silent window is answered there with -1,
 * and any other is posted to a worker that publishes its result later. The tests therefore follow
 * the counters of posted, silent and finished windows, and wait for the worker before they read a
 * pitch. prepare sets the window length from the rate and has to come before feeding.
 */
#include "core/PitchDetector.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace
{
using Signal = std::function<float (double timeSeconds)>;

// The values are captured by copy, so the returned function stays valid after this call has ended.
std::function<float (double)> sine (double hz, double amplitude)
{
    return [=] (double t) { return (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t)); };
}

bool waitForWindows (const PitchDetector& detector, int count)
{
    // Polls for up to about ten seconds, 2000 times 5 ms, so that a stuck worker fails the test
    // and does not hang it.
    for (int i = 0; i < 2000 && detector.getWindowsDone() < count; ++i)
        juce::Thread::sleep (5);
    return detector.getWindowsDone() >= count;
}

// Feeds `signal` from `startSeconds` in 512-sample blocks, as the audio callback does, until one
// window has been completed; returns the pitch published for it (by the worker, or for silence by the
// feeding thread).
float measure (PitchDetector& detector, double rate, const Signal& signal, double startSeconds = 0.0)
{
    detector.prepare (rate);
    detector.enabled = true;
    std::vector<float> block (512);
    const float* channels[] = { block.data() };
    // Read before feeding, because the worker may finish the window before the wait begins.
    const int before = detector.getWindowsDone();
    // Expects a detector that has not completed a window yet; with a count above zero the loop
    // would not run at all.
    for (int n = 0; detector.getWindowsPosted() + detector.getWindowsSilent() == 0; n += 512)
    {
        // Time follows from the running sample number, so the signal continues without a jump from
        // block to block.
        for (int i = 0; i < 512; ++i)
            block[(size_t) i] = signal (startSeconds + (n + i) / rate);
        detector.ReadPitch (channels, 1, 512);
    }
    // A silent window has been answered by the time ReadPitch returns, so waiting for the worker
    // would run into the time limit.
    if (detector.getWindowsPosted() > 0)
        EXPECT_TRUE (waitForWindows (detector, before + 1));
    return detector.pitch.load();
}

// A plucked string: harmonics of falling strength that die faster the higher they are, a short
// noise burst for the pick, fixed random phases.
Signal pluckedString (double f0)
{
    // The fixed seed gives the same phases on each run, which keeps the measured pitch repeatable.
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> phase (0.0, 2.0 * juce::MathConstants<double>::pi);
    std::vector<double> phases;
    for (int k = 1; k <= 16; ++k)
        phases.push_back (phase (rng));

    // Harmonic k starts at 1/k of the strength and decays at a rate of 1 + 0.6k per second: 1.6
    // for the first, 10.6 for the sixteenth.
    return [=] (double t) {
        double v = 0.0;
        for (int k = 1; k <= 16; ++k)
            v += (1.0 / k) * std::exp (-t * (1.0 + 0.6 * k)) * std::sin (2.0 * juce::MathConstants<double>::pi * k * f0 * t + phases[(size_t) k - 1]);
        if (t < 0.005)
            v += 0.3 * std::sin (t * 1.0e6) * (1.0 - t / 0.005); // pick click
        return (float) (0.3 * v);
    };
}
} // namespace

// The length grows with the rate so that a window spans about the same time: 4096 * 48000 / 44100
// is 4458.2, cut to 4458.
TEST (PitchDetector, InputLengthFollowsTheRate)
{
    PitchDetector detector;
    for (const auto& [rate, length] : { std::pair { 44100.0, 4096 }, { 48000.0, 4458 }, { 96000.0, 8916 }, { 22050.0, 2048 } })
    {
        detector.prepare (rate);
        EXPECT_EQ (detector.getInputLength(), length) << rate;
    }
}

TEST (PitchDetector, SinesAreMeasuredAtEveryRate)
{
    // The tolerance is in Hz, not in cents.
    struct Case { double rate, hz, tolerance; };
    for (const auto& c : { Case { 44100.0, 110.0, 0.5 }, Case { 48000.0, 440.0, 1.0 }, Case { 96000.0, 82.41, 0.3 },
                           Case { 22050.0, 196.0, 1.0 }, Case { 44100.0, 1318.5, 3.0 } })
    {
        PitchDetector detector;
        EXPECT_NEAR (measure (detector, c.rate, sine (c.hz, 0.5)), c.hz, c.tolerance) << c.hz << " Hz at " << c.rate;
    }
}

TEST (PitchDetector, PluckedLowEIsWithinThreeCents)
{
    constexpr double lowE = 82.41;
    for (const double rate : { 44100.0, 48000.0 })
    {
        PitchDetector detector;
        const auto hz = measure (detector, rate, pluckedString (lowE), 0.1); // after the attack
        // A pitch of -1 would make the logarithm after this meaningless, so it has to fail here.
        ASSERT_GT (hz, 0.0f);
        // 1200 cents make an octave; at 82.41 Hz the allowed 3 cents are about 0.14 Hz.
        const double cents = 1200.0 * std::log2 (hz / lowE);
        EXPECT_LT (std::abs (cents), 3.0) << hz << " Hz at " << rate;
        std::cout << "low E at " << rate << " Hz: " << hz << " Hz, " << cents << " cents\n";
    }
}

// Silence (here every sample at or below -75 dB) is answered without the worker.
TEST (PitchDetector, NoPitchGivesMinusOne)
{
    // An amplitude of 0.0001 is -80 dB and counts as silence. The 15 Hz sine is loud, so it goes
    // to the worker, which must find no pitch in it.
    struct Case { const char* what; Signal signal; bool silent; };
    for (const auto& c : { Case { "silence", [] (double) { return 0.0f; }, true },
                           Case { "-80 dB sine", sine (220.0, 0.0001), true },
                           Case { "15 Hz sine", sine (15.0, 0.5), false } })
    {
        PitchDetector detector;
        // A value no case expects, so that -1 has to come from this measurement.
        detector.pitch = 123.0f;
        EXPECT_EQ (measure (detector, 44100.0, c.signal), -1.0f) << c.what;
        EXPECT_EQ (detector.getWindowsSilent(), c.silent ? 1 : 0) << c.what;
        EXPECT_EQ (detector.getWindowsPosted(), c.silent ? 0 : 1) << c.what;
    }
}

TEST (PitchDetector, StereoFeedUsesTheMeanOfBothChannels)
{
    PitchDetector detector;
    detector.prepare (44100.0);
    detector.enabled = true;
    std::vector<float> left (4096), right (4096);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = std::sin (0.05f * (float) i);
        right[i] = -left[i]; // cancels in the mean
    }
    const float* channels[] = { left.data(), right.data() };
    detector.pitch = 123.0f;
    // 4096 samples fill one window at 44.1 kHz, and silence is answered within the call, so
    // nothing has to be waited for.
    detector.ReadPitch (channels, 2, 4096);
    EXPECT_EQ (detector.getWindowsSilent(), 1);  // the mean is silence
    EXPECT_EQ (detector.pitch.load(), -1.0f);
}

TEST (PitchDetector, DisabledTunerPostsNothingAndKeepsThePitch)
{
    PitchDetector detector;
    detector.prepare (48000.0);
    detector.pitch = 123.0f;
    std::vector<float> block (10000, 0.25f);
    const float* channels[] = { block.data() };

    // The callback feeds only while enabled.
    if (detector.enabled)
        detector.ReadPitch (channels, 1, 10000);
    // Gives a window posted by mistake time to show in the pitch.
    juce::Thread::sleep (30);
    EXPECT_EQ (detector.getWindowsPosted(), 0);
    EXPECT_EQ (detector.pitch.load(), 123.0f);

    // A window gathered just before the tuner was switched off reaches the worker, which skips it.
    detector.ReadPitch (channels, 1, 10000);
    // A skipped window is counted as done all the same, which is what makes this wait possible.
    ASSERT_TRUE (waitForWindows (detector, 1));
    EXPECT_EQ (detector.getWindowsPosted(), 1);
    EXPECT_EQ (detector.pitch.load(), 123.0f);
}

TEST (PitchDetector, FeedingNeverAllocatesAndSurvivesEveryWindowSize)
{
    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        PitchDetector detector;
        detector.prepare (rate);
        detector.enabled = true;
        std::vector<float> block (1000);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = std::sin (0.03f * (float) i);
        const float* channels[] = { block.data() };
        // Rounds up to the calls that fill one window. At 22050 Hz that is 3 calls for 2048
        // samples; the expected count of three after nine calls means that the surplus of a
        // completing call is not carried over.
        const int blocks = detector.getInputLength() / 1000 + 1;
        // Several windows in a row, while the worker may be busy with an earlier one.
        for (int b = 0; b < blocks * 3; ++b)
            EXPECT_NO_ALLOCATION (detector.ReadPitch (channels, 1, 1000));
        EXPECT_EQ (detector.getWindowsPosted(), 3) << rate;
    }
}

TEST (PitchDetector, PrepareWhileAnalysingIsSafe)
{
    PitchDetector detector;
    detector.prepare (44100.0);
    detector.enabled = true;
    std::vector<float> block (4096);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = std::sin (0.03f * (float) i);
    const float* channels[] = { block.data() };
    // At 44.1 kHz a call fills the window, at 96 kHz it leaves one of 8916 part filled, so prepare
    // strikes both while work is pending and while samples are gathered.
    for (int i = 0; i < 5; ++i)
    {
        detector.ReadPitch (channels, 1, 4096);
        detector.prepare (i % 2 == 0 ? 96000.0 : 44100.0); // replaces the record the worker may be using
    }
    detector.prepare (44100.0);
    const int done = detector.getWindowsDone();
    detector.ReadPitch (channels, 1, 4096);
    ASSERT_TRUE (waitForWindows (detector, done + 1));
    // The signal advances 0.03 radians per sample, which is about 210.6 Hz at this rate.
    EXPECT_NEAR (detector.pitch.load(), 0.03 * 44100.0 / (2.0 * juce::MathConstants<double>::pi), 0.5);
}
