#include "dsp/MutzelPitchDetector.h"
#include "dsp/PitchAnalysis.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
bool waitForAnalyses (const MutzelPitchDetector& detector)
{
    for (int i = 0; i < 2000 && ! detector.isIdle(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    return detector.isIdle();
}

// Feeds a sine of `hz` (0: silence) in 256-sample blocks until one more window has been analysed (or,
// for silence, answered without the worker).
void feedOneWindow (MutzelPitchDetector& detector, double rate, double hz)
{
    juce::AudioBuffer<float> buffer (1, 256);
    juce::dsp::AudioBlock<float> block (buffer);
    const auto completed = [&] { return detector.getWindowsPosted() + detector.getWindowsSilent(); };
    const int before = completed();
    for (int n = 0; completed() == before; n += 256)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * (n + i) / rate)));
        EXPECT_NO_ALLOCATION (detector.ReadPitch (juce::dsp::ProcessContextReplacing<float> (block)));
    }
    ASSERT_TRUE (waitForAnalyses (detector));
}
} // namespace

// A 440 Hz sine is note 57 at both common rates (its window is 1024 samples of 44.1 kHz at either); silence
// after it gives no pitch.
TEST (MutzelPitchDetector, SineGivesItsNoteAndSilenceGivesNone)
{
    struct Case { double rate; int inputLength; };
    for (const auto c : { Case { 44100.0, 1024 }, Case { 48000.0, 1114 } })
    {
        MutzelPitchDetector detector;
        EXPECT_EQ (detector.getNote(), -1);
        detector.prepare (c.rate);
        EXPECT_EQ (detector.getInputLength(), c.inputLength);

        feedOneWindow (detector, c.rate, 440.0);
        EXPECT_EQ (detector.getNote(), 57) << c.rate;
        EXPECT_NEAR (detector.getFrequency(), 440.0f, 1.0f) << c.rate;

        feedOneWindow (detector, c.rate, 0.0);
        EXPECT_EQ (detector.getNote(), -1) << c.rate;
        EXPECT_EQ (detector.getFrequency(), -1.0f) << c.rate;
    }
}

// The analysis's last step: a frequency of 20 Hz or below is no pitch; above, the nearest note.
TEST (MutzelPitchDetector, LastStepRefusesTwentyHertzAndBelow)
{
    struct Case { float hz; int note; };
    const Case cases[] = { { 440.0f, 57 }, { 261.63f, 48 }, { 880.0f, 69 }, { 452.0f, 57 }, { 454.0f, 58 },
                           { 20.01f, 3 }, { 20.0f, -1 }, { 12.0f, -1 }, { -1.0f, -1 } };
    MutzelPitchDetector detector;
    for (const auto c : cases)
    {
        detector.publish (c.hz);
        EXPECT_EQ (detector.getNote(), c.note) << c.hz;
        EXPECT_EQ (detector.getFrequency(), c.note < 0 ? -1.0f : c.hz) << c.hz;
    }
}

// Preparing again while the worker may be analysing, at another rate, leaves a detector that still works.
TEST (MutzelPitchDetector, PrepareWhileAnalysingIsSafe)
{
    MutzelPitchDetector detector;
    juce::AudioBuffer<float> buffer (1, 2229);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, std::sin (0.05f * (float) i));
    juce::dsp::AudioBlock<float> block (buffer);
    for (int i = 0; i < 6; ++i)
    {
        detector.prepare (i % 2 == 0 ? 96000.0 : 44100.0);
        detector.ReadPitch (juce::dsp::ProcessContextReplacing<float> (block));
    }
    detector.prepare (44100.0);
    feedOneWindow (detector, 44100.0, 220.0);
    EXPECT_EQ (detector.getNote(), 45);
}

// The lag sums run several lags side by side: every normalised value must be the one-lag double loop's, to the
// bit, for window lengths around and below a group, a silent window included.
TEST (PitchAnalysis, SquareDifferenceIsThePlainLagLoopsToTheBit)
{
    using namespace ModellingDSP::BrastokDSP;
    juce::Random random (7);
    for (const int n : { 1024, 300, 17, 9, 8, 3 })
        for (const bool silent : { false, true })
        {
            std::vector<float> window ((size_t) n);
            for (auto& v : window)
                v = silent ? 0.0f : random.nextFloat() * 2.0f - 1.0f;

            PitchAnalysis::Record record (n);
            const std::atomic<bool> keepGoing { true };
            PitchAnalysis::estimatePitch (window.data(), record, keepGoing);

            for (int tau = 0; tau < n; ++tau)
            {
                double r = 0.0, m = 0.0;
                for (int i = 0; i < n - tau; ++i)
                {
                    const double a = window[(size_t) i], b = window[(size_t) (i + tau)];
                    r += a * b;
                    m += a * a + b * b;
                }
                const float expected = m > 0.0 ? (float) (2.0 * r / m) : 0.0f;
                ASSERT_EQ (std::bit_cast<std::uint32_t> (record.nsdf[(size_t) tau]), std::bit_cast<std::uint32_t> (expected))
                    << "n " << n << ", lag " << tau;
            }
        }
}
