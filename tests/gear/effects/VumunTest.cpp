#include "gear/effects/Vumun.h"
#include "tests/gear/effects/ToneMagnitude.h"
#include "tests/gear/effects/UnitLaws.h"

using namespace vandrel::test;
using Effects::VumunProcessor;

namespace
{
struct Vumun : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

float targetShift (const VumunProcessor& u) { return u.getTargetShift(); }
float mixOf (const VumunProcessor& u) { return u.getMix(); }
} // namespace

TEST_F (Vumun, PitchAndMixLaws)
{
    std::vector<UnitLaw<VumunProcessor>> cases;
    for (int step = 0; step < 8; ++step)
        cases.push_back ({ "pitch", (float) step, targetShift, VumunProcessor::shiftValues[step], 0.0f, "shift value" });
    cases.push_back ({ "mix", 30.0f, mixOf, 0.3f, 1e-6f, "mix" });
    cases.push_back ({ "mix", 100.0f, mixOf, 1.0f, 0.0f, "mix" });
    checkUnitLaws<VumunProcessor> ("Vumun", cases);

    // The shift values are 2 (r - 1) for the drop's frequency ratio r.
    const int drops[] = { 1, 2, 3, 4, 5, 6, 7, 12 };
    for (int step = 0; step < 8; ++step)
        EXPECT_NEAR (VumunProcessor::shiftValues[step], 2.0 * (std::exp2 (-drops[step] / 12.0) - 1.0), 1e-6) << step;

    // A value between the steps leaves the target where it was.
    auto unit = makeUnit<VumunProcessor> ("Vumun");
    unit->parameterChanged ("pitch", 3.0f);
    unit->parameterChanged ("pitch", 4.5f);
    EXPECT_EQ (unit->getTargetShift(), VumunProcessor::shiftValues[3]);
    EXPECT_EQ (unit->getLatencySamples(), 0);
}

// "pitch" 7 blends by "mix": 0 is the dry signal exactly, 100 the octave below only (a 440 Hz input comes
// out at 220 Hz). "pitch" 0..6 play the shifted signal whatever "mix" says.
TEST_F (Vumun, MixBlendsOnlyTheOctaveAndTheOctaveHalvesTheFrequency)
{
    const double rate = 44100.0;
    const int length = 44100, from = 13230;
    auto play = [&] (int pitch, float mix)
    {
        auto unit = makeUnit<VumunProcessor> ("Vumun");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        rig.set ("pitch", (float) pitch);
        rig.set ("mix", mix);
        auto buffer = sineBuffer (rate, 440.0f, length, 0.5f);
        rig.runInBlocks (buffer, { 512 });
        return buffer;
    };

    const auto input = sineBuffer (rate, 440.0f, length, 0.5f);
    const auto dry = play (7, 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (dry.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;

    const auto octave = play (7, 100.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (spectrumPeak (octave, ch, from, length - from, rate, 100.0, 600.0), 220.0, 4.4) << "channel " << ch;
        const double down = spectrumMagnitude (octave, ch, from, length - from, rate, 220.0);
        EXPECT_LT (spectrumMagnitude (octave, ch, from, length - from, rate, 440.0), 0.1 * down) << "no dry left, channel " << ch;
    }
    const auto half = play (7, 50.0f);
    EXPECT_GT (spectrumMagnitude (half, 0, from, length - from, rate, 440.0), 0.2) << "half dry";

    for (int pitch = 0; pitch < 7; ++pitch)
    {
        const auto a = play (pitch, 0.0f), b = play (pitch, 100.0f);
        for (int i = 0; i < length; i += 7)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "pitch " << pitch << ", sample " << i;
    }
}

// After each prepare the shift glides from 1.0 into the drop, and the grain window follows the glide (945.8
// samples at 44.1 kHz). Without a previous window length there is nothing to rescale the grain counter by.
TEST_F (Vumun, GlideStartsFromTheSetUpValueAndRescalesTheWindow)
{
    auto unit = makeUnit<VumunProcessor> ("Vumun");
    GearUnitRig rig (*unit);
    rig.set ("pitch", 7.0f);
    for (int round = 0; round < 2; ++round)
    {
        rig.prepare (44100.0, 64);
        const auto& shifter = unit->getShifter (0);
        EXPECT_EQ (shifter.ratio, 1.0f) << round;

        auto block = sineBuffer (44100.0, 440.0f, 64, 0.5f);
        rig.run (block);
        EXPECT_NEAR (shifter.ratio, -1.0f + 2.0f * std::pow (0.999f, 64.0f), 1e-4f) << round;
        EXPECT_NEAR (shifter.crossfadeLength, 1058.0f / 1.1f - 16.0f, 1e-3f) << round;
    }

    ModellingDSP::BrastokDSP::PitchShifter fresh (5292, 1410);
    fresh.crossfadeRemaining = 5;
    fresh.glideRatio (-1.0f);
    EXPECT_EQ (fresh.crossfadeRemaining, 5);
    EXPECT_EQ (fresh.crossfadeLength, 0.0f);
}

// A one-channel block runs the first shifter only.
TEST_F (Vumun, MonoBlockLeavesTheSecondShifterAlone)
{
    auto unit = makeUnit<VumunProcessor> ("Vumun");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 256, 1);
    auto mono = sineBuffer (48000.0, 300.0f, 256, 0.5f, 1);
    rig.run (mono);
    EXPECT_EQ (unit->getShifter (0).writeIndex, 512);
    EXPECT_EQ (unit->getShifter (1).writeIndex, 0);
    EXPECT_EQ (unit->getShifter (1).ratio, 1.0f);
}
