/*
 * Feeds synthetic signals to DoubleTracker and checks when its onset detection moves the current
 * tap, how the gains crossfade, and what the output delay is. Two helpers append tone and silence
 * to one growing vector, and switchTimes turns a run into the list of samples at which the tap
 * moved. The tests prepare a tracker of their own before processing, because the expected delays
 * and ramp lengths follow from the sample rate. The last test hands over a whole block under the
 * allocation guard.
 */
#include "core/DoubleTracker.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Constant magnitude (so the level envelopes carry no ripple): +a, -a, +a, ...
void appendTone (std::vector<float>& signal, int samples, float amplitude)
{
    // The sign follows the length of the whole vector, not i, so a tone appended straight after
    // another keeps alternating across the joint.
    for (int i = 0; i < samples; ++i)
        signal.push_back ((signal.size() % 2 == 0) ? amplitude : -amplitude);
}

void appendSilence (std::vector<float>& signal, int samples)
{
    signal.insert (signal.end(), (size_t) samples, 0.0f);
}

// Runs the tracker over `signal`, returning the sample index of every tap switch.
std::vector<int> switchTimes (DoubleTracker& tracker, const std::vector<float>& signal)
{
    std::vector<int> times;
    // Read before the first sample, so a switch caused by sample 0 is reported too.
    int tap = tracker.getCurrentTap();
    for (size_t n = 0; n < signal.size(); ++n)
    {
        tracker.processSample (signal[n]);
        if (tracker.getCurrentTap() != tap)
        {
            tap = tracker.getCurrentTap();
            times.push_back ((int) n);
        }
    }
    return times;
}
} // namespace

TEST (DoubleTracker, RampLengthIsTwentyMillisecondsInSinglePrecision)
{
    DoubleTracker tracker;
    // Twenty milliseconds is exactly 882, 960 and 1920 samples at these rates; the expected step
    // counts are one less in each case, so do not replace them with the plain product.
    for (const auto& [rate, steps] : { std::pair { 44100.0, 881 }, { 48000.0, 959 }, { 96000.0, 1919 } })
    {
        tracker.prepare (rate, 512);
        EXPECT_EQ (tracker.getRampLength(), steps) << rate;
    }
}

TEST (DoubleTracker, QuietInputNeverSwitchesAndComesOutThirtyMillisecondsLate)
{
    DoubleTracker tracker;
    tracker.prepare (44100.0, 512);

    // Ten seconds of silence with an isolated click every 5000 samples (too small to count as an onset).
    std::vector<int> peaks;
    for (int n = 0; n < 441000; ++n)
    {
        const float in = (n % 5000 == 100) ? 0.5f : 0.0f;
        const float out = tracker.processSample (in);
        if (out > 0.2f)
            peaks.push_back (n);
    }
    EXPECT_EQ (tracker.getCurrentTap(), 0);
    EXPECT_EQ (tracker.getOnsetCount(), 0);
    // Clicks go in at 100, 5100 and so on up to 440100, 89 in all, and the last would come out
    // after the loop has ended. Without this floor the delay check below would pass on an empty
    // list.
    ASSERT_GE (peaks.size(), 80u);
    for (const int p : peaks)
    {
        // Gives the distance from the click that caused the peak: p = 6423 gives 6423 - 5000 - 100
        // = 1323, which is 0.030 * 44100. This works only while the delay is shorter than the
        // click spacing.
        const int delay = p - (p / 5000) * 5000 - 100;
        EXPECT_NEAR (delay, 1323, 9) << "at sample " << p; // 30 ms +- 0.2 ms of wobble
    }
}

TEST (DoubleTracker, FirstOnsetCrossfadesFromTapZeroToTapOne)
{
    DoubleTracker tracker;
    tracker.prepare (44100.0, 512);
    std::vector<float> signal;
    appendSilence (signal, 1000);
    appendTone (signal, 2000, 0.5f);

    // -1 means not seen yet; if either event never happens, the checks after the loop fail.
    int switchedAt = -1, reachedAt = -1;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        tracker.processSample (signal[n]);
        if (switchedAt < 0 && tracker.getCurrentTap() == 1)
            switchedAt = (int) n;
        // Compared exactly: the ramp has to land on 1.0, not merely come close to it.
        if (switchedAt >= 0 && reachedAt < 0 && tracker.getTapGain (1) == 1.0f)
            reachedAt = (int) n;
        if (switchedAt >= 0 && reachedAt < 0)
        {
            EXPECT_NEAR (tracker.getTapGain (0) + tracker.getTapGain (1), 1.0f, 1.0e-4f);
        }
    }
    ASSERT_GE (switchedAt, 1000);
    EXPECT_LT (switchedAt, 1010);
    // Both ends count: a switch at 1002 that reaches full gain at 1882 makes 1882 - 1002 + 1 = 881
    // steps.
    EXPECT_EQ (reachedAt - switchedAt + 1, 881); // the switching sample takes the first step
    EXPECT_EQ (tracker.getTapGain (0), 0.0f);
}

TEST (DoubleTracker, OnsetsCloseToASwitchAreIgnored)
{
    // At 16 kHz the hold-off (1764 samples, not scaled) is 110 ms: short dips in a held note give
    // onsets about 1400 samples apart, so only every other one may switch.
    DoubleTracker tracker;
    tracker.prepare (16000.0, 512);
    std::vector<float> signal;
    appendTone (signal, 16000, 0.5f);
    for (int i = 0; i < 12; ++i)
    {
        appendSilence (signal, 300);
        appendTone (signal, 1200, 0.5f);
    }

    const auto times = switchTimes (tracker, signal);
    ASSERT_GE (times.size(), 3u);
    // Fewer switches than onsets shows that some onsets were detected and then refused, so the
    // spacing below is the work of the hold-off.
    EXPECT_LT ((int) times.size(), tracker.getOnsetCount());
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE (times[i] - times[i - 1], 1764) << "switch " << i;
}

TEST (DoubleTracker, SevenAcceptedOnsetsReturnToTapZero)
{
    DoubleTracker tracker;
    tracker.prepare (44100.0, 512);
    std::vector<float> signal;
    // Rounds start 10000 samples apart, far beyond the 1764-sample hold-off, so no onset is
    // refused. The last round also leaves ample time for the 881-step crossfade, which is why tap
    // 0 can be expected at exactly 1.0.
    for (int i = 0; i < 7; ++i)
    {
        appendTone (signal, 2000, 0.5f);
        appendSilence (signal, 8000);
    }

    const auto times = switchTimes (tracker, signal);
    EXPECT_EQ (times.size(), 7u);
    EXPECT_EQ (tracker.getOnsetCount(), 7);
    EXPECT_EQ (tracker.getCurrentTap(), 0);
    EXPECT_EQ (tracker.getTapGain (0), 1.0f);
}

TEST (DoubleTracker, PrepareKeepsTheTapAndSnapsTheGains)
{
    DoubleTracker tracker;
    tracker.prepare (44100.0, 512);
    std::vector<float> signal;
    appendTone (signal, 100, 0.5f); // switches to tap 1, crossfade running
    switchTimes (tracker, signal);
    ASSERT_EQ (tracker.getCurrentTap(), 1);
    // Proves that the fade is still unfinished after 100 samples; otherwise the snap made by the
    // second prepare would go untested.
    ASSERT_GT (tracker.getTapGain (0), 0.0f);

    tracker.prepare (48000.0, 256);
    EXPECT_EQ (tracker.getCurrentTap(), 1);
    EXPECT_EQ (tracker.getTapGain (0), 0.0f);
    EXPECT_EQ (tracker.getTapGain (1), 1.0f);
    EXPECT_EQ (tracker.getRampLength(), 959);
}

TEST (DoubleTracker, ProcessingNeverAllocates)
{
    DoubleTracker tracker;
    tracker.prepare (48000.0, 512);
    std::vector<float> block (4096);
    // Level steps up at 0, 2000 and 4000, so onsets fall inside the guarded call. The block is
    // also eight times the 512 samples given to prepare.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (i / 1000) % 2 == 0 ? 0.5f : 0.0f;
    EXPECT_NO_ALLOCATION (tracker.process (block.data(), (int) block.size()));
}
