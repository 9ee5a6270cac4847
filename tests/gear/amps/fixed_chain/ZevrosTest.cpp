// Zevros: three unprefixed channels chosen by "chan" and "boost", the clean channel's own gain and master,
// the lead channels' compressed gain knob.

#include "gear/GearLayoutTable.h"
#include "gear/GearCatalogue.h"
#include "gear/amps/fixed_chain/Zevros.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;
using TubeParam = ModellingDSP::BrastokDSP::TubeParam;

using namespace FixedChain;
using vandrel::test::GearUnitRig;

namespace
{
// Member order matters: JUCE is initialised before the unit is built, the rig is bound to a
// finished unit, and destruction runs the other way round.
struct ZevrosTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    ZevrosProcessor unit;
    GearUnitRig rig { unit };

    StandardChannel& channel (int index) { return dynamic_cast<StandardChannel&> (unit.getChannel (index)); }

    // Sets one knob and delivers the change in the same call, so a test can read the blocks on its
    // next line.
    void deliver (const char* id, float value)
    {
        rig.set (id, value);
        unit.deliverPendingParameterChanges();
    }
};

// Everything a knob can have set in a channel, in one list.
std::vector<float> blockSettings (StandardChannel& c)
{
    // Reads one block of each pair, in a fixed order, so two lists of the same channel can be
    // compared value by value. The result is a copy and does not follow later knob moves.
    std::vector<float> v { c.getMaster(), c.getDrive() };
    for (int i = 0; i < 19; ++i)
        v.push_back (c.getToneStack()[0].getNumberedParameter (i));
    for (int i = 0; i < 37; ++i)
        v.push_back (c.getPowerAmp()[1].getNumberedParameter (i));
    for (int i = 0; i < 8; ++i)
        v.push_back (c.getInputCap()[0].getNumberedParameter (i));
    for (auto* stage : c.getTubes().stages)
        for (int i = 0; i < 18; ++i)
            v.push_back ((*stage)[0].getNumberedParameter (i));
    return v;
}
} // namespace

TEST_F (ZevrosTest, AnswersAsTheZevrosUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Zevros");
    EXPECT_NE (dynamic_cast<ZevrosProcessor*> (made.get()), nullptr);

    EXPECT_EQ (unit.getName(), "Zevros");
    EXPECT_EQ (unit.getPackName(), "ZEVROS");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_TRUE (unit.getModuleSettings().isEmpty());
    auto& manager = *unit.getDirtManager();
    EXPECT_EQ (manager.parameterState.state.getType().toString(), "Zevros");
    // Copies ten ids from the start of the list, so the list must hold at least that many; the
    // order is part of the check.
    const juce::StringArray listed (manager.parameterIds.begin(), 10);
    EXPECT_EQ (listed.joinIntoString (","), "power,bass,mid,treble,master,gain,masterClean,gainClean,chan,boost");
    EXPECT_EQ (unit.getSelector().getActiveChannel(), 0);

    // One text for every channel, the "chan" toggle with its second rectangle.
    const auto text = unit.getGuiXml();
    EXPECT_EQ (text, GearLayouts::find ("Zevros"));
    // The unit starts on channel 0, so the order 1, 2, 0 makes each step a change and ends with
    // the way back. Channel 2 needs both switches on, channel 1 only "chan".
    for (int requested : { 1, 2, 0 })
    {
        unit.parameterChanged ("chan", requested == 0 ? 0.0f : 1.0f);
        unit.parameterChanged ("boost", requested == 2 ? 1.0f : 0.0f);
        EXPECT_EQ (unit.getSelector().getRequestedChannel(), requested);
        EXPECT_EQ (unit.getGuiXml(), text);
    }
    auto layout = juce::parseXML (text);
    ASSERT_NE (layout, nullptr);
    auto* chan = layout->getChildByAttribute ("id", "chan");
    ASSERT_NE (chan, nullptr);
    for (auto [name, value] : { std::pair { "x2", "112" }, { "y2", "5" }, { "w2", "33" }, { "h2", "33" } })
        EXPECT_EQ (chan->getStringAttribute (name), value) << name;
    EXPECT_EQ (layout->getNumChildElements(), 11);
}

// (chan, boost) to the channel that plays; every change of either requests a channel and dips, also a
// boost change while chan is 0.
TEST_F (ZevrosTest, ChanAndBoostPickTheChannel)
{
    struct Case
    {
        float chan, boost;
        int channel;
    };
    // Boost alone does not leave channel 0; it only chooses between channels 1 and 2 once "chan"
    // is on.
    for (const auto& c : { Case { 0, 0, 0 }, Case { 0, 1, 0 }, Case { 1, 0, 1 }, Case { 1, 1, 2 } })
    {
        // A new unit for each case, so the rebuild request and the fade start from rest and
        // nothing carries over from the case before.
        ZevrosProcessor fresh;
        GearUnitRig r (fresh);
        r.prepare (44100.0, 512);
        // One block is played first, so the change meets a unit that is already running.
        r.playNoise (1);
        r.set ("chan", c.chan);
        r.set ("boost", c.boost);
        // The unit already stands at (0, 0), so setting those values changes nothing. Switching
        // boost on and off again produces the request while ending at the same pair.
        if (c.chan == 0.0f && c.boost == 0.0f)
        {
            r.set ("boost", 1.0f); // still a change of "boost", at chan 0
            r.set ("boost", 0.0f);
        }
        r.playNoise (1);
        EXPECT_EQ (fresh.getSelector().getRequestedChannel(), c.channel) << c.chan << ", " << c.boost;
        EXPECT_LT (fresh.getSelector().getFadeGain(), 1.0f) << "dips: " << c.chan << ", " << c.boost;
        // Still 1 where two switches were moved before the block, as in the case (1, 1).
        EXPECT_EQ (fresh.guiRebuildRequest, 1);
        // With the block played just above this makes 18 blocks of 512, or 9216 samples: about 209
        // ms at 44100 Hz, just past the 200 ms (8820 samples) the two fades take.
        r.playNoise (17); // 100 ms out and 100 ms back in
        EXPECT_EQ (fresh.getSelector().getActiveChannel(), c.channel);
        EXPECT_EQ (fresh.getSelector().getFadeGain(), 1.0f);
    }
}

TEST_F (ZevrosTest, GainKnobs)
{
    auto& clean = channel (0);
    auto& lead = channel (1);
    auto& boost = channel (2);
    const auto gainOf = [] (StandardChannel& c) { return c.getInputCap()[1].getParameter (InputCapParam::gain); };
    // Reads the stage anew at each call, so it can be used before and after a knob move. Index 3
    // is the fourth stage.
    const auto stage3 = [&clean] { return (*clean.getTubes().stages[3])[1].getParameter (TubeParam::inputGainA); };

    // At rest: each channel's ceiling; the clean channel's fourth stage at 0.8, the others at 1.
    EXPECT_NEAR (gainOf (clean), 500.0f, 0.01f);
    EXPECT_NEAR (gainOf (lead), 865.9578f, 0.01f);
    EXPECT_NEAR (gainOf (boost), 465.9578f, 0.01f);
    EXPECT_EQ (stage3(), 0.8f);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ ((*clean.getTubes().stages[s])[0].getParameter (TubeParam::inputGainA), 1.0f);

    // Knob 10 counts as 7.8 in the lead channels, never the range ends; 7.5 as 6.4.
    deliver ("gain", 10.0f);
    // Both tested positions lie on 5 + 0.56 * (knob - 5): 10 gives 7.8 and 7.5 gives 6.4.
    EXPECT_NEAR (gainOf (lead), 2683.36f, 0.01f);
    EXPECT_NEAR (gainOf (boost), 1488.42f, 0.01f);
    deliver ("gain", 7.5f);
    // The expected value comes from the channel's own range at proportion 0.64, so the check holds
    // for both lead channels although their ranges differ.
    EXPECT_NEAR (gainOf (lead), lead.getData().gainRange.toRange().convertFrom0to1 (0.64f), 1e-3f);
    EXPECT_NEAR (gainOf (boost), boost.getData().gainRange.toRange().convertFrom0to1 (0.64f), 1e-3f);
    EXPECT_NEAR (gainOf (clean), 500.0f, 0.01f) << "gain is not the clean channel's";

    // The stage gain stays at 0.8 up to the middle and then rises along a curve: 0.2 from 5 to
    // 7.5, but 0.8 from 7.5 to 10.
    for (auto [knob, stageGain] : { std::pair { 2.0f, 0.8f }, { 5.0f, 0.8f }, { 7.5f, 1.0f }, { 10.0f, 1.8f } })
    {
        deliver ("gainClean", knob);
        EXPECT_NEAR (stage3(), stageGain, 1e-5f) << knob;
    }
    // Relies on the loop having left "gainClean" at 10, which takes the input gain from 500 at
    // rest to 2400.
    EXPECT_NEAR (gainOf (clean), 2400.0f, 0.01f);
    EXPECT_NEAR (gainOf (lead), lead.getData().gainRange.toRange().convertFrom0to1 (0.64f), 1e-3f) << "gainClean is the clean channel's";
}

// The level boost starts above master 3 in every channel: +16, +38, +32 dB at 10.
TEST_F (ZevrosTest, MasterKnobsAndTheTrebleReference)
{
    const float boostDb[] = { 16.0f, 38.0f, 32.0f };
    // 3 is the boundary itself, where the boost must still be 1; only 10 lies above it.
    for (float knob : { 0.0f, 3.0f, 10.0f })
    {
        // Channel 0 listens to "masterClean" and the other two to "master", so both are set before
        // the three channels are read in one loop.
        deliver ("masterClean", knob);
        deliver ("master", knob);
        for (int i = 0; i < 3; ++i)
        {
            const float expected = knob > 3.0f ? std::pow (10.0f, boostDb[i] / 20.0f) : 1.0f;
            // The tolerance scales with the expected factor, since 38 dB is a gain of about 79 and
            // 16 dB only about 6.3.
            EXPECT_NEAR (channel (i).getLevelBoost(), expected, 1e-4f * expected) << i << " at " << knob;
            EXPECT_EQ (channel (i).getMaster(), knob / 10.0f);
            EXPECT_EQ (channel (i).getToneStack()[0].getParameter (ToneStackParam::directWeight), 0.0f) << "no dry share";
        }
    }

    for (int i = 0; i < 3; ++i)
    {
        const auto& tone = channel (i).getToneStack()[1];
        EXPECT_NEAR (tone.getParameter (ToneStackParam::treble), -0.0615156f, 1e-6f);
        // At rest the treble sits on the tone stack's own skew centre, not at 0.5.
        EXPECT_NEAR (tone.getParameter (ToneStackParam::treble), tone.getParameter (ToneStackParam::trebleSkewCentre), 1e-6f);
        EXPECT_EQ (tone.getParameter (ToneStackParam::midFrequency), 289.373f);
    }
    // One "mid" knob serves the clean and the lead channels, yet its top differs: 0.4545 in
    // channel 0 and 0.606 in channel 2.
    deliver ("mid", 10.0f);
    EXPECT_NEAR (channel (0).getToneStack()[0].getParameter (ToneStackParam::mid), 0.4545f, 1e-6f);
    EXPECT_NEAR (channel (2).getToneStack()[0].getParameter (ToneStackParam::mid), 0.606f, 1e-6f);
}

// Each knob pair belongs to its own channels: the others' settings do not move.
TEST_F (ZevrosTest, GainAndMasterReachOnlyTheirChannels)
{
    // Taken before any knob moves, as the reference for what must stay and what must change.
    const auto clean = blockSettings (channel (0));
    const auto lead = blockSettings (channel (1));
    const auto boost = blockSettings (channel (2));

    deliver ("gain", 9.0f);
    deliver ("master", 8.0f);
    EXPECT_EQ (blockSettings (channel (0)), clean);
    EXPECT_NE (blockSettings (channel (1)), lead);

    // The lead channels have moved by now, so the second half needs new references; the first ones
    // would no longer match even if the clean knobs left these channels alone.
    const auto leadMoved = blockSettings (channel (1));
    const auto boostMoved = blockSettings (channel (2));
    EXPECT_NE (boostMoved, boost);
    deliver ("gainClean", 9.0f);
    deliver ("masterClean", 8.0f);
    EXPECT_EQ (blockSettings (channel (1)), leadMoved);
    EXPECT_EQ (blockSettings (channel (2)), boostMoved);
    EXPECT_NE (blockSettings (channel (0)), clean);
}
