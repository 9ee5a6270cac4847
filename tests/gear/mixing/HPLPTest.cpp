// The channel filter: flat at its defaults, a switched-off filter keeps its state, mix and level, and the
// top of the low-pass range at 44.1 kHz.

#include "gear/mixing/HPLP.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrel::test;

namespace
{
struct HPLP : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Gain in dB of the unit for a sine of `hz`: RMS of the last quarter against the input's.
float gainAt (double rate, float hz)
{
    HPLPProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (rate, 4096);
    const int length = (int) rate / 2;
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * hz * (float) i / (float) rate));
    const auto input = buffer;
    rig.runInBlocks (buffer, { 4096 });
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (0, length * 3 / 4, length / 4) / input.getRMSLevel (0, length * 3 / 4, length / 4));
}
} // namespace

TEST_F (HPLP, DefaultsAreFlatAcrossTheAudibleBand)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (float hz : { 80.0f, 200.0f, 1000.0f, 4000.0f, 8000.0f })
            EXPECT_NEAR (gainAt (rate, hz), 0.0f, 0.1f) << rate << " Hz, " << hz << " Hz";
}

// A filter switched off keeps its state and goes on from it when switched back on.
TEST_F (HPLP, SwitchingAFilterOffKeepsItsState)
{
    HPLPProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 512);
    rig.set ("hphz", 500.0f);
    rig.playNoise (2);
    const auto before = unit.getHighPass().left;

    rig.set ("hp", 0.0f);
    rig.playNoise (2);
    const auto& during = unit.getHighPass().left;
    EXPECT_EQ (during.x1, before.x1);
    EXPECT_EQ (during.y1, before.y1);
    EXPECT_EQ (during.y2, before.y2);

    rig.set ("hp", 1.0f);
    rig.playNoise (1);
    EXPECT_NE (unit.getHighPass().left.y1, before.y1);
}

// "mix" 0 is the input bit for bit (even with "level" at silence); "level" scales the filtered path only.
TEST_F (HPLP, MixZeroIsDryAndLevelActsOnTheWetPath)
{
    HPLPProcessor dryUnit;
    GearUnitRig dryRig (dryUnit);
    dryRig.prepare (44100.0, 512);
    dryRig.set ("mix", 0.0f);
    dryRig.set ("level", -100.0f);
    dryRig.set ("hphz", 2000.0f);
    dryRig.playNoise (20);
    const auto input = noiseBuffer (2, 512, 0.5f, 99);
    auto out = input;
    dryRig.run (out);
    EXPECT_TRUE (sameSamples (out, input));

    HPLPProcessor full, half;
    GearUnitRig fullRig (full), halfRig (half);
    for (auto* r : { &fullRig, &halfRig })
    {
        r->prepare (44100.0, 512);
        r->set ("mix", 50.0f);
        r->set ("hphz", 2000.0f);
    }
    halfRig.set ("level", -6.02f);
    const float g = std::pow (10.0f, -6.02f / 20.0f);
    for (int block = 0; block < 12; ++block)
    {
        const auto x = noiseBuffer (2, 512, 0.5f, (unsigned) block + 1);
        auto a = x, b = x;
        fullRig.run (a);
        halfRig.run (b);
        // a = 0.5 x + 0.5 w, b = 0.5 x + 0.5 g w
        if (block >= 8)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (b.getSample (0, i), 0.5f * x.getSample (0, i) + g * (a.getSample (0, i) - 0.5f * x.getSample (0, i)), 1e-6f)
                    << block << " " << i;
    }
}

// 22,000 Hz at 44.1 kHz is designed at 0.45 x the rate: a stable low-pass whose output stays bounded.
TEST_F (HPLP, TopLowPassAtFortyFourKilohertzIsStable)
{
    for (float q : { 0.1f, 0.7f, 4.0f })
    {
        HPLPProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 512);
        rig.set ("lphz", 22000.0f);
        rig.set ("lpq", q);
        unit.deliverPendingParameterChanges();
        const auto& s = unit.getLowPass().left;
        EXPECT_LT (std::abs (s.a2), 1.0) << q;
        EXPECT_LT (std::abs (s.a1), 1.0 + s.a2) << q;

        float peak = 0.0f;
        for (int block = 0; block < 100; ++block)
            peak = std::max (peak, peakOf (rig.playNoise (1)));
        EXPECT_LT (peak, 2.0f) << q;
    }
}

// The layout writes "mix" with its text right after the id, and the reader takes it as written.
TEST_F (HPLP, LayoutKeepsTheMixKnobAsWritten)
{
    HPLPProcessor unit;
    const auto text = unit.getGuiXml();
    EXPECT_TRUE (text.contains ("<knob id=\"mix\"text=\"%\" parameter=\"\""));
    auto layout = juce::parseXML (text);
    ASSERT_NE (layout, nullptr);
    auto* mix = layout->getChildByAttribute ("id", "mix");
    ASSERT_NE (mix, nullptr);
    EXPECT_EQ (mix->getStringAttribute ("text"), "%");
    EXPECT_EQ (mix->getDoubleAttribute ("x"), 152.0);
}
