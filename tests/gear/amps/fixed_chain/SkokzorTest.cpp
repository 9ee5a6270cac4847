// Skokzor: channels picked by the buttons "a" and "b", the "wide" and "agrr" switches, the bent master knob.

#include "gear/GearLayoutTable.h"
#include "gear/GearCatalogue.h"
#include "gear/amps/fixed_chain/Skokzor.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cstring>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace FixedChain;
using vandrel::test::GearUnitRig;

namespace
{
struct SkokzorTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    SkokzorProcessor unit;
    GearUnitRig rig { unit };

    // Casting to a reference throws std::bad_cast if the channel is of another type, so a wrong
    // channel fails the test at once.
    StandardChannel& lead() { return dynamic_cast<StandardChannel&> (unit.getChannel (0)); }
    StandardChannel& crunch() { return dynamic_cast<StandardChannel&> (unit.getChannel (1)); }

    // Sets the whole list first and delivers once, so several knobs can be moved on both channels
    // before anything is read.
    void deliver (std::initializer_list<std::pair<const char*, float>> changes)
    {
        for (const auto& [id, value] : changes)
            rig.set (id, value);
        unit.deliverPendingParameterChanges();
    }
};
} // namespace

TEST_F (SkokzorTest, AnswersAsTheSkokzorUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Skokzor");
    EXPECT_NE (dynamic_cast<SkokzorProcessor*> (made.get()), nullptr);

    EXPECT_EQ (unit.getName(), "Skokzor");
    EXPECT_EQ (unit.getPackName(), "Skokzor");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_TRUE (unit.getModuleSettings().isEmpty());
    EXPECT_EQ (unit.getChannel (0).getName(), "empty");

    auto& manager = *unit.getDirtManager();
    EXPECT_EQ (manager.parameterState.state.getType().toString(), "Skokzor");
    // 24 ids are the unit's own controls, compared by name below; the other 20 are only counted.
    EXPECT_EQ (manager.parameterIds.size(), 24 + 18 + 2);
    // There is no channel parameter because the buttons "a" and "b" do the picking.
    EXPECT_FALSE (manager.hasParameter ("channel"));
    const juce::StringArray listed (manager.parameterIds.begin(), 24);
    EXPECT_EQ (listed.joinIntoString (","), "power,a,b,_LD_gain,_LD_presence,_LD_depth,_LD_master,_LD_balance,_LD_bass,_LD_mid,"
                                            "_LD_treble,_LD_wide,_LD_agrr,_CR_gain,_CR_presence,_CR_depth,_CR_master,_CR_balance,"
                                            "_CR_bass,_CR_mid,_CR_treble,_CR_wide,_CR_agrr,impedance");
    auto* agrr = manager.parameterState.getParameter ("_CR_agrr");
    ASSERT_NE (agrr, nullptr);
    // The end of 2 gives the switch its three positions 0, 1 and 2, which fits the "switch3" tag
    // in the panel.
    EXPECT_EQ (agrr->getNormalisableRange().end, 2.0f);
    auto* balance = manager.parameterState.getParameter ("_LD_balance");
    // getDefaultValue answers in JUCE's normalised 0 to 1 scale, so it is converted back before it
    // is compared with a knob value.
    EXPECT_EQ (balance->getNormalisableRange().convertFrom0to1 (balance->getDefaultValue()), 0.0f);
    auto* impedance = manager.parameterState.getParameter ("impedance");
    EXPECT_EQ (impedance->getNormalisableRange().convertFrom0to1 (impedance->getDefaultValue()), 100.0f);

    // The lead panel binds "_LD_" ids; "power", "a" and "b" stay as they are.
    EXPECT_EQ (unit.getSelector().getActiveChannel(), 0);
    auto layout = juce::parseXML (unit.getGuiXml());
    ASSERT_NE (layout, nullptr);
    juce::StringArray ids;
    // Collects the ids in document order, so moving a control within the panel changes the joined
    // string as well as adding or removing one.
    for (auto* e : layout->getChildIterator())
        ids.add (e->getStringAttribute ("id"));
    EXPECT_EQ (ids.joinIntoString (","), "AmpPanel,power,a,b,_LD_wide,_LD_agrr,_LD_gain,_LD_bass,_LD_mid,_LD_treble,"
                                         "_LD_presence,_LD_depth,_LD_master");
    // Both buttons must carry the same group value, since two different values would no longer tie
    // them together as one choice.
    EXPECT_EQ (layout->getChildByAttribute ("id", "a")->getStringAttribute ("radio"), "1322");
    EXPECT_EQ (layout->getChildByAttribute ("id", "b")->getStringAttribute ("radio"), "1322");
    EXPECT_EQ (layout->getChildByAttribute ("id", "_LD_agrr")->getTagName(), "switch3");
    EXPECT_FALSE (layout->getChildByAttribute ("id", "_LD_agrr")->hasAttribute ("frames"));
}

// A button at exactly 1 requests its channel through the fade; a release requests nothing and does not dip;
// with both pressed the later change wins.
TEST_F (SkokzorTest, ButtonsPickTheChannel)
{
    struct Case
    {
        std::vector<std::pair<const char*, float>> changes;
        int channel;
        bool requested;
    };
    const Case cases[] = {
        { { { "b", 1.0f } }, 1, true },
        { { { "a", 1.0f } }, 0, true },
        { { { "a", 0.0f } }, 0, false },
        { { { "b", 0.0f } }, 0, false },
        { { { "a", 1.0f }, { "b", 1.0f } }, 1, true },
        { { { "b", 1.0f }, { "a", 1.0f } }, 0, true },
    };
    for (const auto& c : cases)
    {
        // Each case starts from channel 0 with no request pending, so the expected values do not
        // depend on the cases before it.
        SkokzorProcessor fresh;
        fresh.prepare ({ 44100.0, 512, 2 });
        // Calls the unit directly and in order, without the rig, because the order of the two
        // presses is what the last two cases are about.
        for (const auto& [id, value] : c.changes)
            fresh.parameterChanged (id, value);
        EXPECT_EQ (fresh.getSelector().getRequestedChannel(), c.channel) << c.changes.size() << " " << c.changes[0].first;
        // The request reads 1 even after two presses, so it is no count of them. Pressing "a"
        // while channel 0 already plays raises it too.
        EXPECT_EQ (fresh.guiRebuildRequest, c.requested ? 1 : 0) << c.changes[0].first;

        // One block is enough to tell the cases apart: a requested fade has left 1 by its end,
        // while without a request the gain is still exactly 1.
        auto buffer = vandrel::test::noiseBuffer (2, 512, 0.2f);
        juce::dsp::AudioBlock<float> block (buffer);
        fresh.process (juce::dsp::ProcessContextReplacing<float> (block));
        // Requested: the fade runs down; not requested: the block plays at full gain.
        EXPECT_EQ (fresh.getSelector().getFadeGain() < 1.0f, c.requested) << c.changes[0].first;
    }

    // The switch lands on the crunch channel after the fade.
    rig.prepare (44100.0, 512);
    // Presses one button and then releases the other; the release must not take back the request
    // for channel 1.
    rig.set ("b", 1.0f);
    rig.set ("a", 0.0f);
    // Ten blocks leave room for the fade down and the switch that follows it, so the active
    // channel can be read directly afterwards.
    rig.playNoise (10);
    EXPECT_EQ (unit.getSelector().getActiveChannel(), 1);
    // The panel text is bound to the channel in use, so its ids now carry the crunch prefix
    // instead of "_LD_".
    EXPECT_TRUE (unit.getGuiXml().contains ("\"_CR_master\""));
}

// The master knob goes through its own curve before the standard handling; the boost and the tone-stack
// dry share act only above knob 10 x 0.6^0.18790182 (about 9.085).
TEST_F (SkokzorTest, MasterCurveAndWhereTheBoostStarts)
{
    // The constructor's own call: knob 2.5.
    for (auto* c : { &lead(), &crunch() })
    {
        // The expected values fit (knob / 10) to the power 1 / 0.18790182, about 5.322. Knob 5
        // gives 0.5^5.322 = 0.025, and knob 2.5 gives the square of that, 0.000625.
        EXPECT_NEAR (c->getMaster(), 0.000625f, 1e-7f);
        EXPECT_NEAR (c->getPowerAmp()[0].getParameter (PowerAmpParam::master), 0.000625f, 1e-7f);
    }

    struct Case
    {
        // A negative master or drive marks a value the case does not check.
        float knob, master, drive, boost, dry;
    };
    // Knob 9.08 sits just under the threshold: 0.908^5.322 is about 0.598, below 0.6, so boost and
    // dry share keep their resting values. At knob 10 the curve gives 1 and the boost is
    // 1.2589254, which is 2 dB.
    const Case cases[] = {
        { 5.0f, 0.025f, 0.004672f, 1.0f, 0.0f },
        { 9.08f, -1.0f, -1.0f, 1.0f, 0.0f },
        { 10.0f, 1.0f, 0.028f, 1.2589254f, 0.05f },
    };
    for (const auto& c : cases)
    {
        // Moves both channels to the same knob, because they are expected to share the curve and
        // the boost.
        deliver ({ { "_LD_master", c.knob }, { "_CR_master", c.knob } });
        for (auto* channel : { &lead(), &crunch() })
        {
            if (c.master >= 0.0f)
                EXPECT_NEAR (channel->getMaster(), c.master, 1e-6f) << c.knob;
            if (c.drive >= 0.0f)
                EXPECT_NEAR (channel->getDrive(), c.drive, 1e-6f) << c.knob;
            EXPECT_NEAR (channel->getLevelBoost(), c.boost, 1e-6f) << c.knob;
            EXPECT_NEAR (channel->getToneStack()[1].getParameter (ToneStackParam::directWeight), c.dry, 1e-7f) << c.knob;
        }
    }
}

// "wide" sets every stage's ceiling, "agrr" stage 1's first input gain only; the fresh crunch channel keeps
// its own values (ceiling 3, stage-1 gain 1.0) until a switch moves.
TEST_F (SkokzorTest, WideAndAggressionSwitches)
{
    // Returns one value per stage of a channel's cascade. Both blocks of a stage must agree, or a
    // switch has reached only one of them.
    const auto column = [] (StandardChannel& c, TubeParam index)
    {
        std::vector<float> values;
        for (auto* stage : c.getTubes().stages)
        {
            EXPECT_EQ ((*stage)[0].getParameter (index), (*stage)[1].getParameter (index)) << "both blocks of a stage";
            values.push_back ((*stage)[0].getParameter (index));
        }
        return values;
    };
    using V = std::vector<float>;
    // Braces list the values of the three crunch stages, whereas V (8, 6.0f) in round brackets
    // means eight values of 6. The extra brackets around the braced lists keep the macro from
    // splitting them at the commas.
    EXPECT_EQ (column (crunch(), TubeParam::ceiling), (V { 3, 3, 3 }));
    EXPECT_EQ (column (crunch(), TubeParam::inputGainA), (V { 1, 1, 1 }));
    EXPECT_EQ (column (crunch(), TubeParam::inputGainB), (V { 1, 1.14f, 1 }));
    EXPECT_EQ (column (lead(), TubeParam::ceiling), V (8, 6.0f));
    EXPECT_EQ (column (lead(), TubeParam::inputGainB), (V { 1, 5.14f, 1, 1, 1, 1, 1, 1 }));

    // Position 1 gives a ceiling of 8 and position 0 gives 6. The crunch channel's first ceiling
    // of 3 therefore does not come back once the switch has been moved.
    deliver ({ { "_CR_wide", 1.0f } });
    EXPECT_EQ (column (crunch(), TubeParam::ceiling), (V { 8, 8, 8 }));
    EXPECT_EQ (column (lead(), TubeParam::ceiling), V (8, 6.0f)) << "the other channel keeps its own";
    deliver ({ { "_CR_wide", 0.0f }, { "_LD_wide", 1.0f } });
    EXPECT_EQ (column (crunch(), TubeParam::ceiling), (V { 6, 6, 6 }));
    EXPECT_EQ (column (lead(), TubeParam::ceiling), V (8, 8.0f));

    // Position 0 comes last on purpose for the check after the loop, which expects its gain of 1.5
    // to be still in place.
    for (auto [position, gain] : { std::pair { 2.0f, 8.68f }, { 1.0f, 3.5f }, { 0.0f, 1.5f } })
    {
        deliver ({ { "_CR_agrr", position }, { "_LD_agrr", position } });
        EXPECT_EQ (column (crunch(), TubeParam::inputGainA), (V { 1, gain, 1 })) << position;
        // The other lead stages already rest at 1.5, so at position 0 the lead row is the same
        // throughout, while the crunch row still shows 1, 1.5, 1.
        EXPECT_EQ (column (lead(), TubeParam::inputGainA), (V { 1.5f, gain, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f })) << position;
    }
    // A position off the list changes nothing.
    crunch().parameterChanged ("agrr", 3.0f);
    // The channel takes the bare id without a prefix, and calling it directly gets past the
    // parameter range, which ends at 2.
    crunch().parameterChanged ("agrr", -2.0f);
    EXPECT_EQ (column (crunch(), TubeParam::inputGainA), (V { 1, 1.5f, 1 }));
}

TEST_F (SkokzorTest, KnobsAtRestAndUnreadParameters)
{
    // Lead and crunch differ in their input gain at rest, 6 against 3; the remaining values below
    // are the same for both.
    EXPECT_NEAR (lead().getInputCap()[0].getParameter (InputCapParam::gain), 6.0f, 1e-4f);
    EXPECT_NEAR (crunch().getInputCap()[1].getParameter (InputCapParam::gain), 3.0f, 1e-4f);
    for (auto* c : { &lead(), &crunch() })
    {
        EXPECT_NEAR (c->getPowerAmp()[0].getParameter (PowerAmpParam::presence), 0.0f, 1e-6f);
        EXPECT_NEAR (c->getPowerAmp()[1].getParameter (PowerAmpParam::depth), 0.0f, 1e-6f);
        EXPECT_NEAR (c->getToneStack()[0].getParameter (ToneStackParam::mid), 0.5f, 1e-6f);
        EXPECT_EQ (c->getData().inputGain, 0.5f);
        EXPECT_FALSE (c->getData().inputGainMagnitude);
    }

    // "_LD_balance", "_CR_balance" and "impedance" are stored and read by nothing: the output is the same to
    // the bit.
    const auto play = [] (bool moveThem)
    {
        // Each run builds its own unit, so the two renders can differ only through the three moved
        // ids.
        SkokzorProcessor u;
        GearUnitRig r (u);
        r.prepare (48000.0, 256);
        if (moveThem)
            for (auto [id, value] : { std::pair { "_LD_balance", 9.0f }, { "_CR_balance", 4.0f }, { "impedance", 13.0f } })
                r.set (id, value);
        juce::AudioBuffer<float> out (2, 256 * 12);
        for (int block = 0; block < 12; ++block)
        {
            // The seed depends on the block number alone, so both runs hear the same 12 blocks.
            auto buffer = vandrel::test::noiseBuffer (2, 256, 0.3f, (unsigned) block + 1);
            r.run (buffer);
            // Gathers both sides of every block, 12 x 256 = 3072 samples, so a difference that
            // shows up late is found too.
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, block * 256, buffer, ch, 0, 256);
        }
        return out;
    };
    // The first render leaves the three ids at their defaults, the second moves all of them before
    // its first block.
    const auto still = play (false), moved = play (true);
    for (int ch = 0; ch < 2; ++ch)
        ASSERT_EQ (std::memcmp (still.getReadPointer (ch), moved.getReadPointer (ch), sizeof (float) * (size_t) still.getNumSamples()), 0);
    // Two silent renders would match as well, so the comparison only counts if something was
    // played.
    EXPECT_GT (vandrel::test::peakOf (still), 0.0f);
}
