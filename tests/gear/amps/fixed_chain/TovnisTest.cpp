#include "gear/amps/fixed_chain/Tovnis.h"
#include "tests/gear/amps/fixed_chain/FixedChainChecks.h"

#include <cmath>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using LowHighParam = ModellingDSP::BrastokDSP::LowHighParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace FixedChain;
using namespace vandrel::test;

namespace
{
struct TovnisTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    TovnisProcessor unit;
    GearUnitRig rig { unit };

    StandardChannel& channel (int index) { return channelOf (unit, index); }

    // A knob of one channel (0 lead, 1 crunch, 2 clean) by its prefixed id, delivered as the slot does.
    void set (int index, const char* id, float value)
    {
        const char* prefixes[] = { "_LD_", "_CR_", "_CL_" };
        rig.set (juce::String (prefixes[index]) + id, value);
        unit.deliverPendingParameterChanges();
    }
};

float dB (float gain) { return 20.0f * std::log10 (gain); }
} // namespace

TEST_F (TovnisTest, AnswersAsTheTovnisUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Tovnis");
    EXPECT_NE (dynamic_cast<TovnisProcessor*> (made.get()), nullptr);
    EXPECT_EQ (unit.getName(), "Tovnis");
    EXPECT_EQ (unit.getPackName(), "TOVNIS");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_TRUE (unit.getModuleSettings().isEmpty());
    EXPECT_EQ (unit.getDirtManager()->parameterState.state.getType().toString(), "Tovnis");
    EXPECT_EQ (unit.getSelector().getActiveChannel(), 0);
    EXPECT_EQ (unit.getChannel (2).getName(), "empty");

    EXPECT_EQ (unit.getDirtManager()->parameterIds.size(), 33 + 20);
    EXPECT_EQ (listedIds (unit, 33),
               "power,channel,_LD_gain,_LD_presence,_LD_resonance,_LD_master,_LD_bass,_LD_mid,_LD_treble,"
               "_CR_gain,_CR_presence,_CR_resonance,_CR_master,_CR_bass,_CR_mid,_CR_treble,"
               "_CL_gain,_CL_presence,_CL_resonance,_CL_master,_CL_bass,_CL_mid,_CL_treble,"
               "_LD_low,_LD_high,_CR_low,_CR_high,_CL_low,_CL_high,_LD_focus,_CR_focus,_CL_focus,impedance");
    expectListedParameters (unit, { { "power", true, 0, 1, 1 },          { "channel", true, 0, 2, 0 },
                                    { "_CL_master", false, 0, 10, 2.5f }, { "_CR_low", false, 0, 10, 5 },
                                    { "impedance", false, 0, 200, 100 } });
}

// The panel binds the requested channel's knobs; "power" and "channel" keep their ids.
TEST_F (TovnisTest, PanelFollowsTheRequestedChannel)
{
    EXPECT_EQ (panelIds (unit), "AmpPanel,_LD_low,_LD_high,_LD_gain,_LD_bass,_LD_mid,_LD_treble,_LD_presence,_LD_resonance,"
                                "_LD_master,_LD_focus,power,channel");
    rig.set ("channel", 1.0f);
    unit.deliverPendingParameterChanges();
    EXPECT_EQ (unit.guiRebuildRequest, 1);
    EXPECT_EQ (panelIds (unit), "AmpPanel,_CR_low,_CR_high,_CR_gain,_CR_bass,_CR_mid,_CR_treble,_CR_presence,_CR_resonance,"
                                "_CR_master,_CR_focus,power,channel");
}

// "low" scales the band below 200 Hz and "high" the band above 5200 Hz, 1 at knob 5 and 8 at 10; below knob
// 0.5 the split moves to 1000 Hz ("low") or 800 Hz ("high"). Only the pair a knob names moves.
TEST_F (TovnisTest, TiltPairsFollowLowAndHigh)
{
    struct Case
    {
        const char* id;
        float knob, gain, split;
    };
    for (int index = 0; index < 3; ++index)
        for (const auto& c : { Case { "low", 5.0f, 1.0f, 200.0f }, Case { "low", 10.0f, 8.0f, 200.0f }, Case { "low", 0.4f, 0.08f, 1000.0f },
                               Case { "high", 5.0f, 1.0f, 5200.0f }, Case { "high", 10.0f, 8.0f, 5200.0f }, Case { "high", 0.4f, 0.08f, 800.0f } })
        {
            set (index, c.id, c.knob);
            const bool low = juce::String (c.id) == "low";
            const auto& moved = low ? *channel (index).getLowPair() : *channel (index).getHighPair();
            const auto& other = low ? *channel (index).getHighPair() : *channel (index).getLowPair();
            for (int block = 0; block < 2; ++block)
            {
                EXPECT_NEAR (moved[block].getParameter (low ? LowHighParam::lowAmount : LowHighParam::highAmount), c.gain, 1e-6f) << index << " " << c.id << " " << c.knob;
                EXPECT_EQ (moved[block].getCrossover(), c.split) << index << " " << c.id << " " << c.knob;
                EXPECT_EQ (moved[block].getParameter (low ? LowHighParam::highAmount : LowHighParam::lowAmount), 1.0f); // the other gain of the pair stays flat
            }
            EXPECT_EQ (other[0].getParameter (low ? LowHighParam::highAmount : LowHighParam::lowAmount), 1.0f);
            set (index, c.id, 5.0f);
        }
}

// Focus sets the tone stack's mid path (0.2, 0.39, 0.85 at 0, 5, 10) and above its middle lowers the lead's
// and the clean channel's post-tone gain.
TEST_F (TovnisTest, FocusSetsTheMidPathAndThePostToneGain)
{
    struct Case
    {
        int index;
        float knob, mid, post;
    };
    const Case cases[] = {
        { 0, 5.0f, 0.39f, 1.0f }, { 1, 5.0f, 0.39f, 1.0f }, { 2, 5.0f, 0.39f, 1.0f },
        { 0, 10.0f, 0.85f, 0.75f }, { 1, 10.0f, 0.85f, 1.0f }, { 2, 10.0f, 0.85f, 0.5f },
        { 0, 0.0f, 0.2f, 1.0f }, { 2, 2.0f, 0.2f + 0.65f * std::pow (0.2f, 1.0f / 0.5635579f), 1.0f },
        { 2, 7.5f, 0.2f + 0.65f * std::pow (0.75f, 1.0f / 0.5635579f), 0.75f },
    };
    for (const auto& c : cases)
    {
        set (c.index, "focus", c.knob);
        EXPECT_NEAR (channel (c.index).getToneStack()[1].getParameter (ToneStackParam::midWeight), c.mid, 2e-6f) << c.index << " " << c.knob;
        EXPECT_FLOAT_EQ (channel (c.index).getPostToneGain(), c.post) << c.index << " " << c.knob;
    }

    // The constructor's mid path is what the knob's middle gives.
    TovnisProcessor fresh;
    EXPECT_EQ (channelOf (fresh, 0).getToneStack()[0].getParameter (ToneStackParam::midWeight), 0.39f);
}

// The lead bends its master below knob 5 (2.5 gives 0.01); the boost and the tone stack's dry amount start
// above knob 2.5 in the crunch channel and above knob 6 in the others.
TEST_F (TovnisTest, MasterCurvesBoostsAndDryAmount)
{
    EXPECT_NEAR (channel (0).getMaster(), 0.01f, 1e-6f); // the constructor's 2.5
    EXPECT_FLOAT_EQ (channel (1).getMaster(), 0.25f);
    set (0, "master", 5.0f);
    EXPECT_EQ (channel (0).getMaster(), 0.5f);
    set (0, "master", 7.5f);
    EXPECT_EQ (channel (0).getMaster(), 0.75f);

    struct Case
    {
        int index;
        float knob, boostDb, dry;
    };
    const Case cases[] = {
        { 0, 10.0f, 2.0f, 0.05f }, { 1, 10.0f, 2.0f, 0.05f }, { 2, 10.0f, 8.0f, 0.05f },
        { 1, 2.5f, 0.0f, 0.0f },   { 0, 6.0f, 0.0f, 0.0f },   { 2, 6.0f, 0.0f, 0.0f },
        { 1, 3.0f, 2.0f / 15.0f, 0.05f / 15.0f }, { 0, 8.0f, 1.0f, 0.025f },
    };
    for (const auto& c : cases)
    {
        set (c.index, "master", c.knob);
        EXPECT_NEAR (dB (channel (c.index).getLevelBoost()), c.boostDb, 1e-4f) << c.index << " " << c.knob;
        EXPECT_NEAR (channel (c.index).getToneStack()[0].getParameter (ToneStackParam::directWeight), c.dry, 1e-6f) << c.index << " " << c.knob;
    }
}

// Gain, presence, resonance and mid at their middles, as the constructor leaves them.
TEST_F (TovnisTest, KnobsAtTheirMiddle)
{
    const float gains[] = { 6.0f, 6.0f, 49.0f };
    const int stages[] = { 8, 5, 3 };
    for (int index = 0; index < 3; ++index)
    {
        auto& c = channel (index);
        EXPECT_NEAR (c.getInputCap()[1].getParameter (InputCapParam::gain), gains[index], 1e-3f) << index;
        EXPECT_NEAR (c.getPowerAmp()[0].getParameter (PowerAmpParam::presence), 0.0f, 1e-5f) << index;
        EXPECT_NEAR (c.getPowerAmp()[1].getParameter (PowerAmpParam::depth), 0.0f, 1e-5f) << index;
        EXPECT_NEAR (c.getToneStack()[0].getParameter (ToneStackParam::mid), 0.5f, 1e-6f) << index;
        EXPECT_EQ (c.getStagesInUse(), stages[index]);
    }
    // "depth" is not a Tovnis knob: "resonance" sets the power amp's depth.
    set (0, "resonance", 10.0f);
    EXPECT_NEAR (channel (0).getPowerAmp()[0].getParameter (PowerAmpParam::depth), 3.8f, 1e-5f);
    channel (0).parameterChanged ("depth", 0.0f);
    EXPECT_NEAR (channel (0).getPowerAmp()[0].getParameter (PowerAmpParam::depth), 3.8f, 1e-5f);
}

// A mono block runs only the first block of every pair: after it, silence on two channels leaves the second
// channel silent to the bit while the first still rings.
TEST_F (TovnisTest, AMonoBlockLeavesTheSecondBlocksAlone)
{
    rig.prepare (44100.0, 256);
    settleFixedChainUnit (rig, 256);
    set (0, "low", 9.0f);
    set (0, "high", 2.0f);
    for (int block = 0; block < 4; ++block)
    {
        auto mono = noiseBuffer (1, 256, 0.3f, (unsigned) block + 1);
        juce::dsp::AudioBlock<float> b (mono);
        unit.process (juce::dsp::ProcessContextReplacing<float> (b));
    }
    juce::AudioBuffer<float> stereo (2, 256);
    stereo.clear();
    juce::dsp::AudioBlock<float> b (stereo);
    unit.process (juce::dsp::ProcessContextReplacing<float> (b));
    EXPECT_GT (peakOf (stereo), 0.0f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (stereo.getSample (1, i), 0.0f) << i;
}

TEST_F (TovnisTest, PowerOffAndImpedanceLeaveTheBlock)
{
    rig.prepare (44100.0, 256);
    expectPowerOffLeavesTheBlock (rig);

    expectUnheard (factoryOf ("Tovnis"), { { "impedance", 30.0f } }, "impedance");
}
