#include "gear/effects/Wah.h"
#include "tests/gear/effects/UnitLaws.h"

using namespace vandrel::test;
using Effects::WahProcessor;

namespace
{
struct Wah : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

constexpr double rate = 44100.0;
constexpr int fftOrder = 15;

// The frequency (Hz) of the largest magnitude of the unit's impulse response, once the pedal has glided to
// its position.
float measuredPeak (WahProcessor& unit, GearUnitRig& rig)
{
    juce::AudioBuffer<float> buffer (2, 4096);
    buffer.clear();
    rig.runInBlocks (buffer, { 512 });

    constexpr int size = 1 << fftOrder;
    juce::AudioBuffer<float> response (2, size);
    response.clear();
    response.setSample (0, 0, 1.0f);
    response.setSample (1, 0, 1.0f);
    rig.runInBlocks (response, { 512 });

    std::vector<float> data (2 * size, 0.0f);
    std::copy (response.getReadPointer (0), response.getReadPointer (0) + size, data.begin());
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (data.data());
    const auto top = std::max_element (data.begin() + 1, data.begin() + size / 2);
    juce::ignoreUnused (unit);
    return (float) (std::distance (data.begin(), top) * rate / size);
}
} // namespace

// With "range" 5 the pedal sweeps 300 .. 1400 Hz with its middle at 600 Hz; with "range" 10 it covers only
// 400 .. 800 Hz; with 0, 200 .. 2000 Hz.
TEST_F (Wah, BandPassPeakFollowsThePedalAndTheRange)
{
    struct Case { float range, wah, hz; };
    const Case cases[] = {
        { 5.0f, 0.0f, 300.0f }, { 5.0f, 5.0f, 600.0f }, { 5.0f, 10.0f, 1400.0f },
        { 10.0f, 0.0f, 400.0f }, { 10.0f, 5.0f, 600.0f }, { 10.0f, 10.0f, 800.0f },
        { 0.0f, 0.0f, 200.0f }, { 0.0f, 10.0f, 2000.0f },
    };
    for (const auto& c : cases)
    {
        auto unit = makeUnit<WahProcessor> ("Wah");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        rig.set ("range", c.range);
        rig.set ("wah", c.wah);
        EXPECT_NEAR (measuredPeak (*unit, rig), c.hz, 0.03f * c.hz) << "range " << c.range << ", wah " << c.wah;
        EXPECT_NEAR (unit->getCentreFrequency(), c.hz, 1e-3f * c.hz);
    }
}

// A new wah stands at 0.05 although "wah" rests at 10, until the pedal moves; a move glides over 20 ms.
TEST_F (Wah, StartPositionAndGlide)
{
    auto unit = makeUnit<WahProcessor> ("Wah");
    GearUnitRig rig (*unit);
    rig.prepare (rate, 64);
    EXPECT_EQ (unit->getPosition().getCurrent(), 0.05f);
    EXPECT_NEAR (unit->getCentreFrequency(), WahProcessor::sweepFrequency (0.05f, 0.5f), 1e-3f);

    rig.set ("wah", 6.0f);
    rig.playNoise (1, 64);
    EXPECT_TRUE (unit->getPosition().isRamping());
    const float midway = unit->getCentreFrequency();
    EXPECT_GT (midway, WahProcessor::sweepFrequency (0.05f, 0.5f));
    EXPECT_LT (midway, WahProcessor::sweepFrequency (0.6f, 0.5f));
    rig.playNoise (13, 64); // 882 samples in all
    EXPECT_FALSE (unit->getPosition().isRamping());
    EXPECT_NEAR (unit->getCentreFrequency(), WahProcessor::sweepFrequency (0.6f, 0.5f), 1e-3f);
}

TEST_F (Wah, LevelLaws)
{
    const auto target = [] (const WahProcessor& u) { return u.getLevel().getTarget(); };
    const UnitLaw<WahProcessor> cases[] = {
        { "level", 0.0f, target, 0.0f, 0.0f, "silence" },
        { "level", 5.0f, target, 1.0f, 0.0f, "unity" },
        { "level", 10.0f, target, 2.0f, 0.0f, "+6 dB" },
    };
    checkUnitLaws<WahProcessor> ("Wah", cases);

    // The same input at "level" 10 is twice the output at 5, and 0 is silent, once the ramps are done.
    std::vector<juce::AudioBuffer<float>> outs;
    for (float level : { 0.0f, 5.0f, 10.0f })
    {
        auto unit = makeUnit<WahProcessor> ("Wah");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        rig.set ("level", level);
        rig.playNoise (4);
        outs.push_back (rig.playNoise (1));
    }
    EXPECT_EQ (peakOf (outs[0]), 0.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (outs[2].getSample (0, i), 2.0f * outs[1].getSample (0, i), 1e-6f) << i;
}

// A mono block filters channel 0 only: channel 1 then plays as in a unit whose channel 1 heard only silence.
TEST_F (Wah, MonoBlocksLeaveChannelOneAlone)
{
    auto mono = makeUnit<WahProcessor> ("Wah"), stereo = makeUnit<WahProcessor> ("Wah");
    GearUnitRig monoRig (*mono), stereoRig (*stereo);
    monoRig.prepare (rate, 512);
    stereoRig.prepare (rate, 512);
    for (int block = 0; block < 4; ++block)
    {
        auto a = noiseBuffer (1, 512, 0.5f, (unsigned) block + 1);
        auto b = noiseBuffer (2, 512, 0.5f, (unsigned) block + 1);
        b.clear (1, 0, 512);
        monoRig.run (a);
        stereoRig.run (b);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
    }
    auto a = noiseBuffer (2, 512, 0.5f, 9), b = a;
    monoRig.run (a);
    stereoRig.run (b);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (a.getSample (1, i), b.getSample (1, i)) << i;
}
