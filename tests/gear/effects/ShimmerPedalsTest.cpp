#include "gear/effects/ShimmerPedals.h"
#include "tests/gear/effects/UnitLaws.h"

using namespace vandrel::test;
using Effects::ShimmerPedal;

namespace
{
struct ShimmerPedals : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

using Probe = std::function<float (const ShimmerPedal&)>;

Probe decayValue() { return [] (const ShimmerPedal& u) { return u.getEngine (1).decaySetting; }; }
Probe feedbackTarget() { return [] (const ShimmerPedal& u) { return u.getEngine (1).tank.sizeRamp.getTarget(); }; }
Probe diffusion() { return [] (const ShimmerPedal& u) { return u.getEngine (0).tank.decay; }; }

// The peak of one channel's samples [start, end).
float peak (const juce::AudioBuffer<float>& b, int channel, int start = 0, int end = -1)
{
    return b.getMagnitude (channel, start, (end < 0 ? b.getNumSamples() : end) - start);
}

juce::AudioBuffer<float> impulse (int numChannels, int length)
{
    juce::AudioBuffer<float> b (numChannels, length);
    b.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        b.setSample (ch, 0, 1.0f);
    return b;
}
} // namespace

TEST_F (ShimmerPedals, DecayShimmerAndMixLaws)
{
    const UnitLaw<ShimmerPedal> cases[] = {
        { "decay", 0.0f, decayValue(), 2.0f, 1e-5f, "d" },
        { "decay", 0.0f, feedbackTarget(), 0.1176f, 1e-6f, "feedback target (d + 10) / 100 x 0.98" },
        { "decay", 0.0f, diffusion(), 0.018f, 1e-6f, "diffusion d / 100 x 0.9" },
        { "decay", 5.0f, decayValue(), 60.0f, 1e-4f, "d at the middle of the knob" },
        { "decay", 10.0f, decayValue(), 90.0f, 1e-4f, "d" },
        { "decay", 10.0f, feedbackTarget(), 0.98f, 1e-6f, "feedback target, clamped to 1 at most" },
        { "shimmer", 10.0f, [] (const ShimmerPedal& u) { return u.getEngine (1).amount; }, 1.0f, 0.0f, "shimmer" },
        { "mix", 2.0f, [] (const ShimmerPedal& u) { return u.getEngine (1).mix; }, 0.2f, 1e-7f, "mix" },
        { "dwell", 0.0f, decayValue(), 60.0f, 0.0f, "dwell acts on nothing" },
    };
    for (const char* name : { "Grisfis", "Mikdax" })
        checkUnitLaws<ShimmerPedal> (name, cases);

    // The engines' mode: pitch first in Grisfis only; both start at the knobs' defaults.
    for (const auto& [name, pitchFirst] : { std::pair { "Grisfis", true }, std::pair { "Mikdax", false } })
    {
        auto unit = makeUnit<ShimmerPedal> (name);
        for (int ch : { 0, 1 })
        {
            EXPECT_EQ (unit->getEngine (ch).mode, pitchFirst) << name;
            EXPECT_EQ (unit->getEngine (ch).mix, 0.5f) << name;
            EXPECT_EQ (unit->getEngine (ch).amount, 0.5f) << name;
            EXPECT_EQ (unit->getEngine (ch).decaySetting, 60.0f) << name;
        }
    }
}

// "mix" 0 is the dry input bit for bit; at 10 no dry part is left (the tank's first output sample of an
// impulse is silent, so the impulse itself must not appear).
TEST_F (ShimmerPedals, MixEndsAreDryAndWetOnly)
{
    for (const char* name : { "Grisfis", "Mikdax" })
    {
        auto dry = makeUnit<ShimmerPedal> (name), wet = makeUnit<ShimmerPedal> (name);
        GearUnitRig dryRig (*dry), wetRig (*wet);
        dryRig.prepare (48000.0, 512);
        wetRig.prepare (48000.0, 512);
        dryRig.set ("mix", 0.0f);
        wetRig.set ("mix", 10.0f);

        const auto input = noiseBuffer (2, 512, 0.5f, 3);
        for (int block = 0; block < 4; ++block)
        {
            auto out = input;
            dryRig.run (out);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i)) << name << " block " << block;
        }

        auto out = impulse (2, 16384);
        wetRig.runInBlocks (out, { 512 });
        EXPECT_EQ (out.getSample (0, 0), 0.0f) << name;
        EXPECT_EQ (out.getSample (1, 0), 0.0f) << name;
        EXPECT_GT (peak (out, 0), 1e-4f) << name << ": the tank answers";
    }
}

// Switching off empties the engines: back on, silence plays as silence, whether the pedal comes back at once
// (the rest of the clear runs in that block) or after the clear finished in slices while off.
TEST_F (ShimmerPedals, SwitchingOffAndOnLeavesNoTail)
{
    for (int offBlocks : { 0, 1, 40 })
    {
        auto unit = makeUnit<ShimmerPedal> ("Mikdax");
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 64);
        rig.set ("decay", 10.0f);
        for (int block = 0; block < 200; ++block)
        {
            auto burst = noiseBuffer (2, 64, 0.8f, (unsigned) block + 1);
            rig.run (burst);
        }

        rig.set ("power", 0.0f);
        unit->deliverPendingParameterChanges(); // off, even if no block passes before it is on again
        for (int block = 0; block < offBlocks; ++block)
        {
            auto passed = noiseBuffer (2, 64, 0.8f, 99);
            const auto input = passed;
            rig.run (passed);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (passed.getSample (0, i), input.getSample (0, i));
        }
        if (offBlocks == 1)
            EXPECT_TRUE (unit->isClearing()) << "one small block clears only a slice";
        if (offBlocks == 40)
            EXPECT_FALSE (unit->isClearing()) << "40 blocks of 64 clear both engines";

        rig.set ("power", 1.0f);
        juce::AudioBuffer<float> silence (2, 64);
        float loudest = 0.0f;
        for (int block = 0; block < 50; ++block)
        {
            silence.clear();
            rig.run (silence);
            loudest = std::max (loudest, peakOf (silence));
        }
        EXPECT_FALSE (unit->isClearing());
        EXPECT_LT (loudest, 1e-9f) << offBlocks << " blocks off";
    }

    // Without the switch, the same silence carries the tail.
    auto unit = makeUnit<ShimmerPedal> ("Mikdax");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 64);
    rig.set ("decay", 10.0f);
    for (int block = 0; block < 200; ++block)
    {
        auto burst = noiseBuffer (2, 64, 0.8f, (unsigned) block + 1);
        rig.run (burst);
    }
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    rig.run (silence);
    EXPECT_GT (peakOf (silence), 1e-3f);
}

// A mono block runs the first engine only: afterwards channel 1 plays as in a unit whose channel 1 only ever
// heard silence.
TEST_F (ShimmerPedals, MonoBlocksLeaveTheSecondEngineUntouched)
{
    for (const char* name : { "Grisfis", "Mikdax" })
    {
        auto mono = makeUnit<ShimmerPedal> (name), stereo = makeUnit<ShimmerPedal> (name);
        GearUnitRig monoRig (*mono), stereoRig (*stereo);
        monoRig.prepare (44100.0, 512);
        stereoRig.prepare (44100.0, 512);
        for (int block = 0; block < 20; ++block)
        {
            auto a = noiseBuffer (1, 512, 0.5f, (unsigned) block + 1);
            monoRig.run (a);
            auto b = noiseBuffer (2, 512, 0.5f, (unsigned) block + 1);
            b.clear (1, 0, 512);
            stereoRig.run (b);
        }

        auto a = noiseBuffer (2, 512, 0.5f, 77), b = a;
        monoRig.run (a);
        stereoRig.run (b);
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (a.getSample (1, i), b.getSample (1, i), 1e-9f) << name << " sample " << i;
        EXPECT_GT (a.getMagnitude (1, 0, 512), 1e-3f);
    }
}
