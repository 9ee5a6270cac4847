// The transient shaper: identity at zero amounts, the time laws, level without a ramp, the factor's clamp,
// the clip, and mono blocks.

#include "gear/mixing/TransientPlus.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrel::test;

namespace
{
struct TransientPlus : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    TransientPlusProcessor unit;
    GearUnitRig rig { unit };
};

// Drum-like bursts under 1 in magnitude.
juce::AudioBuffer<float> bursts (int channels, int length)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, 0.9f * std::exp (-(float) (i % 2000) / 300.0f) * std::sin (0.05f * (float) i));
    return b;
}
} // namespace

// With both amounts at 0 every factor is 1: the output is the input, whatever the band and shape settings.
TEST_F (TransientPlus, ZeroAmountsPassTheInput)
{
    rig.prepare (44100.0, 512);
    for (const char* id : { "attacktime", "sustaintime", "attackshape", "sustainshape" })
        rig.set (id, 2.0f);
    rig.set ("attackhp", 300.0f);
    rig.set ("sustainlp", 3000.0f);
    rig.set ("attack2x", 1.0f);
    const auto input = bursts (2, 8192);
    auto out = input;
    rig.runInBlocks (out, { 512 });
    EXPECT_TRUE (sameSamples (out, input));
}

TEST_F (TransientPlus, TimeLawsAndLevelWithoutRamp)
{
    rig.prepare (44100.0, 512);
    rig.set ("attacktime", 5.0f);
    rig.set ("sustaintime", 5.0f);
    rig.set ("attacktime", 5.0f);
    unit.deliverPendingParameterChanges();
    EXPECT_NEAR (unit.getChannel (0).attack.moving.timeMs, 0.8, 1e-5);
    EXPECT_NEAR (unit.getChannel (1).sustain.moving.timeMs, 333.3, 1e-3);

    rig.set ("attacktime", 0.0f);
    rig.set ("sustaintime", 10.0f);
    unit.deliverPendingParameterChanges();
    EXPECT_NEAR (unit.getChannel (0).attack.moving.timeMs, 0.08, 1e-6);
    EXPECT_NEAR (unit.getChannel (0).sustain.moving.timeMs, 3333.3, 1e-2);

    // "level" -6 dB halves the very next sample.
    juce::AudioBuffer<float> ones (2, 4);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 0.5f, 4);
    rig.set ("level", -6.02f);
    auto out = ones;
    rig.run (out);
    EXPECT_NEAR (out.getSample (0, 0), 0.5f * std::pow (10.0f, -6.02f / 20.0f), 1e-7f);
    EXPECT_FALSE (unit.getChannel (0).level.isRamping());
}

// Doubling with a small shape exponent would raise the band far past 10: the factor stops at 10.
TEST_F (TransientPlus, FactorIsClampedAtTen)
{
    rig.prepare (44100.0, 512);
    rig.set ("attack", 10.0f);
    rig.set ("attack2x", 1.0f);
    rig.set ("attackshape", 0.0f); // exponent 1 / 0.6
    unit.deliverPendingParameterChanges();
    const auto& stage = unit.getChannel (0).attack;
    EXPECT_NEAR (stage.shapeExponent, 1.0 / 0.6, 1e-6);
    EXPECT_NEAR (stage.factorFor (1.5), std::pow (1.5 * 1.5, stage.shapeExponent), 1e-12);
    EXPECT_EQ (stage.factorFor (3.0), 10.0);
    EXPECT_EQ (stage.factorFor (1.0), 1.0);
}

// The clip limits to +-1 before level and mix: a louder level still takes the result past 1.
TEST_F (TransientPlus, ClipComesBeforeLevelAndMix)
{
    rig.prepare (44100.0, 512);
    juce::AudioBuffer<float> loud (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (loud.getWritePointer (ch), 1.5f, 512);

    auto clipped = loud;
    rig.run (clipped);
    EXPECT_NEAR (clipped.getSample (0, 511), 1.0f, 1e-6f);

    rig.set ("level", 6.02f);
    rig.set ("mix", 50.0f);
    auto mixed = loud;
    rig.run (mixed);
    EXPECT_NEAR (mixed.getSample (0, 511), 0.5f * std::pow (10.0f, 6.02f / 20.0f) * 1.0f + 0.5f * 1.5f, 1e-6f);

    rig.set ("clip", 0.0f);
    rig.set ("mix", 100.0f);
    rig.set ("level", 0.0f);
    auto open = loud;
    rig.run (open);
    EXPECT_NEAR (open.getSample (0, 511), 1.5f, 1e-5f);
}

// A mono block runs the channel-0 state only.
TEST_F (TransientPlus, MonoRunsTheFirstChannelOnly)
{
    rig.prepare (44100.0, 512, 1);
    rig.set ("attack", 5.0f);
    auto mono = bursts (1, 4096);
    rig.runInBlocks (mono, { 512 });
    EXPECT_GT (unit.getChannel (0).attack.reference.value, 0.0);
    EXPECT_EQ (unit.getChannel (1).attack.reference.value, 0.0);
    EXPECT_EQ (unit.getChannel (1).sustain.moving.value, 0.0);
}
