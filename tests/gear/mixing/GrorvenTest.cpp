// The tape unit's speed switch (fade out, switch at the silent sample, fade in), its filter sets and the
// fade's behaviour across power and further changes.
#include "gear/mixing/Grorven.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;

using vandrel::test::GearUnitRig;
using ModellingDSP::BrastokDSP::Filter;

namespace
{
constexpr int fadeLength = 3527; // floor (44100 x 0.08f)

struct GrorvenTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Magnitude in dB of a normalised second-order section at the frequency.
double magnitudeDb (double b0, double b1, double b2, double a1, double a2, double frequency, double rate)
{
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / rate);
    const auto z2 = z1 * z1;
    return 20.0 * std::log10 (std::abs ((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2)));
}

double magnitudeDb (const Filter& f, double frequency)
{
    const double rate = f.getSampleRate();
    if ((int) f.getParameter (FilterParam::type) == 5)
    {
        const auto& s = f.getDirectFormSection();
        return magnitudeDb (s.b0, s.b1, s.b2, s.a1, s.a2, frequency, rate);
    }
    const auto& s = f.getIIRSection();
    return magnitudeDb (s.b0, s.b1, s.b2, s.a1, s.a2, frequency, rate);
}

// A unit at 44.1 kHz, settled on noise.
struct Played
{
    Played()
    {
        rig.prepare (44100.0, 512);
        rig.playNoise (4, 64);
    }

    // n one-sample blocks of noise; returns the fade gain after each.
    std::vector<float> samples (int n)
    {
        std::vector<float> gains;
        auto noise = vandrel::test::noiseBuffer (2, n, 0.3f, 21);
        for (int i = 0; i < n; ++i)
        {
            rig.run (noise, i, 1);
            gains.push_back (unit.getSpeedFade().getCurrent());
            if (switchedAt < 0 && unit.getCurrentSpeed() != startSpeed)
                switchedAt = played + i;
            lastOutput = noise.getSample (0, i);
        }
        played += n;
        return gains;
    }

    GrorvenProcessor unit;
    GearUnitRig rig { unit };
    int startSpeed = 2, switchedAt = -1, played = 0;
    float lastOutput = 0.0f;
};
} // namespace

TEST_F (GrorvenTest, SpeedChangeFadesOutSwitchesAtSilenceAndFadesIn)
{
    Played p;
    EXPECT_EQ (p.unit.getCurrentSpeed(), 2);
    p.rig.set ("ips", 3.0f);

    // Linearly down to 0 over the fade length; the switch comes at the first silent sample.
    const auto down = p.samples (fadeLength);
    for (int i = 0; i < fadeLength; ++i)
        ASSERT_NEAR (down[(size_t) i], 1.0f - (float) (i + 1) / fadeLength, 1e-4f) << i; // float steps accumulate; one step is 2.8e-4
    EXPECT_EQ (down.back(), 0.0f);
    EXPECT_EQ (p.lastOutput, 0.0f);
    EXPECT_EQ (p.switchedAt, fadeLength - 1);
    EXPECT_EQ (p.unit.getCurrentSpeed(), 3);

    // Back up linearly over the fade length, then the fade stands at 1.
    const auto up = p.samples (fadeLength + 10);
    for (int i = 0; i < fadeLength; ++i)
        ASSERT_NEAR (up[(size_t) i], (float) (i + 1) / fadeLength, 1e-4f) << i; // float steps accumulate; one step is 2.8e-4
    EXPECT_EQ (up[fadeLength - 1], 1.0f);
    EXPECT_FALSE (p.unit.getSpeedFade().isRamping());
}

TEST_F (GrorvenTest, NewFilterSetRunsFromTheBlockAfterTheSwitch)
{
    GrorvenProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    rig.set ("ips", 3.0f);

    // The silent sample falls in block 55 (samples 3520..3583).
    rig.playNoise (fadeLength / 64 + 1, 64);
    ASSERT_EQ (unit.getCurrentSpeed(), 3);
    const auto& bump3 = unit.getSpeedFilters (3).left[1]->getIIRSection();
    const auto& bump2 = unit.getSpeedFilters (2).left[1]->getIIRSection();
    EXPECT_EQ (bump3.s1, 0.0);  // not run yet
    const double lastOfSet2 = bump2.s1;

    rig.playNoise (1, 64);
    EXPECT_NE (bump3.s1, 0.0);
    EXPECT_EQ (bump2.s1, lastOfSet2); // set 2 no longer runs
}

TEST_F (GrorvenTest, FurtherChangesDuringTheFades)
{
    Played p;
    p.rig.set ("ips", 3.0f);
    p.samples (1000);

    // During the fade-out a change only replaces the pending speed: the fade goes on as it was.
    const auto& fade = p.unit.getSpeedFade();
    const float step = fade.getStep();
    const int remaining = fade.getRemainingSteps();
    p.rig.set ("ips", 1.0f);
    p.samples (1);
    EXPECT_EQ (fade.getStep(), step);
    EXPECT_EQ (fade.getRemainingSteps(), remaining - 1);
    p.samples (fadeLength - 1001);
    EXPECT_EQ (p.unit.getCurrentSpeed(), 1);

    // During the fade-in a change starts a new fade-out from the present level.
    p.samples (1000);
    const float level = fade.getCurrent();
    ASSERT_NEAR (level, 1000.0f / fadeLength, 1e-4f);
    p.rig.set ("ips", 0.0f);
    p.samples (1);
    EXPECT_NEAR (fade.getCurrent(), level - level / fadeLength, 1e-6f);
    EXPECT_EQ (fade.getRemainingSteps(), fadeLength - 1);
    EXPECT_EQ (p.unit.getCurrentSpeed(), 1);
    EXPECT_EQ (p.unit.getPendingSpeed(), 0);
    p.samples (fadeLength - 1);
    EXPECT_EQ (p.unit.getCurrentSpeed(), 0);
}

TEST_F (GrorvenTest, PowerOffFreezesTheFadeUntilPowerReturns)
{
    Played p;
    p.rig.set ("ips", 1.0f);
    p.samples (500);
    const auto& fade = p.unit.getSpeedFade();
    const float level = fade.getCurrent();
    const int remaining = fade.getRemainingSteps();

    p.rig.set ("power", 0.0f);
    p.rig.playNoise (20, 64);
    EXPECT_EQ (fade.getCurrent(), level);
    EXPECT_EQ (fade.getRemainingSteps(), remaining);
    EXPECT_EQ (p.unit.getCurrentSpeed(), 2);

    p.rig.set ("power", 1.0f);
    p.samples (1);
    EXPECT_EQ (fade.getRemainingSteps(), remaining - 1);
}

TEST_F (GrorvenTest, SpeedFilterSets)
{
    GrorvenProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (48000.0, 64);

    // Speed 0: one all-pass, flat in level.
    const auto& set0 = unit.getSpeedFilters (0);
    ASSERT_EQ (set0.getNumBands(), 1);
    for (const double f : { 10.0, 50.0, 200.0, 1000.0, 5000.0, 15000.0, 22000.0 })
        EXPECT_NEAR (magnitudeDb (*set0.left[0], f), 0.0, 0.01) << f;

    // The high cut: sets 1 and 3 at their corners (Q 0.7 and 0.5 there), none at the default speed.
    struct Case { int speed; bool on; double frequency, q; };
    for (const auto c : { Case { 1, true, 14718.762, 0.7 }, Case { 2, false, 14718.762, 0.7 }, Case { 3, true, 21132.861, 0.5 } })
    {
        const auto& set = unit.getSpeedFilters (c.speed);
        ASSERT_EQ (set.getNumBands(), 7);
        const auto& lowPass = *set.right[5];
        EXPECT_EQ ((int) lowPass.getParameter (FilterParam::type), 0) << c.speed;
        EXPECT_EQ (lowPass.enabled, c.on) << c.speed;
        EXPECT_NEAR (magnitudeDb (lowPass, c.frequency), 20.0 * std::log10 (c.q), 0.01) << c.speed;
        for (int band = 0; band < 7; ++band)
            EXPECT_EQ (set.left[band]->enabled, band != 5 || c.on) << c.speed << " " << band;
    }

    // The head bump and the sub-sonic high-pass move up with the speed.
    for (int speed = 1; speed < 3; ++speed)
        for (int band : { 1, 2 })
            EXPECT_LT (unit.getSpeedFilters (speed).left[band]->getParameter (FilterParam::frequency), unit.getSpeedFilters (speed + 1).left[band]->getParameter (FilterParam::frequency));
}
