/*
 * Checks the shared built-in gear factory: which keys it holds and how names resolve to them, the
 * data of the snapshot units, and the parameter names of the units it builds. The first two tests
 * stay with keys and resolved requests, while the last one creates real units and reads their
 * parameters. They share the one factory object and change nothing in it, so their order does not
 * matter.
 */
#include "core/GearNames.h"
#include "gear/GearCatalogue.h"

#include <gtest/gtest.h>

using namespace RadeRedavuvo2;

TEST (GearCatalogueTest, BuiltInTableHoldsEveryCatalogueName)
{
    const auto& factory = builtInGearFactory();
    EXPECT_TRUE (factory.refusedKeys().isEmpty());
    // 5 exact and player names + the second-generation key + 14 + 19 + 3 + 38 + 11 + 18 + 5 snapshot units.
    EXPECT_EQ (factory.keys().size(), 6 + 14 + 19 + 3 + 38 + 11 + 18 + 5);
    // The sum above is 114, so adding or dropping a unit means changing its group's term as well.
    for (const auto& key : factory.keys())
        EXPECT_NE (factory.creatorFor (key), nullptr) << key << " builds the empty unit";
    for (auto* key : { "Kosdor1959", "_Brenvi", "HETLUND", "SPELZORBoost", "ChannelLivrix", "Gate", "SnapshotPlayer",
                       "Razel", "TremoloSpemvak", "Deessor", "CompressorRed" })
        EXPECT_TRUE (factory.hasKey (key)) << key;

    // A name with spaces is not simply stripped: "Kosdor 1959" finds its key, while "Cab Loader"
    // gives an empty key although "CabLoader" is one.
    EXPECT_EQ (factory.resolve ("Kosdor 1959").key, "Kosdor1959");
    // An amp and a pedal share this key, so the display name in the request has to carry which
    // model is meant.
    EXPECT_EQ (factory.resolve ("Dreslen").key, korvaneKey);
    EXPECT_EQ (factory.resolve ("Dreslen").displayName, "Dreslen");
    EXPECT_EQ (factory.resolve ("Domtash").key, korvaneKey);
    EXPECT_EQ (factory.resolve ("Cab Loader").key, "");
    EXPECT_EQ (factory.resolve ("CabLoader").key, "CabLoader");
}

TEST (GearCatalogueTest, SnapshotUnits)
{
    struct Case { const char* name; float trim; int bytes; float type, frequency, q, gain, enabled; };
    const Case cases[] = {
        { "Benmel", -2.0f, 10048, 6, 600.0f, 0.7f, 0.0f, 0 },
        { "Gelex", -5.0f, 10048, 6, 97.896f, 0.418731242f, -9.164f, 1 },
        { "Kunsor", -7.0f, 10048, 6, 100.464f, 0.446040154f, -7.0777035f, 1 },
        { "Letmek", -10.0f, 10304, 6, 52.06f, 0.42f, -9.2f, 1 },
        { "Razel", -12.0f, 10048, 1, 110.163f, 0.446040154f, -7.0473032f, 1 },
    };
    const auto& factory = builtInGearFactory();
    for (const auto& c : cases)
    {
        const auto request = factory.resolve (c.name);
        // Ends the test on a missing snapshot, because the pointer is dereferenced below.
        ASSERT_NE (request.snapshot, nullptr) << c.name;
        EXPECT_EQ (request.key, c.name);
        const auto& s = *request.snapshot;
        // Exact float comparison works here because these are stored numbers, not computed ones.
        EXPECT_EQ (s.trimDb, c.trim) << c.name;
        EXPECT_EQ (s.snapshotBytes, c.bytes) << c.name;
        EXPECT_EQ (s.band.type, c.type) << c.name;
        EXPECT_EQ (s.band.frequency, c.frequency) << c.name;
        EXPECT_EQ (s.band.q, c.q) << c.name;
        EXPECT_EQ (s.band.gainDb, c.gain) << c.name;
        EXPECT_EQ (s.band.enabled, c.enabled) << c.name;
    }
}

// Hosts list a unit's parameters by name: a parameter without a label goes under its id, never blank.
TEST (GearCatalogueTest, EveryParameterOfEveryUnitHasAName)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& factory = builtInGearFactory();
    juce::StringArray names;
    // The shared key names no single model, so the amp and pedal names take its place in the list.
    for (const auto& key : factory.keys())
        if (key != korvaneKey)
            names.add (key);
    names.addArray (GearNames::korvaneAmpNames());
    names.addArray (GearNames::korvanePedalNames());

    for (const auto& name : names)
    {
        const auto unit = factory.create (name);
        ASSERT_NE (unit, nullptr) << name;
        auto* manager = unit->getDirtManager();
        for (auto* parameter : unit->getParameters())
        {
            // The cast gives null for a parameter that has no id, and the failure text then shows
            // "?".
            const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            EXPECT_TRUE (parameter->getName (100).isNotEmpty())
                << name << ": " << (withId != nullptr ? withId->getParameterID() : juce::String ("?"));
        }
        // The MIDI map lists the same names.
        if (manager != nullptr)
            for (int i = 0; i < manager->parameterLabels.size(); ++i)
                EXPECT_TRUE (manager->parameterLabels[i].isNotEmpty()) << name << ": " << manager->parameterIds[i];
    }
}
