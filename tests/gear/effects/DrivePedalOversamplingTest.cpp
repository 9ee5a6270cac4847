// The click-free oversampling switch, on Femvo: its clipping stage is followed only by a plain gain, so the
// stage's fade shows on the output sample for sample.

#include "gear/effects/NelrekB.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

using namespace vandrel::test;

namespace
{
constexpr int fadeSamples = 2205; // 50 ms at 44.1 kHz

// Femvo as a slot plays it, in blocks of fresh noise (the same seeds in every instance).
struct FemvoRig
{
    Effects::FemvoProcessor unit;
    GearUnitRig rig { unit };
    unsigned seed = 0;

    const auto& clipper() const { return unit.getClipper(); }

    // `blocks` blocks of noise, the choice applied before each; their outputs one after another.
    juce::AudioBuffer<float> playBlocks (int blocks, int length = 441)
    {
        juce::AudioBuffer<float> all (2, blocks * length);
        for (int b = 0; b < blocks; ++b)
        {
            auto buffer = noiseBuffer (2, length, 0.3f, ++seed);
            rig.run (buffer);
            for (int ch = 0; ch < 2; ++ch)
                all.copyFrom (ch, b * length, buffer, ch, 0, length);
        }
        return all;
    }
};

struct JuceRunning
{
    juce::ScopedJuceInitialiser_GUI juce;
};

struct DrivePedalOversampling : ::testing::Test, JuceRunning, FemvoRig
{
};
} // namespace

TEST_F (DrivePedalOversampling, AnUnchangedChoiceIsIdenticalToTheReferenceRun)
{
    for (int choice : { 0, 2 })
    {
        Effects::FemvoProcessor repeated, once;
        for (auto* u : { &repeated, &once })
        {
            u->setOversampling (choice);
            u->prepare ({ 44100.0, 256, 2 });
        }
        for (int block = 0; block < 40; ++block)
        {
            auto a = noiseBuffer (2, 256, 0.3f, (unsigned) block + 1);
            auto b = a;
            repeated.setOversampling (choice); // the slot's call before every block
            juce::dsp::AudioBlock<float> blockA (a), blockB (b);
            repeated.process (juce::dsp::ProcessContextReplacing<float> (blockA));
            once.process (juce::dsp::ProcessContextReplacing<float> (blockB));
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "choice " << choice << ", block " << block << ", sample " << i;
        }
    }
}

// 0 -> 2 at 44.1 kHz: the output falls linearly to silence over 2,205 samples, the next block runs at
// four times the rate from silence, and the output fades back in over 2,205 samples.
TEST_F (DrivePedalOversampling, ASwitchFadesOutSwitchesAndFadesBackIn)
{
    // A twin that keeps 1x, fed the same blocks, shows what the fade multiplies.
    FemvoRig twin;
    for (auto* r : { &rig, &twin.rig })
        r->prepare (44100.0, 441);
    playBlocks (4);
    twin.playBlocks (4);

    rig.oversamplingChoice = 2;
    const auto out = playBlocks (5); // 2,205 samples: the whole fade-out
    const auto steady = twin.playBlocks (5);
    for (int n = 0; n < 5 * 441; ++n)
    {
        const float fade = std::max (0.0f, 1.0f - (float) (n + 1) / (float) fadeSamples);
        const float expected = steady.getSample (0, n) * fade;
        ASSERT_NEAR (out.getSample (0, n), expected, 1e-4f * std::abs (steady.getSample (0, n)) + 1e-7f) << n;
    }
    EXPECT_EQ (out.getSample (0, fadeSamples - 1), 0.0f);
    EXPECT_EQ (clipper().getIndexInUse(), 0);
    EXPECT_TRUE (clipper().isFadedOut());

    // The switch, then the fade back in from silence.
    const auto back = playBlocks (6);
    EXPECT_EQ (clipper().getIndexInUse(), 2);
    EXPECT_EQ (clipper().getOversampledSpec().sampleRate, 176400.0);
    EXPECT_EQ (clipper().getFade().getCurrent(), 1.0f);
    EXPECT_LT (peakOf (back, 0, 20), 0.05f * peakOf (back, 5 * 441, 441));
}

TEST_F (DrivePedalOversampling, ASecondChangeDuringTheFadeDoesNotRestartIt)
{
    rig.prepare (44100.0, 441);
    playBlocks (4);
    rig.oversamplingChoice = 2;
    playBlocks (2);
    const float halfway = clipper().getFade().getCurrent();
    EXPECT_NEAR (halfway, 1.0f - 882.0f / fadeSamples, 1e-4f);

    rig.oversamplingChoice = 3;
    const auto rest = playBlocks (3);
    // The ramp went on from where it was: silent from sample 2,205 of the fade on, not 2,205 samples later.
    EXPECT_EQ (peakOf (rest, fadeSamples - 1 - 882, 3 * 441 - (fadeSamples - 1 - 882)), 0.0f);
    playBlocks (1);
    EXPECT_EQ (clipper().getIndexInUse(), 3);
}

TEST_F (DrivePedalOversampling, ChoiceFourAt48kRunsTheClipperAt768kAndChoicesAreClamped)
{
    unit.setOversampling (4);
    rig.prepare (48000.0, 480);
    rig.oversamplingChoice = 4;
    playBlocks (12, 480);
    EXPECT_EQ (clipper().getIndexInUse(), 4);
    EXPECT_EQ (clipper().getOversampledSpec().sampleRate, 768000.0);

    unit.setOversampling (7);
    EXPECT_EQ (clipper().getFactorIndex(), 4);
    EXPECT_FALSE (clipper().getFade().isRamping()); // 7 is 4: no change, no fade
    unit.setOversampling (-1);
    EXPECT_EQ (clipper().getFactorIndex(), 0);
}
