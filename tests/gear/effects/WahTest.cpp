#include "gear/effects/Wah.h"
#include "tests/gear/effects/UnitLaws.h"

using namespace vandrel::test;
using Effects::VrurniProcessor;
using Effects::WahPedal;
using Effects::WahProcessor;

namespace
{
struct Wah : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

constexpr double rate = 44100.0;
constexpr int fftOrder = 15;

// The magnitudes of the unit's impulse response (bins of rate / 2^15 Hz up to half the rate), once the
// pedal has glided to its position.
std::vector<float> responseMagnitudes (GearUnitRig& rig)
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
    data.resize (size / 2);
    return data;
}

float binFrequency (const std::vector<float>& bins, std::vector<float>::const_iterator bin)
{
    return (float) (std::distance (bins.begin(), bin) * rate / (1 << fftOrder));
}

// The frequency (Hz) of the largest magnitude.
float measuredPeak (GearUnitRig& rig)
{
    const auto bins = responseMagnitudes (rig);
    return binFrequency (bins, std::max_element (bins.begin() + 1, bins.end()));
}

// Both wahs: the plain one and the driven one share the pedal, its glide and the level.
const char* const wahs[] = { "Wah", "Vrurni" };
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
        EXPECT_NEAR (measuredPeak (rig), c.hz, 0.03f * c.hz) << "range " << c.range << ", wah " << c.wah;
        EXPECT_NEAR (unit->getCentreFrequency(), c.hz, 1e-3f * c.hz);
    }
}

// A new wah stands at 0.05 (about 304 Hz) although "wah" rests at 10, until the pedal moves; a move glides over
// 20 ms, the filter retuned at every step, the last one included.
TEST_F (Wah, StartPositionAndGlide)
{
    for (const char* name : wahs)
    {
        auto unit = makeUnit<WahPedal> (name);
        GearUnitRig rig (*unit);
        rig.prepare (rate, 64);
        EXPECT_EQ (unit->getPosition().getCurrent(), 0.05f) << name;
        EXPECT_NEAR (unit->getCentreFrequency(), WahPedal::sweepFrequency (0.05f, 0.5f), 1e-3f) << name;
        EXPECT_NEAR (unit->getCentreFrequency(), 304.0f, 0.5f) << name;

        rig.set ("wah", 6.0f);
        rig.playNoise (1, 64);
        EXPECT_TRUE (unit->getPosition().isRamping()) << name;
        const float midway = unit->getCentreFrequency();
        EXPECT_GT (midway, WahPedal::sweepFrequency (0.05f, 0.5f)) << name;
        EXPECT_LT (midway, WahPedal::sweepFrequency (0.6f, 0.5f)) << name;
        rig.playNoise (13, 64); // 882 samples in all
        EXPECT_FALSE (unit->getPosition().isRamping()) << name;
        EXPECT_NEAR (unit->getCentreFrequency(), WahPedal::sweepFrequency (0.6f, 0.5f), 1e-3f) << name;
    }
}

TEST_F (Wah, LevelLaws)
{
    const auto target = [] (const WahPedal& u) { return u.getLevel().getTarget(); };
    const UnitLaw<WahPedal> cases[] = {
        { "level", 0.0f, target, 0.0f, 0.0f, "silence" },
        { "level", 5.0f, target, 1.0f, 0.0f, "unity" },
        { "level", 10.0f, target, 2.0f, 0.0f, "+6 dB" },
    };
    for (const char* name : wahs)
    {
        checkUnitLaws<WahPedal> (name, cases);

        // The same input at "level" 10 is twice the output at 5, and 0 is silent, once the ramps are done.
        std::vector<juce::AudioBuffer<float>> outs;
        for (float level : { 0.0f, 5.0f, 10.0f })
        {
            auto unit = makeUnit<WahPedal> (name);
            GearUnitRig rig (*unit);
            rig.prepare (rate, 512);
            rig.set ("level", level);
            rig.playNoise (4);
            outs.push_back (rig.playNoise (1));
        }
        EXPECT_EQ (peakOf (outs[0]), 0.0f) << name;
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (outs[2].getSample (0, i), 2.0f * outs[1].getSample (0, i), 1e-6f) << name << ", sample " << i;
    }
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

// "gain" 0: the output is exactly the input less its band (the 0 dB band-pass at the pedal's frequency), a
// notch at 300, 600 and 1400 Hz for "wah" 0, 5 and 10.
TEST_F (Wah, VrurniWithoutGainIsANotchThatFollowsThePedal)
{
    {
        auto unit = makeUnit<VrurniProcessor> ("Vrurni");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        rig.set ("gain", 0.0f);
        juce::dsp::StateVariableTPTFilter<float> band;
        band.prepare ({ rate, 512, 2 });
        band.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        band.setResonance (3.3f);
        band.setCutoffFrequency (WahPedal::sweepFrequency (0.05f, 0.5f));
        for (int block = 0; block < 4; ++block)
        {
            const auto input = noiseBuffer (2, 512, 0.5f, (unsigned) block + 1);
            auto out = input;
            rig.run (out);
            for (int i = 0; i < 512; ++i)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float x = input.getSample (ch, i);
                    ASSERT_EQ (out.getSample (ch, i), x - VrurniProcessor::bandGain * band.processSample (ch, x))
                        << "block " << block << ", sample " << i << ", channel " << ch;
                }
        }
    }

    struct Case { float wah, hz; };
    for (const auto& c : { Case { 0.0f, 300.0f }, Case { 5.0f, 600.0f }, Case { 10.0f, 1400.0f } })
    {
        auto unit = makeUnit<VrurniProcessor> ("Vrurni");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        rig.set ("gain", 0.0f);
        rig.set ("wah", c.wah);
        const auto bins = responseMagnitudes (rig);
        const auto notch = std::min_element (bins.begin() + 1, bins.end());
        EXPECT_NEAR (binFrequency (bins, notch), c.hz, 0.01f * c.hz) << "wah " << c.wah;
        EXPECT_LT (*notch, 0.03f) << "wah " << c.wah; // within half a bin of the centre
        EXPECT_NEAR (unit->getCentreFrequency(), c.hz, 1e-3f * c.hz) << "wah " << c.wah;
    }
}

// "gain" sets k = 10 x gain^2; at the default 5 a loud sine at the pedal's frequency comes out as a square
// wave of half the scale: the band clipped hard, the output halved by 1 / (1 + tanh 250).
TEST_F (Wah, VrurniDrivesItsBand)
{
    const auto drive = [] (const VrurniProcessor& u) { return u.getDrive(); };
    const UnitLaw<VrurniProcessor> cases[] = {
        { "gain", 0.0f, drive, 0.0f, 0.0f, "d" },
        { "gain", 5.0f, drive, 25.0f, 0.0f, "d" },
        { "gain", 10.0f, drive, 100.0f, 0.0f, "d" },
    };
    checkUnitLaws<VrurniProcessor> ("Vrurni", cases);

    auto unit = makeUnit<VrurniProcessor> ("Vrurni");
    GearUnitRig rig (*unit);
    rig.prepare (rate, 512);
    auto sine = sineBuffer (rate, unit->getCentreFrequency(), 8192, 0.5f);
    rig.runInBlocks (sine, { 512 });
    const float peak = sine.getMagnitude (0, 4096, 4096), rms = rmsOf (sine, 0, 4096, 4096);
    EXPECT_NEAR (peak, 0.5f, 0.05f);
    EXPECT_GT (rms / peak, 0.9f) << "a sine's would be 0.707";
}
