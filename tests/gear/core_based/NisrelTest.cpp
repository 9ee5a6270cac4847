// The Nisrel Metal and Nisrel Funk units: parameter list, master ramp, limiter ceiling, Funk's input gain,
// Metal's clean path, the tone stack's even split, and blocks the dry buffer was not prepared for.

#include "gear/amps/core_based/Nisrel.h"
#include "tests/gear/core_based/CoreBasedRig.h"
#include "tests/support/AudioCompare.h"

#include <gtest/gtest.h>

#include <cmath>

using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::NisrelChannel;
using vandrel::test::GearUnitRig;

namespace
{
struct NisrelTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

constexpr const char* nisrelUnits[] = { "NisrelMetal", "NisrelFunk" };

const NisrelChannel& nisrelChannel (GearProcessor& unit) { return dynamic_cast<CoreBased::NisrelUnit&> (unit).getNisrelChannel(); }

// `blocks` blocks of a sine of the given amplitude through the rig; returns the peak of the last `measured`.
float playPeak (GearUnitRig& rig, int blocks, int measured, float amplitude, int length = 512)
{
    juce::AudioBuffer<float> buffer (2, length);
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        fillSine (buffer, (long) b * length, rig.rate, amplitude);
        rig.run (buffer);
        if (b >= blocks - measured)
            peak = std::max (peak, vandrel::test::peakOf (buffer));
    }
    return peak;
}
} // namespace

TEST_F (NisrelTest, ParameterListAndStartState)
{
    for (const char* name : nisrelUnits)
    {
        auto unit = make (name);
        auto& manager = *unit->getDirtManager();
        EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 8).joinIntoString (","), "channel,power,gain,bass,mid,treble,master,limiter");
        EXPECT_EQ (manager.parameterIds.size(), 8 + 20);
        const auto& text = dynamic_cast<Amps::AmpUnit&> (*unit).getParameterXml();
        EXPECT_TRUE (text.contains (R"(id="channel" label="Pawerewrameter 2" min="0" max="1" default="1" type="int")"));
        EXPECT_TRUE (text.contains (R"(id="limiter" label="Pawerewrameter 2" min="0" max="1" default="0" type="int")"));
        EXPECT_TRUE (text.contains (R"(id="gain" label="Pawerewrameter 2" min="0" max="10" default="5")"));

        const auto& channel = nisrelChannel (*unit);
        EXPECT_FALSE (channel.isLimiterOn());
        EXPECT_FLOAT_EQ (channel.getMaster().getGainLinear(), 0.5f);
        for (auto index : { ToneStackParam::treble, ToneStackParam::bass, ToneStackParam::mid })
            EXPECT_FLOAT_EQ (channel.getToneStack()[0].getParameter (index), 0.5f) << name << " " << static_cast<int> (index);
        EXPECT_EQ (channel.getToneStack()[1].getParameter (ToneStackParam::threeBand), 1.0f);
        EXPECT_EQ (channel.getToneStack()[1].getParameter (ToneStackParam::trebleFrequency), 649.0f);
        EXPECT_EQ (channel.getToneStack()[1].getParameter (ToneStackParam::lowFrequency), 280.0f);
    }
}

// Master 5 and 10 give 0.5 and 2.0, reached along a 20 ms ramp: 960 samples at 48 kHz.
TEST_F (NisrelTest, MasterGlidesOverTwentyMilliseconds)
{
    for (const char* name : nisrelUnits)
    {
        auto unit = make (name);
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 480);
        const auto& master = nisrelChannel (*unit).getMaster();
        playPeak (rig, 2, 1, 0.1f, 480);
        EXPECT_FALSE (master.isSmoothing());

        for (const auto& [knob, factor] : { std::pair { 10.0f, 2.0f }, std::pair { 5.0f, 0.5f }, std::pair { 0.0f, 0.0f } })
        {
            rig.set ("master", knob);
            juce::AudioBuffer<float> buffer (2, 480);
            buffer.clear();
            rig.run (buffer, 0, 479);
            EXPECT_TRUE (master.isSmoothing()) << name << " master " << knob;
            EXPECT_FLOAT_EQ (master.getGainLinear(), factor) << name << " master " << knob;
            rig.run (buffer, 0, 480);
            EXPECT_TRUE (master.isSmoothing()) << name << " master " << knob; // 959 samples in
            rig.run (buffer, 0, 1);
            EXPECT_FALSE (master.isSmoothing()) << name << " master " << knob;
        }
    }
}

// With the limiter on, even a +-10 sine through full gain and master stays within 0.5 (Metal: the limiter's
// clip at 1, x 0.5) or 0.25 (Funk: x 0.5 twice). Off, Metal passes far more.
TEST_F (NisrelTest, LimiterCapsTheOutput)
{
    struct Case
    {
        const char* name;
        float ceiling;
    };
    for (const Case c : { Case { "NisrelMetal", 0.5f }, Case { "NisrelFunk", 0.25f } })
    {
        auto unit = make (c.name);
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 512);
        for (const char* id : { "gain", "bass", "mid", "treble", "master" })
            rig.set (id, 10.0f);
        rig.set ("limiter", 1.0f);
        const float limited = playPeak (rig, 60, 60, 10.0f);
        EXPECT_LE (limited, c.ceiling) << c.name;
        EXPECT_GT (limited, 0.5f * c.ceiling) << c.name;

        rig.set ("limiter", 0.0f);
        EXPECT_GT (playPeak (rig, 20, 10, 10.0f), 4.0f * c.ceiling) << c.name;
    }
}

TEST_F (NisrelTest, FunkGainDrivesTheCoreInput)
{
    const std::pair<float, float> cases[] = { { 0.0f, -24.0f }, { 5.0f, 12.0f }, { 10.0f, 24.0f }, { 2.5f, -6.0f }, { 7.5f, 18.0f } };
    for (const auto& [knob, dB] : cases)
    {
        auto unit = make ("NisrelFunk");
        GearUnitRig rig (*unit);
        rig.set ("gain", knob);
        unit->deliverPendingParameterChanges();
        const auto& channel = nisrelChannel (*unit);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (channel.getInputGain()), dB, 1e-4f) << knob;
        EXPECT_EQ (channel.getCores().left.gainPosition, 0.5f) << knob; // the core's own gain stays put
    }

    auto metal = make ("NisrelMetal");
    GearUnitRig rig (*metal);
    rig.set ("gain", 8.0f);
    metal->deliverPendingParameterChanges();
    EXPECT_FLOAT_EQ (nisrelChannel (*metal).getCores().left.gainPosition, 0.8f);
    EXPECT_EQ (nisrelChannel (*metal).getInputGain(), 1.0f);
}

// Metal's clean path goes round the core: at gain 0 the unit still plays at nearly its full level.
TEST_F (NisrelTest, MetalAtGainZeroStillPlaysItsCleanPath)
{
    float peaks[2] {};
    for (int i = 0; i < 2; ++i)
    {
        auto unit = make ("NisrelMetal");
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 512);
        rig.set ("gain", i == 0 ? 0.0f : 5.0f);
        peaks[i] = playPeak (rig, 20, 10, 0.5f);
    }
    EXPECT_GT (peaks[0], 0.1f);
    EXPECT_GT (peaks[0], 0.5f * peaks[1]);
}

// With bass, mid and treble equal the three bands add up to the input: at 5 (weight 0.5) the unit plays
// exactly a third of what it plays at 10 (weight 1.5), so the stack changes the level and not the spectrum.
TEST_F (NisrelTest, EqualTonesScaleTheLevelWithoutShapingIt)
{
    for (const char* name : nisrelUnits)
    {
        juce::AudioBuffer<float> outputs[2];
        for (int i = 0; i < 2; ++i)
        {
            auto unit = make (name);
            GearUnitRig rig (*unit);
            rig.prepare (48000.0, 512);
            for (const char* id : { "bass", "mid", "treble" })
                rig.set (id, i == 0 ? 5.0f : 10.0f);
            outputs[i] = rig.playNoise (6);
        }
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < 512; ++s)
                worst = std::max (worst, std::abs (3.0f * outputs[0].getSample (ch, s) - outputs[1].getSample (ch, s)));
        EXPECT_LT (worst, 1e-5f * std::max (1.0f, vandrel::test::peakOf (outputs[1]))) << name;
        EXPECT_GT (vandrel::test::peakOf (outputs[1]), 0.01f) << name;
    }
}

// The dry buffer and the limiter are sized by prepare: before it the block passes untouched; a block longer
// than prepared plays as the same block cut into prepared lengths; more channels than prepared are neither
// copied nor limited past the prepared ones.
TEST_F (NisrelTest, BlocksThePrepareDidNotSizeArePlayedSafely)
{
    for (const char* name : nisrelUnits)
    {
        {
            auto unit = make (name);
            GearUnitRig rig (*unit);
            rig.set ("limiter", 1.0f);
            auto input = vandrel::test::noiseBuffer (2, 300, 0.5f, 3);
            auto output = input;
            rig.run (output);
            EXPECT_TRUE (vandrel::test::sameSamples (output, input)) << name;
        }

        for (bool limiter : { false, true })
        {
            auto whole = make (name), chunked = make (name);
            GearUnitRig wholeRig (*whole), chunkedRig (*chunked);
            for (auto* rig : { &wholeRig, &chunkedRig })
            {
                rig->prepare (48000.0, 64);
                rig->set ("limiter", limiter ? 1.0f : 0.0f);
                rig->set ("master", 10.0f);
            }
            for (int block = 0; block < 4; ++block)
            {
                auto a = vandrel::test::noiseBuffer (2, 1000, 2.0f, 10u + (unsigned) block);
                auto b = a;
                wholeRig.run (a);
                chunkedRig.runInBlocks (b, { 64 });
                EXPECT_TRUE (vandrel::test::sameSamples (a, b)) << name << " limiter " << limiter << " block " << block;
            }
        }

        auto unit = make (name);
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 128, 1);
        rig.set ("limiter", 1.0f);
        auto buffer = vandrel::test::noiseBuffer (2, 700, 3.0f);
        rig.run (buffer);
        EXPECT_LE (std::abs (buffer.getMagnitude (0, 0, 700)), 0.5f) << name;
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (1, 0, 700))) << name;
    }
}

// "channel" is stored with the gear but plays no part: the output is bit-identical either way.
TEST_F (NisrelTest, ChannelSwitchesNothing)
{
    for (const char* name : { "NisrelMetal", "NisrelFunk", "Prarsor", "StimlexHeavy" })
    {
        juce::AudioBuffer<float> outputs[2];
        for (int channel = 0; channel < 2; ++channel)
        {
            auto unit = make (name);
            GearUnitRig rig (*unit);
            rig.prepare (48000.0, 256);
            rig.playNoise (3, 256);
            rig.set ("channel", (float) channel);
            outputs[channel] = rig.playNoise (3, 256);
        }
        EXPECT_TRUE (vandrel::test::sameSamples (outputs[0], outputs[1])) << name;
        EXPECT_GT (vandrel::test::peakOf (outputs[0]), 0.0f) << name;
    }
}
