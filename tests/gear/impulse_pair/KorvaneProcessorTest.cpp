/*
 * Tests the unit that hosts an amp or pedal model, from its creation by name to its teardown. The
 * unit looks its name up in a roster, lets the row's creator build the model, and from then on
 * hands knob changes to it at the start of the next block, or passes the audio untouched when
 * power is off or there is no model. Tests about which calls arrive use a small roster whose model
 * records them; the others use the built-in roster. A unit must be prepared and run a block before
 * changes made through the rig can be seen in the model.
 */
#include "gear/GearCatalogue.h"
#include "gear/impulse_pair/KorvaneModel.h"
#include "gear/impulse_pair/KorvaneProcessor.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vandrel::test::GearUnitRig;

namespace
{
// A model that records every parameter call; its constructor ends with the middles, as a model's does.
struct SpyModel : ModellingDSP::AmpChannelGenericProcessor
{
    // The calls resolve to this class's own override, and the list they fill is already
    // constructed because members are initialised before the constructor's body runs. These six
    // calls are the first of the eleven that the start-up test counts.
    SpyModel()
    {
        for (const char* id : { "gain", "bass", "mid", "treble", "presence", "master" })
            parameterChanged (juce::String (id), 5.0f);
    }

    // Halving makes a processed block differ from an untouched one wherever a sample is not zero.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override { context.getOutputBlock().multiplyBy (0.5f); }
    void parameterChanged (const juce::String& id, float value) override { calls.push_back ({ id.toStdString(), value }); }
    void prepare (double, int) override {}
    void setIntMode (int) override {}

    int count (const std::string& id) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.first == id ? 1 : 0;
        return n;
    }

    // The value of the latest call for an id, or -1.
    float last (const std::string& id) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->first == id)
                return it->second;
        // No parameter ranges below 0, so -1 cannot be mistaken for a delivered value.
        return -1.0f;
    }

    // In order of arrival and never cleared, so counts include the start-up calls.
    std::vector<std::pair<std::string, float>> calls;
};

// Big Amp has a blank in its name for the state type test, the two kinds separate the gain floor
// from its absence, and Gap stands for a listed name without a creator.
constexpr Korvane::RosterRow spyRoster[] = {
    { "Big Amp", Korvane::Kind::amp, &Korvane::makeModel<SpyModel> },
    { "Fuzz Pedal", Korvane::Kind::pedal, &Korvane::makeModel<SpyModel> },
    { "Gap", Korvane::Kind::amp, nullptr },
};

// Needs a unit that has a model, so use it only with Big Amp and Fuzz Pedal. A model of another
// type makes the cast throw, which fails the test.
SpyModel& spyOf (KorvaneProcessor& unit)
{
    return dynamic_cast<SpyModel&> (*unit.getModel());
}

// The first buffer sets the extent, so the second must be at least as large. Samples are compared
// by value: 0 and -0 count as equal, and a NaN never matches.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

struct KorvaneProcessorTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_F (KorvaneProcessorTest, FactoryBuildsTheUnitOnlyForExactDisplayNames)
{
    const auto& factory = RadeRedavuvo2::builtInGearFactory();
    for (const char* name : { "Skanfen", "Flokgan", "Kranzor", "Norlex", "Slesla" })
    {
        auto made = factory.create (name);
        auto* unit = dynamic_cast<KorvaneProcessor*> (made.get());
        // An ASSERT, since the lines after it dereference the unit.
        ASSERT_NE (unit, nullptr) << name;
        EXPECT_EQ (unit->getName(), name);
        ASSERT_NE (unit->getModel(), nullptr) << name;
        EXPECT_EQ (unit->getModel()->getName(), name);
        EXPECT_EQ (unit->getDirtManager()->parameterState.state.getType().toString(), name);
        EXPECT_FALSE (unit->isPedal());
    }

    // Case and trailing blanks count. An unknown name yields a placeholder unit called "None"
    // rather than null, which is why its name can be read at once.
    for (const char* name : { "skanfen", "SKANFEN", "Skanfen ", "Korvane" })
    {
        auto made = factory.create (name);
        EXPECT_EQ (dynamic_cast<KorvaneProcessor*> (made.get()), nullptr) << name;
        EXPECT_EQ (made->getName(), "None") << name;
    }

    // Listed names whose model data have not landed yet still give the hosting unit.
    auto pedal = factory.create ("Gusvo");
    auto* unit = dynamic_cast<KorvaneProcessor*> (pedal.get());
    ASSERT_NE (unit, nullptr);
    EXPECT_TRUE (unit->isPedal());
    EXPECT_EQ (unit->getName(), "Gusvo");
}

TEST_F (KorvaneProcessorTest, StateTypeWritesBlanksAsUnderscores)
{
    KorvaneProcessor unit ("Big Amp", spyRoster);
    EXPECT_EQ (unit.getName(), "Big Amp");
    // The state type becomes a tag name when the tree is written as XML, and a tag name cannot
    // hold a blank. The unit's own name keeps it.
    EXPECT_EQ (unit.getDirtManager()->parameterState.state.getType().toString(), "Big_Amp");
    EXPECT_NE (unit.getModel(), nullptr);
}

TEST_F (KorvaneProcessorTest, NineParametersThenTheManagersTwentyAlikeForAmpsAndPedals)
{
    KorvaneProcessor amp ("Skanfen"), pedal ("Gusvo");
    EXPECT_EQ (amp.getParameterXml(), pedal.getParameterXml());

    for (auto* unit : { &amp, &pedal })
    {
        auto& manager = *unit->getDirtManager();
        // Stops the test on a wrong count before the ids are picked by index: 9 + 20 = 29 makes 28
        // the last one, "aux2".
        ASSERT_EQ (manager.parameterIds.size(), 9 + 20);
        const juce::StringArray listed (manager.parameterIds.begin(), 9);
        EXPECT_EQ (listed.joinIntoString (","), "power,gain,presence,depth,master,bass,mid,treble,tone");
        EXPECT_EQ (manager.parameterIds[9], "Automation1");
        EXPECT_EQ (manager.parameterIds[28], "aux2");

        for (const auto& id : listed)
        {
            auto* parameter = manager.parameterState.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            const bool isPower = id == "power";
            // Power is the one integer parameter, a switch from 0 to 1; the other eight run from 0
            // to 10.
            EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr, isPower) << id;
            EXPECT_EQ (parameter->getName (100), "Pawerewrameter 2") << id;
            const auto& range = parameter->getNormalisableRange();
            EXPECT_EQ (range.start, 0.0f) << id;
            EXPECT_EQ (range.end, isPower ? 1.0f : 10.0f) << id;
            // The default is stored as a proportion, so it goes through the range first: 0.5 of 0
            // to 10 is 5, and power's 1 stays 1.
            EXPECT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), isPower ? 1.0f : 5.0f) << id;
            if (! isPower)
            {
                EXPECT_FLOAT_EQ (range.interval, 0.01f) << id;
                EXPECT_EQ (range.skew, 1.0f) << id;
            }
        }
    }
}

// The model's own pass and the unit's: "gain", "bass", "mid", "treble" and "presence" twice, "master" once,
// nothing else. Later changes, "tone" and "power" included, reach the model at the start of the next block.
TEST_F (KorvaneProcessorTest, ModelSeesTheStartUpPassesThenEveryChangeAtTheNextBlock)
{
    KorvaneProcessor unit ("Big Amp", spyRoster);
    auto& spy = spyOf (unit);
    for (const char* id : { "gain", "bass", "mid", "treble", "presence" })
        EXPECT_EQ (spy.count (id), 2) << id;
    EXPECT_EQ (spy.count ("master"), 1);
    // Six calls from the model's constructor plus five from the unit, which leaves out "master".
    EXPECT_EQ (spy.calls.size(), 11u);
    for (const auto& call : spy.calls)
        EXPECT_EQ (call.second, 5.0f) << call.first;

    GearUnitRig rig (unit);
    rig.prepare (48000.0, 64);
    rig.set ("tone", 3.0f);
    rig.set ("power", 0.0f);
    rig.set ("depth", 7.0f);
    // Still eleven, so neither preparing nor setting a knob calls the model.
    EXPECT_EQ (spy.calls.size(), 11u); // recorded, not yet delivered

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    // A silent block is enough, since only the delivery matters. The other changes arrive even
    // though power goes off in the same block.
    rig.run (block);
    EXPECT_EQ (spy.last ("tone"), 3.0f);
    EXPECT_EQ (spy.last ("power"), 0.0f);
    EXPECT_EQ (spy.last ("depth"), 7.0f);
    EXPECT_FALSE (unit.isPowered());
}

TEST_F (KorvaneProcessorTest, PedalGainNeverReachesTheModelBelowPointEight)
{
    struct Case
    {
        const char* unit;
        const char* id;
        float set, received;
    };
    // The floor needs both a pedal and the id "gain". A pedal's 0.5 becomes 0.8, while 0.8 and 3
    // pass unchanged, and so do a pedal's other knobs and an amp's gain. No expected value is 5,
    // the start-up value, so a change that got lost would fail.
    const Case cases[] = {
        { "Fuzz Pedal", "gain", 0.0f, 0.8f },   { "Fuzz Pedal", "gain", 0.5f, 0.8f },
        { "Fuzz Pedal", "gain", 0.8f, 0.8f },   { "Fuzz Pedal", "gain", 3.0f, 3.0f },
        { "Fuzz Pedal", "master", 0.0f, 0.0f }, { "Fuzz Pedal", "treble", 0.0f, 0.0f },
        { "Big Amp", "gain", 0.0f, 0.0f },      { "Big Amp", "gain", 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        KorvaneProcessor unit (c.unit, spyRoster);
        GearUnitRig rig (unit);
        rig.prepare (48000.0, 32);
        rig.set (c.id, c.set);
        juce::AudioBuffer<float> block (2, 32);
        block.clear();
        rig.run (block);
        EXPECT_FLOAT_EQ (spyOf (unit).last (c.id), c.received) << c.unit << " " << c.id << " " << c.set;
    }
}

// "power" is on only at exactly 1: off, every block passes untouched; on again, the model runs from the
// next block.
TEST_F (KorvaneProcessorTest, PowerOffPassesTheBlockBitIdentical)
{
    KorvaneProcessor unit ("Skanfen");
    GearUnitRig rig (unit);
    rig.prepare (48000.0, 256);
    rig.playNoise (4, 256);

    const auto input = vandrel::test::noiseBuffer (2, 256, 0.3f, 9);
    // The rig works in place, so each step starts again from a fresh copy of the input.
    auto out = input;
    rig.run (out);
    EXPECT_FALSE (identical (out, input));

    rig.set ("power", 0.0f);
    out = input;
    rig.run (out);
    EXPECT_TRUE (identical (out, input));
    EXPECT_FALSE (unit.isPowered());

    unit.parameterChanged ("power", 1.0f);
    // Follows a 1 so that 0.999 has to switch the unit off again; sent to a unit already off, it
    // would prove nothing.
    unit.parameterChanged ("power", 0.999f); // only exactly 1 is on
    out = input;
    rig.run (out);
    EXPECT_TRUE (identical (out, input));

    rig.set ("power", 1.0f);
    out = input;
    rig.run (out);
    EXPECT_TRUE (unit.isPowered());
    EXPECT_FALSE (identical (out, input));
}

// A name the roster lists without a creator yet, or no roster name at all: no model, audio passes
// through, every operation answers, teardown is clean.
TEST_F (KorvaneProcessorTest, UnitWithoutAModelPassesAudioThrough)
{
    struct Case
    {
        std::unique_ptr<GearProcessor> unit;
        bool hasPanel;
    };
    // A panel is found by the unit's name and does not depend on the roster passed in, so the
    // first two have one without having a model. The array is not const because the loop destroys
    // each unit.
    Case cases[] = {
        { std::make_unique<KorvaneProcessor> ("Flalsor", spyRoster), true }, // a panel, but no row here
        { std::make_unique<KorvaneProcessor> ("Domtash", spyRoster), true }, // a pedal's panel, no row here
        { std::make_unique<KorvaneProcessor> ("Gap", spyRoster), false },
        { std::make_unique<KorvaneProcessor> ("TulvoProcessor"), false }, // has a layout, but is no hosted model
    };
    for (auto& c : cases)
    {
        auto* unit = dynamic_cast<KorvaneProcessor*> (c.unit.get());
        ASSERT_NE (unit, nullptr);
        const auto name = unit->getName();
        EXPECT_EQ (unit->getModel(), nullptr) << name;
        EXPECT_EQ (unit->getGuiXml().isNotEmpty(), c.hasPanel) << name;

        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 128);
        for (auto& id : unit->getDirtManager()->parameterIds)
            if (id != "power")
                rig.set (id, 0.0f);
        rig.oversamplingChoice = 3;
        const auto input = vandrel::test::noiseBuffer (2, 300, 0.3f, 4);
        auto out = input;
        // Blocks of 128 and 17 samples cover both the prepared maximum and an odd, shorter length.
        rig.runInBlocks (out, { 128, 17 });
        EXPECT_TRUE (identical (out, input)) << name;
        c.unit.reset();
    }
}

// The roster follows the model list row for row; every creator builds its own model in the listed shape.
TEST (KorvaneRoster, FollowsTheModelListAndEachCreatorBuildsItsModel)
{
    using namespace Korvane;
    const auto rows = roster();
    // Both lists are indexed together below, so unequal lengths must end the test here.
    ASSERT_EQ (rows.size(), modelList.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& listed = modelList[i];
        EXPECT_STREQ (rows[i].displayName, listed.name);
        EXPECT_EQ (rows[i].kind, listed.kind) << listed.name;
        // A listed model may lack a creator; its name and kind are still checked above.
        if (rows[i].create == nullptr)
            continue;

        auto model = rows[i].create();
        ASSERT_NE (model, nullptr) << listed.name;
        EXPECT_EQ (model->getName(), listed.name);
        // Each clause pairs the listed shape with its runtime type, so a model built in any other
        // shape matches none of them.
        const bool shapeMatches = (listed.shape == Shape::full && dynamic_cast<ModelRuntime<Shape::full>*> (model.get()))
                               || (listed.shape == Shape::pairOnly && dynamic_cast<ModelRuntime<Shape::pairOnly>*> (model.get()))
                               || (listed.shape == Shape::cascadeOnly && dynamic_cast<ModelRuntime<Shape::cascadeOnly>*> (model.get()))
                               || (listed.shape == Shape::bare && dynamic_cast<ModelRuntime<Shape::bare>*> (model.get()));
        EXPECT_TRUE (shapeMatches) << listed.name;
    }
    // Compares addresses, so the lookup has to return the roster's own row and not a copy. The
    // index is fixed: a row added or removed ahead of Gusvo means changing 51.
    EXPECT_EQ (findRosterRow (rows, "Gusvo"), &rows[51]);
    EXPECT_EQ (findRosterRow (rows, "gusvo"), nullptr);
}
