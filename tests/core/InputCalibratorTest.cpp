/*
 * Feeds signals of known level to a Calibrator and checks the input gain it arrives at, which is
 * -28 dB minus the mean level. The order of calls is prepare with the sample rate, start, then
 * feed until isDone, after which applyResult writes the gain to a parameter. Windows last half a
 * second, and sixteen loud enough ones complete a measurement. The nine-second signals hold
 * eighteen windows, so they are long enough to finish it.
 */
#include "core/InputCalibrator.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Constant magnitude, so the RMS equals the amplitude exactly: +a, -a, ...
std::vector<float> steady (int samples, float rmsDb)
{
    // Turns decibels into amplitude: -20 dB gives 0.1 and 0 dB gives 1.
    const float a = std::pow (10.0f, rmsDb / 20.0f);
    std::vector<float> v ((size_t) samples);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = i % 2 == 0 ? a : -a;
    return v;
}

// Feeds `signal` in blocks of `blockSize` as the audio callback does; returns the samples fed until the
// measurement finished (or all of them).
int feedUntilDone (Calibrator& calibrator, const std::vector<float>& signal, int blockSize = 512)
{
    for (int n = 0; n < (int) signal.size(); n += blockSize)
    {
        // The state is tested before a block is fed, so the returned count is a multiple of the
        // block size unless the signal ran out. Sixteen windows of 22050 samples are 352800, which
        // 512-sample blocks pass at 353280.
        if (! calibrator.isRunning() || calibrator.isDone())
            return n;
        const float* channels[] = { signal.data() + n };
        // The last block is cut to what is left, so the read stays inside the signal.
        calibrator.feed (channels, 1, std::min (blockSize, (int) signal.size() - n));
    }
    return (int) signal.size();
}

// The returned object is built straight in the caller's variable, which matters because JUCE
// parameters cannot be copied. Its upper limit of 26 dB is what one of the cases runs into.
juce::AudioParameterFloat makeInVolume()
{
    return juce::AudioParameterFloat ("inVolume", "Input", juce::NormalisableRange<float> (-70.0f, 26.0f, 0.01f), 0.0f);
}
} // namespace

TEST (Calibrator, SetsInputGainToMinus28MinusTheMeanLevel)
{
    // The result itself is not limited, but the parameter is: an input of -60 dB gives -28 + 60 =
    // 32, which the parameter holds as 26.
    struct Case { float inputDb, result, inVolume; };
    for (const auto& c : { Case { -20.0f, -8.0f, -8.0f }, Case { -10.0f, -18.0f, -18.0f },
                           Case { -60.0f, 32.0f, 26.0f }, Case { 0.0f, -28.0f, -28.0f } })
    {
        Calibrator calibrator;
        calibrator.prepare (44100.0);
        calibrator.start();
        feedUntilDone (calibrator, steady (44100 * 9, c.inputDb));

        ASSERT_TRUE (calibrator.isDone()) << c.inputDb;
        EXPECT_FALSE (calibrator.isRunning());
        EXPECT_NEAR (calibrator.getResult(), c.result, 1.0e-3f) << c.inputDb;
        EXPECT_NEAR (calibrator.getDisplayLevel(), c.inputDb, 1.0e-3f);

        auto inVolume = makeInVolume();
        calibrator.applyResult (inVolume);
        // The parameter moves in steps of 0.01, so a result can be off by half a step, 0.005, plus
        // some float rounding.
        EXPECT_NEAR (inVolume.get(), c.inVolume, 0.006f) << c.inputDb;
    }
}

TEST (Calibrator, FortyEightKilohertzTakesSixteenWindowsOf24000Samples)
{
    Calibrator calibrator;
    calibrator.prepare (48000.0);
    EXPECT_EQ (calibrator.getWindowLength(), 24000);
    calibrator.start();

    // 16 windows of 24000 samples. One sample is held back so that the exact end can be seen.
    const auto signal = steady (384000, -20.0f);
    const float* first[] = { signal.data() };
    EXPECT_FALSE (calibrator.feed (first, 1, 383999));
    EXPECT_EQ (calibrator.getWindowsCounted(), 15);
    // Continues with the sample held back. It completes the sixteenth window, so a part-filled
    // window must carry over from one call to the next.
    const float* last[] = { signal.data() + 383999 };
    EXPECT_TRUE (calibrator.feed (last, 1, 1));
    EXPECT_TRUE (calibrator.isDone());
}

TEST (Calibrator, SilentWindowsDoNotCount)
{
    Calibrator calibrator;
    calibrator.prepare (44100.0);
    calibrator.start();

    // Getting the full length back means the measurement never finished, even after forty windows.
    EXPECT_EQ (feedUntilDone (calibrator, steady (44100 * 20, -100.0f)), 44100 * 20);
    EXPECT_TRUE (calibrator.isRunning());
    EXPECT_FALSE (calibrator.isDone());
    EXPECT_EQ (calibrator.getWindowsCounted(), 0);
    EXPECT_EQ (calibrator.getDisplayLevel(), -100.0f);

    // Soft playing between loud windows only makes the measurement last longer.
    std::vector<float> mixed;
    // The forty windows before this ended on a window border, so each part fills exactly one
    // window. Sixteen of the 32 are loud, and the last loud one completes the measurement.
    for (int w = 0; w < 32; ++w)
    {
        const auto part = steady (22050, w % 2 == 0 ? -90.0f : -30.0f);
        mixed.insert (mixed.end(), part.begin(), part.end());
    }
    feedUntilDone (calibrator, mixed);
    ASSERT_TRUE (calibrator.isDone());
    // -28 + 30 = 2. Had the windows at -90 dB been counted, the mean would be lower and the gain
    // higher.
    EXPECT_NEAR (calibrator.getResult(), 2.0f, 1.0e-3f);
}

TEST (Calibrator, StereoUsesTheMeanOfBothChannels)
{
    Calibrator calibrator;
    calibrator.prepare (44100.0);
    calibrator.start();
    const auto loud = steady (44100 * 9, -20.0f);
    const std::vector<float> silent (loud.size(), 0.0f);
    const float* channels[] = { loud.data(), silent.data() };
    // The whole signal goes in with one call, so feed has to split it into windows by itself.
    calibrator.feed (channels, 2, (int) loud.size());
    ASSERT_TRUE (calibrator.isDone());
    EXPECT_NEAR (calibrator.getResult(), -28.0f + 26.0206f, 1.0e-3f); // half the amplitude: -6.02 dB
}

TEST (Calibrator, StartAgainMeasuresAfreshAndResetKeepsRunning)
{
    Calibrator calibrator;
    calibrator.prepare (44100.0);
    calibrator.start();
    feedUntilDone (calibrator, steady (44100 * 9, -20.0f));
    ASSERT_NEAR (calibrator.getResult(), -8.0f, 1.0e-3f);

    // Starting again must clear the old result and the display before any new sample arrives.
    calibrator.start();
    EXPECT_TRUE (calibrator.isRunning());
    EXPECT_FALSE (calibrator.isDone());
    EXPECT_EQ (calibrator.getResult(), 0.0f);
    EXPECT_EQ (calibrator.getDisplayLevel(), -100.0f);
    feedUntilDone (calibrator, steady (44100 * 9, -10.0f));
    EXPECT_NEAR (calibrator.getResult(), -18.0f, 1.0e-3f);

    // Half a measurement at -40 dB, then reset: the counted windows are dropped, it keeps running.
    calibrator.start();
    // Four seconds are 176400 samples, exactly eight windows of 22050.
    const auto quiet = steady (44100 * 4, -40.0f);
    const float* channels[] = { quiet.data() };
    calibrator.feed (channels, 1, (int) quiet.size());
    ASSERT_EQ (calibrator.getWindowsCounted(), 8);
    calibrator.reset();
    EXPECT_TRUE (calibrator.isRunning());
    EXPECT_EQ (calibrator.getWindowsCounted(), 0);
    feedUntilDone (calibrator, steady (44100 * 9, -20.0f));
    // Any window left over from the -40 dB part would pull the mean down and push this gain above
    // -8.
    EXPECT_NEAR (calibrator.getResult(), -8.0f, 1.0e-3f);
}

TEST (Calibrator, LowerRatePrepareDuringAMeasurementStaysInsideTheWindow)
{
    Calibrator calibrator;
    calibrator.prepare (96000.0);
    calibrator.start();
    // At 96 kHz a window is 48000 samples, so four of them take 192000 and the other 40000 stay in
    // the fifth.
    const auto signal = steady (96000 * 2 + 40000, -20.0f);
    const float* channels[] = { signal.data() };
    calibrator.feed (channels, 1, (int) signal.size()); // 4 windows and 40000 samples into the fifth
    ASSERT_EQ (calibrator.getWindowsCounted(), 4);

    calibrator.prepare (44100.0); // window of 22050: the old position is past its end
    EXPECT_EQ (calibrator.getWindowLength(), 22050);
    // Windows already counted survive the change of rate, so twelve more complete the measurement.
    EXPECT_EQ (calibrator.getWindowsCounted(), 4);
    feedUntilDone (calibrator, steady (44100 * 9, -20.0f));
    ASSERT_TRUE (calibrator.isDone());
    EXPECT_NEAR (calibrator.getResult(), -8.0f, 1.0e-3f);
}

TEST (Calibrator, FeedingNeverAllocates)
{
    Calibrator calibrator;
    calibrator.prepare (48000.0);
    calibrator.start();
    const auto signal = steady (48000 * 9, -20.0f);
    const float* channels[] = { signal.data() };
    // One call covers all windows and the end of the measurement, so the steps taken at those
    // points are held to the rule too.
    EXPECT_NO_ALLOCATION (calibrator.feed (channels, 1, (int) signal.size()));
    EXPECT_TRUE (calibrator.isDone());
    auto inVolume = makeInVolume();
    EXPECT_NO_ALLOCATION (calibrator.applyResult (inVolume));
}
