// The channel gate: key listen, the external key and its length, mix and level, threshold and hold, the
// side-chain menu and the meter law.

#include "dsp/BiquadStep.h"
#include "dsp/EnvelopeFollowerStep.h"
#include "gear/mixing/Gate.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/GearUnitRig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrel::test;

namespace
{
struct Gate : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    GateProcessor unit;
    GearUnitRig rig { unit };

    juce::AudioBuffer<float> play (juce::AudioBuffer<float> buffer)
    {
        rig.run (buffer);
        return buffer;
    }
};

// Two channels of different noise.
juce::AudioBuffer<float> twoNoises (int length, float peak, unsigned seed)
{
    auto buffer = noiseBuffer (2, length, peak, seed);
    const auto other = noiseBuffer (1, length, peak, seed + 100);
    buffer.copyFrom (1, 0, other, 0, 0, length);
    return buffer;
}

struct Counter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? starts : ends)++; }
    int starts = 0, ends = 0;
};
} // namespace

// Key listen plays each channel through its own side-chain low-pass then high-pass; level, mix and the
// meter stand aside. With the external key the sources are the dry input's channels.
TEST_F (Gate, KeyListenPlaysTheFilteredKey)
{
    rig.prepare (48000.0, 512);
    rig.set ("hp", 300.0f);
    rig.set ("lp", 2000.0f);
    rig.set ("level", -20.0f);
    rig.set ("mix", 40.0f);
    rig.set ("key", 1.0f);
    rig.playNoise (1);
    const float meterBefore = unit.getMeterValue();

    for (bool external : { false, true })
    {
        rig.set ("dvsidechain", external ? 1.0f : 0.0f);
        unit.deliverPendingParameterChanges();
        auto reference = unit.getGate(); // the side-chain state as it stands
        const auto input = twoNoises (512, 0.5f, 3), dry = twoNoises (512, 0.5f, 9);
        auto dryCopy = dry;
        juce::dsp::AudioBlock<float> dryBlock (dryCopy);
        juce::dsp::ProcessContextReplacing<float> dryContext (dryBlock);
        unit.dryContext = &dryContext;

        const auto out = play (input);
        const auto& source = external ? dry : input;
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_FLOAT_EQ (out.getSample (0, i), reference.highPass.processSample (reference.lowPass.processSample (source.getSample (0, i)))) << i;
            ASSERT_FLOAT_EQ (out.getSample (1, i), reference.spareHighPass.processSample (reference.spareLowPass.processSample (source.getSample (1, i)))) << i;
        }
        unit.dryContext = nullptr;
    }
    EXPECT_EQ (unit.getMeterValue(), meterBefore);

    // External key listen without a dry input leaves the block alone.
    const auto input = twoNoises (512, 0.5f, 4);
    EXPECT_TRUE (sameSamples (play (input), input));
}

// The external key without a dry input is silence: the gate closes over its release.
TEST_F (Gate, ExternalKeyWithoutDryInputClosesTheGate)
{
    rig.prepare (48000.0, 480);
    rig.set ("threshold", -30.0f);
    rig.set ("release", 20.0f);
    rig.set ("hp", 200.0f); // a short side-chain tail
    rig.playNoise (10);
    EXPECT_GT (unit.getGate().gain, 0.9f);

    // The release falls by e^-2 per release time: five of them in 100 ms.
    rig.set ("dvsidechain", 1.0f);
    juce::AudioBuffer<float> out;
    for (int block = 0; block < 10; ++block)
        out = play (noiseBuffer (2, 480, 0.5f, (unsigned) block + 30));
    EXPECT_LT (unit.getGate().gain, 1e-3f);
    EXPECT_LT (out.getMagnitude (0, 480), 1e-3f);
}

// A dry input shorter than the block keys the gate only as far as it goes; past its end the key is silence.
TEST_F (Gate, ShortDryInputIsReadOnlyUpToItsLength)
{
    rig.prepare (48000.0, 4800);
    rig.set ("threshold", -60.0f);
    rig.set ("attack", 0.1f);
    rig.set ("release", 2.0f);
    rig.set ("dvsidechain", 1.0f);
    unit.deliverPendingParameterChanges();

    juce::AudioBuffer<float> shortDry (2, 100);
    shortDry.clear();
    for (int i = 0; i < 100; ++i)
        shortDry.setSample (0, i, 0.5f);
    juce::dsp::AudioBlock<float> dryBlock (shortDry);
    juce::dsp::ProcessContextReplacing<float> dryContext (dryBlock);
    unit.dryContext = &dryContext;

    juce::AudioBuffer<float> ones (2, 4800);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 0.25f, 4800);
    const auto out = play (ones);
    unit.dryContext = nullptr;

    EXPECT_GT (out.getSample (0, 99), 0.2f) << "open while the dry input keys it";
    EXPECT_LT (std::abs (out.getSample (0, 4799)), 1e-4f) << "closed after its end";
}

// "mix" 0 gives the input back whatever "level" says; at full mix "level" scales the gated signal.
TEST_F (Gate, MixAndLevel)
{
    rig.prepare (44100.0, 512);
    rig.set ("threshold", -100.0f);
    rig.set ("mix", 0.0f);
    rig.set ("level", -100.0f);
    rig.playNoise (30); // past both ramps
    const auto input = noiseBuffer (2, 512, 0.5f, 77);
    EXPECT_TRUE (sameSamples (play (input), input));

    GateProcessor loud, quiet;
    GearUnitRig loudRig (loud), quietRig (quiet);
    for (auto* r : { &loudRig, &quietRig })
    {
        r->prepare (44100.0, 512);
        r->set ("threshold", -100.0f);
    }
    quietRig.set ("level", -6.02f);
    const float half = std::pow (10.0f, -6.02f / 20.0f);
    for (int block = 0; block < 8; ++block)
    {
        auto a = noiseBuffer (2, 512, 0.5f, (unsigned) block + 1), b = a;
        loudRig.run (a);
        quietRig.run (b);
        if (block >= 4)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (b.getSample (0, i), half * a.getSample (0, i), 1e-6f) << block << " " << i;
    }
}

// Threshold -100 dB is 0: the faintest key opens. Hold is whole samples of the hold time.
TEST_F (Gate, ThresholdFloorAndHold)
{
    rig.prepare (48000.0, 512);
    rig.set ("threshold", -100.0f);
    rig.set ("hold", 50.0f);
    juce::AudioBuffer<float> faint (2, 512);
    for (int block = 0; block < 10; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (faint.getWritePointer (ch), 1.0e-6f, 512);
        rig.run (faint);
    }
    EXPECT_GT (unit.getGate().gain, 0.999f);
    EXPECT_EQ (unit.getGate().threshold, 0.0f);
    EXPECT_EQ (unit.getGate().follower.holdSamples, 2400);
}

// "Gate", a separator, "SideChain", then the two sources with the tick on "dvsidechain"; each item moves it
// inside one gesture.
TEST_F (Gate, SideChainMenu)
{
    rig.prepare (44100.0, 64);
    EXPECT_TRUE (unit.hasDrovaskMenu());
    for (int chosen : { 0, 1 })
    {
        rig.set ("dvsidechain", (float) chosen);
        juce::PopupMenu menu;
        unit.makeDrovaskMenu (menu);
        std::vector<juce::PopupMenu::Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back (it.getItem());
        ASSERT_EQ (items.size(), 5u);
        EXPECT_TRUE (items[0].isSectionHeader && items[0].text == "Gate");
        EXPECT_TRUE (items[1].isSeparator);
        EXPECT_TRUE (items[2].isSectionHeader && items[2].text == "SideChain");
        EXPECT_EQ (items[3].text, "Internal Sidechain");
        EXPECT_EQ (items[4].text, "External Sidechain");
        EXPECT_EQ (items[3].isTicked, chosen == 0);
        EXPECT_EQ (items[4].isTicked, chosen == 1);

        Counter gestures;
        auto* parameter = unit.getDirtManager()->parameterState.getParameter ("dvsidechain");
        parameter->addListener (&gestures);
        items[chosen == 0 ? 4 : 3].action();
        parameter->removeListener (&gestures);
        EXPECT_EQ (gestures.starts, 1);
        EXPECT_EQ (gestures.ends, 1);
        unit.deliverPendingParameterChanges();
        EXPECT_EQ (unit.usesExternalKey(), chosen == 0);
    }
}

// The lamp is the output level to the power 5/12; with power off it keeps its last value.
TEST_F (Gate, MeterIsTheOutputLevelToFiveTwelfths)
{
    rig.prepare (44100.0, 512);
    rig.set ("threshold", -100.0f);
    juce::AudioBuffer<float> steady (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (steady.getWritePointer (ch), 0.3f, 512);
    for (int block = 0; block < 10; ++block)
    {
        auto b = steady;
        rig.run (b);
    }
    EXPECT_NEAR (unit.getMeterValue(), std::pow (0.3f, 0.41666666f), 1e-5f);

    const float before = unit.getMeterValue();
    rig.set ("power", 0.0f);
    auto silent = juce::AudioBuffer<float> (2, 512);
    silent.clear();
    rig.run (silent);
    EXPECT_EQ (unit.getMeterValue(), before);
}
