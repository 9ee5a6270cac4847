// Tutkel and Narlo: Hovdar's unit with their own data.

#include "gear/GearLayoutTable.h"
#include "gear/GearCatalogue.h"
#include "gear/amps/fixed_chain/Narlo.h"
#include "gear/amps/fixed_chain/Tutkel.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;
using TubeParam = ModellingDSP::BrastokDSP::TubeParam;

using namespace FixedChain;
using vandrel::test::GearUnitRig;

namespace
{
// The cast is to a reference, so a channel of another type throws std::bad_cast and the test fails
// here instead of reading through a wrong type.
StandardChannel& channel (FixedChainUnit& unit, int index) { return dynamic_cast<StandardChannel&> (unit.getChannel (index)); }

// Holds no unit, because the tests need different ones: each test makes its own as a local, which
// is destroyed before the fixture and its JUCE initialiser.
struct LeadRhythmModels : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_F (LeadRhythmModels, AnswerAsTheirUnits)
{
    struct Case
    {
        const char* name;
        const char* packName;
        const char* layoutGear;
        const char* rythm;
        const char* lead;
        // dynamic_cast needs its target type at compile time, so a row carries its check as a
        // lambda instead of a name.
        std::function<bool (GearProcessor*)> isOwnType;
    };
    const Case cases[] = {
        { "Tutkel", "TUTKEL", "Tutkel", "TutkelRythm", "TutkelLead",
          [] (GearProcessor* u) { return dynamic_cast<TutkelProcessor*> (u) != nullptr; } },
        { "Narlo", "NARLO", "Narlo", "NarloRythm", "NarloLead",
          [] (GearProcessor* u) { return dynamic_cast<NarloProcessor*> (u) != nullptr; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto made = RadeRedavuvo2::builtInGearFactory().create (c.name);
        // Has to stop the test on failure, since the next line dereferences the pointer. A null
        // result from the factory also ends here, as dynamic_cast of null gives null and the check
        // returns false.
        ASSERT_TRUE (c.isOwnType (made.get()));
        auto& unit = dynamic_cast<FixedChainUnit&> (*made);

        EXPECT_EQ (unit.getName(), c.name);
        EXPECT_EQ (unit.getPackName(), c.packName);
        EXPECT_FALSE (unit.getStateFlag());
        EXPECT_EQ (unit.getDirtManager()->parameterState.state.getType().toString(), c.name);
        EXPECT_EQ (unit.getDirtManager()->parameterIds.size(), 36);
        EXPECT_EQ (unit.getChannel (0).getName(), c.rythm);
        EXPECT_EQ (unit.getChannel (1).getName(), c.lead);
        // The unit starts on channel 1, so the panel read next is the lead's and the later request
        // for channel 0 is a real change.
        EXPECT_EQ (unit.getSelector().getActiveChannel(), 1);

        // The panel: power and channel toggles, seven knobs, the rhythm ids once channel 0 is asked for.
        const auto lead = GearLayouts::find (c.layoutGear);
        // Compared before "channel" is touched, because the text returned by getGuiXml depends on
        // the requested channel.
        EXPECT_EQ (unit.getGuiXml(), lead);
        auto layout = juce::parseXML (lead);
        ASSERT_NE (layout, nullptr);
        EXPECT_EQ (layout->getNumChildElements(), 10);
        // Calls the unit directly, with no rig and no audio: the panel text has to follow the
        // requested channel at once, without waiting for a block to be processed.
        unit.parameterChanged ("channel", 0.0f);
        EXPECT_TRUE (unit.getGuiXml().contains ("id=\"cleanmaster\""));
        EXPECT_TRUE (unit.getGuiXml().contains ("id=\"channel\""));
        EXPECT_EQ (unit.guiRebuildRequest, 1);
    }
}

// Tutkel's knobs read back from the blocks they set, in both channels.
TEST_F (LeadRhythmModels, TutkelKnobsReadBack)
{
    // Declared before the rig that works on it, so the rig is destroyed first.
    TutkelProcessor unit;
    GearUnitRig rig (unit);
    auto& rythm = channel (unit, 0);
    auto& lead = channel (unit, 1);

    // At rest (knob 5).
    EXPECT_NEAR (lead.getInputCap()[0].getParameter (InputCapParam::gain), 1213.67f, 0.01f);
    EXPECT_NEAR (rythm.getInputCap()[1].getParameter (InputCapParam::gain), 970.936f, 0.01f);
    for (auto* c : { &lead, &rythm })
    {
        // The reads in this loop take block 0 of some pairs and block 1 of others, so both sides
        // of the pairs are sampled without repeating each line.
        EXPECT_NEAR (c->getToneStack()[0].getParameter (ToneStackParam::mid), 0.5f, 1e-6f);
        EXPECT_NEAR (c->getToneStack()[1].getParameter (ToneStackParam::treble), 0.5f, 1e-6f);
        EXPECT_NEAR (c->getPowerAmp()[0].getParameter (PowerAmpParam::presence), 0.0f, 1e-5f);
        EXPECT_NEAR (c->getDrive(), 0.0055f, 1e-6f);
        EXPECT_EQ (c->getStagesInUse(), 7);
        for (auto* stage : c->getTubes().stages)
        {
            EXPECT_EQ ((*stage)[0].getParameter (TubeParam::filterPlacement), 2.0f) << "filters after the shaper";
            EXPECT_EQ ((*stage)[1].getParameter (TubeParam::shelfFrequency), 80.0f);
        }
    }

    struct Case
    {
        const char* id;
        float knob;
        int channelIndex;
        // The rows look at different blocks, so a row brings its own reader. It receives the
        // channel named by channelIndex, which must be the one the id belongs to: 0 for the
        // "clean" ids, 1 for the others.
        std::function<float (StandardChannel&)> read;
        float expected, tolerance;
    };
    const auto treble = [] (StandardChannel& c) { return c.getToneStack()[1].getParameter (ToneStackParam::treble); };
    const auto mid = [] (StandardChannel& c) { return c.getToneStack()[0].getParameter (ToneStackParam::mid); };
    const auto dry = [] (StandardChannel& c) { return c.getToneStack()[1].getParameter (ToneStackParam::directWeight); };
    // The rows run in order on one unit and no knob is put back between them. Master at 10 gives a
    // boost of 1.9952623, which is 10^(6/20) or 6 dB, and a dry amount of 0.2. The last row then
    // turns the same knob down to 5 and wants the dry amount back at exactly 0, hence its zero
    // tolerance.
    const Case cases[] = {
        { "treble", 0.0f, 1, treble, 0.1f, 1e-7f },
        { "cleantreble", 0.0f, 0, treble, 0.1f, 1e-7f },
        { "mid", 0.0f, 1, mid, 0.28f, 1e-7f },
        { "cleanmid", 10.0f, 0, mid, 0.7f, 1e-6f },
        { "master", 10.0f, 1, [] (StandardChannel& c) { return c.getLevelBoost(); }, 1.9952623f, 1e-5f },
        { "cleanmaster", 10.0f, 0, [] (StandardChannel& c) { return c.getLevelBoost(); }, 1.9952623f, 1e-5f },
        { "master", 10.0f, 1, dry, 0.2f, 1e-7f },
        { "master", 10.0f, 1, [] (StandardChannel& c) { return c.getDrive(); }, 0.07f, 1e-7f },
        { "master", 5.0f, 1, dry, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        rig.set (c.id, c.knob);
        // Pending changes are delivered before the read, so the value compared belongs to this
        // row's knob position.
        unit.deliverPendingParameterChanges();
        EXPECT_NEAR (c.read (channel (unit, c.channelIndex)), c.expected, c.tolerance) << c.id << " at " << c.knob;
    }
}

// Narlo's two channels share every constant and taper: the same knob positions give the same block
// settings, and only the gains and tables set them apart.
TEST_F (LeadRhythmModels, NarloChannelsDifferOnlyInGainsAndTables)
{
    NarloProcessor unit;
    GearUnitRig rig (unit);
    auto& rythm = channel (unit, 0);
    auto& lead = channel (unit, 1);

    EXPECT_NEAR (lead.getInputCap()[0].getParameter (InputCapParam::gain), 599.219f, 0.01f);
    EXPECT_NEAR (rythm.getInputCap()[0].getParameter (InputCapParam::gain), 599.219f, 0.01f);

    // No knob sits at its middle and no two share a value, so a channel that ignored a knob or
    // took another one's position would show up as a difference below.
    const std::pair<const char*, float> knobs[] = { { "gain", 7.3f },   { "bass", 2.0f },     { "mid", 8.8f },   { "treble", 1.5f },
                                                    { "depth", 9.1f }, { "presence", 3.3f }, { "master", 6.4f } };
    for (const auto& [id, value] : knobs)
    {
        rig.set (id, value);
        // The rhythm ids are the lead ids with "clean" in front, so "gain" pairs with "cleangain"
        // and both channels get the same position.
        rig.set (juce::String ("clean") + id, value);
    }
    unit.deliverPendingParameterChanges();

    // Goes through both blocks of a pair and compares by parameter number, which also covers
    // settings no knob names. Equality is exact: the same constants and the same arithmetic must
    // give the same floats.
    for (int k = 0; k < 2; ++k)
    {
        for (int i = 0; i < 19; ++i)
            EXPECT_EQ (lead.getToneStack()[k].getNumberedParameter (i), rythm.getToneStack()[k].getNumberedParameter (i)) << "tone stack " << i;
        for (int i = 0; i < 37; ++i)
            EXPECT_EQ (lead.getPowerAmp()[k].getNumberedParameter (i), rythm.getPowerAmp()[k].getNumberedParameter (i)) << "power amp " << i;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (lead.getInputCap()[k].getNumberedParameter (i), rythm.getInputCap()[k].getNumberedParameter (i)) << "input cap " << i;
    }
    // Both counts must be 8 before the loop below indexes the stages 0 to 7, so a mismatch ends
    // the test here.
    ASSERT_EQ (lead.getStagesInUse(), 8);
    ASSERT_EQ (rythm.getStagesInUse(), 8);
    for (int s = 0; s < 8; ++s)
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ ((*lead.getTubes().stages[s])[1].getNumberedParameter (i), (*rythm.getTubes().stages[s])[1].getNumberedParameter (i)) << s << ", " << i;
    EXPECT_EQ (lead.getMaster(), rythm.getMaster());
    EXPECT_EQ (lead.getDrive(), rythm.getDrive());
    EXPECT_EQ (lead.getLevelBoost(), rythm.getLevelBoost());

    // The counterpart of the equalities above: the two channels must still carry different data,
    // otherwise the comparison would only show one set of data matching itself.
    EXPECT_NE (lead.getData().inputGain, rythm.getData().inputGain);
    EXPECT_NE (lead.getData().outputGain, rythm.getData().outputGain);
    EXPECT_NE (lead.getData().table, rythm.getData().table);
}
