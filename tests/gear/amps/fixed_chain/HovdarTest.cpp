/*
 * Checks a two-channel amp unit from registration by name through to its audio output. Parameter
 * writes go through the rig and wait in the unit until they are delivered, either by an explicit
 * call or by the next processed block, so the tests that read a channel directly deliver first.
 * Channel requests go to the selector, which fades the old channel out, switches, then fades the
 * new one in, while the panel text follows the request. Block counts in the fade tests depend on
 * 512-sample blocks at 44100 Hz.
 */
#include "gear/GearLayoutTable.h"
#include "gear/GearCatalogue.h"
#include "gear/amps/fixed_chain/Hovdar.h"
#include "tests/gear/amps/fixed_chain/FixedChainChecks.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace FixedChain;
using vandrel::test::GearUnitRig;

namespace
{
// Member order matters: JUCE is initialised before the unit is built and shut down after it is
// destroyed, and the rig holds on to a unit that already exists.
struct HovdarTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    HovdarProcessor unit;
    GearUnitRig rig { unit };

    // The cast is to a reference, so a channel of another type throws std::bad_cast instead of
    // giving null.
    StandardChannel& channel (int index) { return dynamic_cast<StandardChannel&> (unit.getChannel (index)); }
};
} // namespace

TEST_F (HovdarTest, AnswersAsTheHovdarUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Hovdar");
    EXPECT_NE (dynamic_cast<HovdarProcessor*> (made.get()), nullptr);

    EXPECT_EQ (unit.getName(), "Hovdar");
    EXPECT_EQ (unit.getPackName(), "HOVDAR");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_TRUE (unit.getModuleSettings().isEmpty());

    auto& manager = *unit.getDirtManager();
    // The 16 ids checked below come first in the list, and 20 more follow them.
    EXPECT_EQ (manager.parameterIds.size(), 36);
    EXPECT_EQ (manager.parameterState.state.getType().toString(), "Hovdar");
    EXPECT_EQ (unit.getChannel (0).getName(), "HovdarRythm");
    EXPECT_EQ (unit.getChannel (1).getName(), "HovdarLead");
    EXPECT_EQ (unit.getSelector().getActiveChannel(), 1);

    // The parameter list as the manager reads it.
    vandrel::test::expectListedParameters (unit, { { "power", true, 0, 1, 1 },       { "gain", false, 0, 10, 5 },
                                                   { "master", false, 0, 10, 5 },    { "cleangain", false, 0, 10, 5 },
                                                   { "cleanmaster", false, 0, 10, 5 }, { "channel", true, 0, 1, 1 } });
    const juce::StringArray listed (manager.parameterIds.begin(), 16);
    EXPECT_EQ (listed.joinIntoString (","), "power,gain,bass,mid,treble,depth,presence,master,cleangain,cleanbass,cleanmid,"
                                            "cleantreble,cleandepth,cleanpresence,cleanmaster,channel");
}

TEST_F (HovdarTest, PrefixedIdsReachOnlyTheirChannel)
{
    rig.set ("cleanbass", 2.0f);
    unit.deliverPendingParameterChanges();
    // Knobs run from 0 to 10 and the tone stack takes a tenth of that, so 2 arrives as 0.2, while
    // the other channel keeps 0.5 from its default of 5.
    EXPECT_NEAR (channel (0).getToneStack()[0].getParameter (ToneStackParam::bass), 0.2f, 1e-6f);
    EXPECT_EQ (channel (1).getToneStack()[0].getParameter (ToneStackParam::bass), 0.5f);

    rig.set ("bass", 8.0f);
    unit.deliverPendingParameterChanges();
    EXPECT_NEAR (channel (1).getToneStack()[1].getParameter (ToneStackParam::bass), 0.8f, 1e-6f);
    EXPECT_NEAR (channel (0).getToneStack()[1].getParameter (ToneStackParam::bass), 0.2f, 1e-6f);

    // Changes wait for the next block.
    rig.set ("cleanmaster", 10.0f);
    EXPECT_EQ (channel (0).getMaster(), 0.5f);
    unit.deliverPendingParameterChanges();
    EXPECT_EQ (channel (0).getMaster(), 1.0f);
    EXPECT_EQ (channel (1).getMaster(), 0.5f);
}

TEST_F (HovdarTest, PowerOffPassesTheBlockAndOnPlaysAtFullGainNextBlock)
{
    rig.prepare (44100.0, 512);
    const float playing = vandrel::test::peakOf (rig.playNoise (4));
    // A silent reference would make the 0.3 x playing comparison at the end meaningless, so stop
    // here.
    ASSERT_GT (playing, 0.0f);

    rig.set ("power", 0.0f);
    auto input = vandrel::test::noiseBuffer (2, 512, 0.2f, 99);
    auto output = input;
    rig.run (output);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i));

    rig.set ("power", 1.0f);
    const float back = vandrel::test::peakOf (rig.playNoise (1));
    // Power does not use the channel fade: the gain is already 1 after a single block.
    EXPECT_EQ (unit.getSelector().getFadeGain(), 1.0f);
    EXPECT_GT (back, 0.3f * playing);
}

TEST_F (HovdarTest, ChannelSwitchFadesOutOverNinthBlockThenRunsTheRhythmChannel)
{
    rig.prepare (44100.0, 512);
    rig.playNoise (2);
    const auto baseLayout = unit.getGuiXml();
    EXPECT_EQ (baseLayout, GearLayouts::find ("Hovdar"));

    rig.set ("channel", 0.0f);
    // Eight blocks make 8 x 513 = 4104 steps, short of 4410, so the old channel still sounds. The
    // remaining 306 steps run out inside block 9, ahead of the window from sample 400 that must be
    // silent.
    for (int block = 1; block <= 9; ++block)
    {
        const auto out = rig.playNoise (1);
        if (block < 9)
        {
            EXPECT_NE (out.getSample (0, 511), 0.0f) << block;
            EXPECT_EQ (unit.getSelector().getActiveChannel(), 1) << block;
        }
        else
        {
            // 9 x 513 steps pass 4410: the end of block 9 is silent and the switch has happened.
            EXPECT_EQ (vandrel::test::peakOf (out, 400, 112), 0.0f);
            EXPECT_EQ (unit.getSelector().getActiveChannel(), 0);
        }
    }
    EXPECT_EQ (unit.guiRebuildRequest, 1);

    // HovdarRythm from block 10, at full gain about 4410 samples later.
    rig.playNoise (8);
    // The fade-in has the same length, so eight blocks leave it unfinished and the ninth completes
    // it.
    EXPECT_LT (unit.getSelector().getFadeGain(), 1.0f);
    rig.playNoise (1);
    EXPECT_EQ (unit.getSelector().getFadeGain(), 1.0f);

    // The panel binds the rhythm ids; "power" and "channel" keep theirs.
    auto layout = juce::parseXML (unit.getGuiXml());
    ASSERT_NE (layout, nullptr);
    juce::StringArray ids;
    for (auto* e : layout->getChildIterator())
        ids.add (e->getStringAttribute ("id"));
    EXPECT_EQ (ids.joinIntoString (","), "AmpPanel,cleangain,channel,power,cleanbass,cleanmid,cleantreble,cleandepth,"
                                         "cleanpresence,cleanmaster");

    // No block runs after this request, so the panel text changes back before the audio has
    // switched.
    rig.set ("channel", 1.0f);
    unit.deliverPendingParameterChanges();
    EXPECT_EQ (unit.getGuiXml(), baseLayout);
}

TEST_F (HovdarTest, RequestingTheCurrentChannelStillDipsAndOutOfRangeIsClamped)
{
    rig.prepare (44100.0, 512);
    rig.playNoise (2);
    // The parameter already stands at its default of 1, so the request is made by calling the unit
    // directly.
    unit.parameterChanged ("channel", 1.0f);
    const auto out = rig.playNoise (9);
    EXPECT_EQ (out.getSample (0, 511), 0.0f);
    EXPECT_EQ (unit.getSelector().getActiveChannel(), 1);

    // Values clamp to the two channel indices: 7 becomes 1 and -1 becomes 0.
    unit.parameterChanged ("channel", 7.0f);
    EXPECT_EQ (unit.getSelector().getRequestedChannel(), 1);
    unit.parameterChanged ("channel", -1.0f);
    EXPECT_EQ (unit.getSelector().getRequestedChannel(), 0);
}

TEST_F (HovdarTest, PanelTextIsReadSafelyWhileTheAudioThreadSwitchesChannels)
{
    rig.prepare (44100.0, 64);
    const auto lead = GearLayouts::find ("Hovdar");

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < 400; ++i)
        {
            buffer.clear();
            // The value alternates 0, 1, 0, so every block asks for the other channel while the
            // main thread reads the text.
            unit.parameterChanged ("channel", (float) (i % 2));
            juce::dsp::AudioBlock<float> block (buffer);
            unit.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        done = true;
    });
    while (! done)
    {
        const auto text = unit.getGuiXml();
        // A read must give one of the two layouts: the lead text exactly, or one that binds the
        // quoted rhythm gain id.
        ASSERT_TRUE (text == lead || text.contains ("\"cleangain\"")) << text;
    }
    audio.join();
}
