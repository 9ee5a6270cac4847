/*
 * Checks the Ditnel unit from its identity, parameter list and panel down to the values its knobs
 * set in the blocks of its three channels. The fixture's set sends a knob value through the rig
 * and has the unit deliver it at once, after which a test reads the filters, tone stack or power
 * amp back directly. The id prefixes _LD_, _CR_ and _CL_ belong to channels 0, 1 and 2. Each test
 * starts from a new unit, so values read before the first set are the defaults.
 */
#include "gear/amps/fixed_chain/Ditnel.h"
#include "tests/gear/amps/fixed_chain/FixedChainChecks.h"

#include <cmath>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace FixedChain;
using namespace vandrel::test;

namespace
{
// The member order matters: JUCE must be up before the unit is built, and the rig refers to the
// unit. Destruction runs the other way round.
struct DitnelTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    DitnelProcessor unit;
    GearUnitRig rig { unit };

    StandardChannel& channel (int index) { return channelOf (unit, index); }

    // No audio runs between setting and reading in the tests that use this, so the pending change
    // is delivered by hand.
    void set (const juce::String& id, float value)
    {
        rig.set (id, value);
        unit.deliverPendingParameterChanges();
    }
};

// A gain of 1 gives 0 dB and about 1.259 gives 2 dB; the gain must be above zero.
float dB (float gain) { return 20.0f * std::log10 (gain); }
} // namespace

TEST_F (DitnelTest, AnswersAsTheDitnelUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Ditnel");
    EXPECT_NE (dynamic_cast<DitnelProcessor*> (made.get()), nullptr);
    EXPECT_EQ (unit.getName(), "Ditnel");
    EXPECT_EQ (unit.getPackName(), "Ditnel");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_TRUE (unit.getModuleSettings().isEmpty());
    EXPECT_EQ (unit.getDirtManager()->parameterState.state.getType().toString(), "Ditnel");
    EXPECT_FALSE (unit.getDirtManager()->hasParameter ("channel"));

    // The 29 named ids are power, three channel toggles, eight knobs for each of three channels,
    // and impedance: 1 + 3 + 24 + 1.
    EXPECT_EQ (unit.getDirtManager()->parameterIds.size(), 29 + 20);
    EXPECT_EQ (listedIds (unit, 29),
               "power,ld,cr,cl,_LD_gain,_LD_presence,_LD_resonance,_LD_master,_LD_balance,_LD_bass,_LD_middle,_LD_treble,"
               "_CR_gain,_CR_presence,_CR_resonance,_CR_master,_CR_balance,_CR_bass,_CR_middle,_CR_treble,"
               "_CL_gain,_CL_presence,_CL_resonance,_CL_master,_CL_balance,_CL_bass,_CL_middle,_CL_treble,impedance");
    expectListedParameters (unit, { { "ld", true, 0, 1, 1 },              { "cr", true, 0, 1, 0 },
                                    { "_LD_master", false, 0, 10, 2.6f }, { "_CL_balance", false, 0, 10, 0 },
                                    { "impedance", false, 0, 200, 100 } });

    // The channel toggles keep their ids on every channel's panel and form one radio group.
    auto layout = juce::parseXML (unit.getGuiXml());
    ASSERT_NE (layout, nullptr);
    for (const char* id : { "ld", "cr", "cl" })
    {
        // Looks at direct children of the root only, so the toggles must not be nested deeper in
        // the layout.
        auto* toggle = layout->getChildByAttribute ("id", id);
        ASSERT_NE (toggle, nullptr) << id;
        EXPECT_EQ (toggle->getStringAttribute ("radio"), "122");
        EXPECT_FALSE (toggle->hasAttribute ("parameter"));
    }
    // Only the _LD_ knobs appear, as channel 0 is the one selected at the start.
    EXPECT_EQ (panelIds (unit), "AmpPanel,power,ld,cr,cl,_LD_balance,_LD_gain,_LD_bass,_LD_middle,_LD_treble,_LD_presence,"
                                "_LD_resonance,_LD_master");
}

// A toggle at exactly 1 requests its channel and dips, even for the channel that plays; a toggle at 0
// requests nothing and the output does not dip.
TEST_F (DitnelTest, RadioTogglesRequestChannels)
{
    rig.prepare (44100.0, 512);
    rig.playNoise (2);

    // Switching "cr" off leaves channel 1 requested: a channel is left by turning another toggle
    // on.
    expectToggleRequests (rig, unit, { { "ld", 0.0f, 0, false }, { "ld", 1.0f, 0, true }, { "cr", 1.0f, 1, true },
                                       { "cr", 0.0f, 1, false }, { "cl", 1.0f, 2, true } });
    // The panel has followed the last request: the id right after "cl" is now the first knob of
    // channel 2.
    EXPECT_EQ (panelIds (unit).fromFirstOccurrenceOf ("cl,", false, false).upToFirstOccurrenceOf (",", false, false), "_CL_balance");
}

// Balance scales the five peaks from flat to their full gains, the same in every channel.
TEST_F (DitnelTest, BalanceScalesTheVoicingBank)
{
    const float frequencies[] = { 80.0f, 140.0f, 518.0f, 4000.0f, 14000.0f };
    const float full[] = { 3.1f, -2.2f, 2.3f, 2.3f, -6.3f };
    const char* prefixes[] = { "_LD_", "_CR_", "_CL_" };
    // The last step returns to 0, which shows that the gains also come back to flat. At knob 5 the
    // 14 kHz band should read -6.3 * 0.5 = -3.15 dB.
    for (int index = 0; index < 3; ++index)
        for (float knob : { 0.0f, 5.0f, 10.0f, 0.0f })
        {
            set (juce::String (prefixes[index]) + "balance", knob);
            const auto& bank = *channel (index).getKnobBank();
            // Guards the indexing of both sides' filter lists below.
            ASSERT_EQ (bank.getNumBands(), 5);
            for (int band = 0; band < 5; ++band)
                for (const auto* list : { &bank.left, &bank.right })
                {
                    const auto* filter = (*list)[band];
                    EXPECT_EQ (filter->getParameter (FilterParam::frequency), frequencies[band]);
                    EXPECT_EQ (filter->getParameter (FilterParam::type), 6.0f); // peak
                    EXPECT_NEAR (filter->getParameter (FilterParam::gain), full[band] * knob / 10.0f, 1e-6f) << index << " knob " << knob;
                    EXPECT_FALSE (filter->getSmoothGain());
                }
        }
}

// Lead and crunch bend the master through their taper (2.6 gives about 0.00077, 5 gives 0.025), so the drive
// stays below 0.001 and the power amp's level at 1000; the clean channel takes the knob as it is.
TEST_F (DitnelTest, MasterTaperDriveAndBoost)
{
    // Nothing has been set yet, so this reads the default master of 2.6. The expected masters lie
    // on a power curve, knob / 10 to about 5.32: 0.26 gives 0.00077, 0.5 gives 0.025 and 1 gives
    // 1.
    for (int index : { 0, 1 })
    {
        EXPECT_NEAR (channel (index).getMaster(), 0.00077f, 0.000005f) << index;
        EXPECT_NEAR (channel (index).getDrive(), 0.00086f, 0.000005f) << index;
        EXPECT_NEAR (channel (index).getPowerAmpLevel(), 1000.0f, 0.01f) << index;
    }

    struct Case
    {
        int index;
        float knob, master, boostDb;
    };
    const char* prefixes[] = { "_LD_", "_CR_", "_CL_" };
    // The boost is expected at full knob only, 2 dB on channels 0 and 1 and 8 dB on channel 2, and
    // the tone stack's direct weight rises to 0.05 there too.
    for (const auto& c : { Case { 0, 5.0f, 0.025f, 0.0f }, Case { 1, 5.0f, 0.025f, 0.0f }, Case { 2, 5.0f, 0.5f, 0.0f },
                           Case { 0, 10.0f, 1.0f, 2.0f }, Case { 1, 10.0f, 1.0f, 2.0f }, Case { 2, 10.0f, 1.0f, 8.0f } })
    {
        set (juce::String (prefixes[c.index]) + "master", c.knob);
        auto& ch = channel (c.index);
        EXPECT_NEAR (ch.getMaster(), c.master, 2e-6f) << c.index << " " << c.knob;
        EXPECT_NEAR (dB (ch.getLevelBoost()), c.boostDb, 1e-4f) << c.index << " " << c.knob;
        EXPECT_NEAR (ch.getToneStack()[1].getParameter (ToneStackParam::directWeight), c.knob == 10.0f ? 0.05f : 0.0f, 1e-7f);
        // Exact, because the power amp must get the very number the channel reports, after the
        // taper.
        EXPECT_EQ (ch.getPowerAmp()[0].getParameter (PowerAmpParam::master), ch.getMaster());
    }
}

// Presence and resonance give 0 dB at knob 5 and middle gives 0.5; "mid" and "depth" are not Ditnel's ids.
TEST_F (DitnelTest, RenamedKnobs)
{
    const float gains[] = { 6.0f, 6.0f, 49.0f };
    for (int index = 0; index < 3; ++index)
    {
        auto& c = channel (index);
        EXPECT_NEAR (c.getInputCap()[0].getParameter (InputCapParam::gain), gains[index], 1e-3f) << index;
        EXPECT_NEAR (c.getPowerAmp()[0].getParameter (PowerAmpParam::presence), 0.0f, 1e-5f) << index;
        EXPECT_NEAR (c.getPowerAmp()[0].getParameter (PowerAmpParam::depth), 0.0f, 1e-5f) << index;
        EXPECT_NEAR (c.getToneStack()[0].getParameter (ToneStackParam::mid), 0.5f, 1e-6f) << index;

        // These calls go straight to the channel, with ids that lack the channel prefix. The two
        // ids to be ignored come first; the same route then moves both values through "middle" and
        // "resonance", which proves that the first calls were ignored and not lost on the way.
        c.parameterChanged ("mid", 10.0f);
        c.parameterChanged ("depth", 10.0f);
        EXPECT_NEAR (c.getToneStack()[0].getParameter (ToneStackParam::mid), 0.5f, 1e-6f) << index;
        EXPECT_NEAR (c.getPowerAmp()[0].getParameter (PowerAmpParam::depth), 0.0f, 1e-5f) << index;
        c.parameterChanged ("middle", 10.0f);
        c.parameterChanged ("resonance", 10.0f);
        EXPECT_NEAR (c.getToneStack()[0].getParameter (ToneStackParam::mid), 0.85f, 1e-6f) << index;
        EXPECT_NEAR (c.getPowerAmp()[0].getParameter (PowerAmpParam::depth), 6.0f, 1e-5f) << index;
    }
}

TEST_F (DitnelTest, ImpedanceIsUnheard)
{
    // 170 lies well away from the listed default of 100, so the parameter really changes.
    expectUnheard (factoryOf ("Ditnel"), { { "impedance", 170.0f } }, "impedance");
}
