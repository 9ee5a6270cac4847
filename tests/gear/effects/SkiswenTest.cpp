#include "gear/effects/Skiswen.h"
#include "tests/gear/effects/ToneMagnitude.h"
#include "tests/gear/effects/UnitLaws.h"
#include "tests/support/AllocGuard.h"

#include <thread>

using namespace vandrel::test;
using Effects::SkiswenProcessor;
using Effects::skiswen::harmonyInterval;

namespace
{
struct Skiswen : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Waits until no window waits for the worker and no analysis runs.
bool waitForAnalyses (const MutzelPitchDetector& detector)
{
    for (int i = 0; i < 2000 && ! detector.isIdle(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    return detector.isIdle();
}

// Plays `buffer` in 512-sample blocks, letting every analysis finish before the next block, so that each
// block hears the note of the window before it (as it does when the worker keeps up).
void playWaiting (GearUnitRig& rig, const SkiswenProcessor& unit, juce::AudioBuffer<float>& buffer)
{
    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        rig.run (buffer, start, std::min (512, buffer.getNumSamples() - start));
        ASSERT_TRUE (waitForAnalyses (unit.getDetector()));
    }
}

// Semitones above C of the notes played below.
constexpr double noteHz (int semitonesAboveC) { return 261.6255653 * std::exp2 (semitonesAboveC / 12.0); }
} // namespace

// The harmony of every note class in C for each harmony "shift", in both scales.
TEST (SkiswenHarmony, TableOfEveryNoteClassShiftAndScale)
{
    struct Row { bool minor; int shift; int expected[12]; };
    const Row rows[] = {
        { false, 3, { 4, 3, 3, 4, 3, 4, 3, 4, 3, 3, 4, 3 } },
        { false, -3, { -3, -4, -4, -3, -4, -3, -4, -3, -4, -4, -3, -4 } },
        { false, 6, { 9, 8, 8, 9, 8, 9, 8, 9, 8, 8, 9, 8 } },
        { false, -6, { -8, -9, -9, -8, -9, -8, -9, -8, -9, -9, -8, -9 } },
        { true, 3, { 3, 4, 3, 4, 3, 3, 4, 3, 4, 3, 4, 3 } },
        { true, -3, { -4, -3, -4, -3, -4, -4, -3, -4, -3, -4, -3, -4 } },
        { true, 6, { 8, 9, 8, 9, 8, 8, 9, 8, 9, 8, 9, 8 } },
        { true, -6, { -9, -8, -9, -8, -9, -9, -8, -9, -8, -9, -8, -9 } },
    };
    for (const auto& row : rows)
        for (int note = 0; note < 12; ++note)
            for (int key = 0; key < 12; ++key) // the same table moved to every key
                EXPECT_EQ (harmonyInterval ((note + key) % 12, key, row.minor, row.shift), row.expected[note])
                    << (row.minor ? "minor" : "major") << " shift " << row.shift << " note " << note << " key " << key;

    // On the scale's own notes the third above lands on the scale note two degrees up.
    const int majorScale[] = { 0, 2, 4, 5, 7, 9, 11 }, minorScale[] = { 0, 2, 3, 5, 7, 8, 10 };
    for (const bool minor : { false, true })
    {
        const int* scale = minor ? minorScale : majorScale;
        for (int degree = 0; degree < 7; ++degree)
            EXPECT_EQ (harmonyInterval (scale[degree], 0, minor, 3), ((scale[(degree + 2) % 7] - scale[degree]) % 12 + 12) % 12)
                << (minor ? "minor" : "major") << " degree " << degree;
    }

    // No harmony for the other shifts.
    EXPECT_EQ (harmonyInterval (4, 0, false, 7), 0);
    EXPECT_EQ (harmonyInterval (4, 0, false, 0), 0);
}

// "shift" 0 passes the block untouched; "shift" 7 raises channel 0 a fifth whatever is played and leaves
// channel 1 dry, at both common rates (the control window follows the rate).
TEST_F (Skiswen, FixedShiftsRaiseChannelZeroAndLeaveChannelOneDry)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto unit = makeUnit<SkiswenProcessor> ("Skiswen");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        EXPECT_EQ (unit->getControlWindowLength(), (int) (0.1 * rate));

        rig.set ("shift", 0.0f);
        auto same = sineBuffer (rate, 220.0f, 2048, 0.5f);
        const auto input = same;
        rig.runInBlocks (same, { 512 });
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_EQ (same.getSample (ch, i), input.getSample (ch, i)) << rate << " shift 0, channel " << ch;

        rig.set ("shift", 7.0f);
        const int length = (int) (0.6 * rate);
        auto fifth = sineBuffer (rate, 220.0f, length, 0.5f);
        const auto dry = fifth;
        rig.runInBlocks (fifth, { 512 });
        const int from = (int) (0.15 * rate);
        EXPECT_NEAR (spectrumPeak (fifth, 0, from, length - from, rate, 150.0, 500.0), 329.63, 3.3) << rate;
        EXPECT_GT (rmsOf (fifth, 0, from, length - from), 0.05f) << rate;
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (fifth.getSample (1, i), dry.getSample (1, i)) << rate << " channel 1, sample " << i;
        EXPECT_FLOAT_EQ (unit->getVoiceInterval(), 7.0f);
    }
}

// The voices' rings follow the prepared rate: played at one rate and prepared again at another (a longer
// or a shorter window), the unit still plays its fifth over the whole window sweep.
TEST_F (Skiswen, PrepareAtAnotherRateKeepsTheHarmony)
{
    const std::pair<double, double> cases[] = { { 44100.0, 96000.0 }, { 96000.0, 44100.0 } };
    for (const auto& [first, second] : cases)
    {
        auto unit = makeUnit<SkiswenProcessor> ("Skiswen");
        GearUnitRig rig (*unit);
        rig.set ("shift", 7.0f);
        rig.prepare (first, 512);
        auto before = sineBuffer (first, 220.0f, (int) (0.3 * first), 0.5f);
        rig.runInBlocks (before, { 512 });

        rig.prepare (second, 512);
        const int length = (int) (0.6 * second);
        auto fifth = sineBuffer (second, 220.0f, length, 0.5f);
        rig.runInBlocks (fifth, { 512 });
        const int from = (int) (0.15 * second);
        EXPECT_NEAR (spectrumPeak (fifth, 0, from, length - from, second, 150.0, 500.0), 329.63, 3.3) << first << " then " << second;
        EXPECT_GT (rmsOf (fifth, 0, from, length - from), 0.05f) << first << " then " << second;
    }
}

// In C major a detected E gets the third above (+3), an F +4; with "shift" -3 a D goes 4 down. When the
// detector then finds no pitch (silence), the last harmony keeps playing.
TEST_F (Skiswen, HarmonyFollowsTheDetectedNoteAndHoldsWithoutPitch)
{
    struct Case { int shift; int note; int expected; };
    for (const auto c : { Case { 3, 4, 3 }, Case { 3, 5, 4 }, Case { -3, 2, -4 }, Case { 6, 0, 9 } })
    {
        auto unit = makeUnit<SkiswenProcessor> ("Skiswen");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("shift", (float) c.shift);

        auto tone = sineBuffer (44100.0, (float) noteHz (c.note), 4096, 0.5f);
        playWaiting (rig, *unit, tone);
        EXPECT_EQ (unit->getDetector().getNote() % 12, c.note) << "note " << c.note;
        EXPECT_FLOAT_EQ (unit->getVoiceInterval(), (float) c.expected) << "shift " << c.shift << ", note " << c.note;

        juce::AudioBuffer<float> silence (2, 4096);
        silence.clear();
        playWaiting (rig, *unit, silence);
        EXPECT_EQ (unit->getDetector().getNote(), -1);
        EXPECT_FLOAT_EQ (unit->getVoiceInterval(), (float) c.expected) << "held, shift " << c.shift << ", note " << c.note;
    }
}

// The harmony's window hand-over, a change of key or shift and the blocks between never allocate.
TEST_F (Skiswen, HarmonyBlocksAndWindowHandOverNeverAllocate)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    auto unit = makeUnit<SkiswenProcessor> ("Skiswen");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    auto tone = sineBuffer (48000.0, 330.0f, 512, 0.5f);
    for (int block = 0; block < 40; ++block)
    {
        rig.set ("tone", (float) (block % 12));
        rig.set ("shift", block % 10 < 5 ? 3.0f : -6.0f);
        EXPECT_NO_ALLOCATION (rig.run (tone));
    }
    const auto& detector = unit->getDetector();
    // A window of 1,114 samples fills in the third block; the rest of that block is not collected.
    EXPECT_EQ (detector.getWindowsPosted() + detector.getWindowsSkipped(), 40 / 3);
}
