// Catalogue name -> display name, pack name and manager state type of the core-based units.

#include "tests/gear/core_based/CoreBasedRig.h"

#include <gtest/gtest.h>

using namespace vandrel::test::core_based;

// Makes each listed unit by its catalogue name and compares display name, pack name and flag with
// the row. The manager's state type must equal the catalogue name even where the display name
// differs: StimlexHeavy shows as Stimlex Permun but keeps its state under StimlexHeavy. Every unit
// must also be an amp or a drive pedal.
TEST (CoreBasedIdentity, FactoryNamesGiveTheirUnitsNames)
{
    struct Case
    {
        const char* factoryName;
        const char* name;
        const char* pack;
        // Rows that leave this out get true; the four units that expect false spell it out.
        bool stateFlag = true;
    };
    const Case cases[] = {
        { "Brovel", "Brovel", "Brovel" },
        { "HETLUND", "HETLUND", "HETLUND" },
        { "NisrelMetal", "Nisrel Metal", "NISREL METAL" },
        { "NisrelFunk", "Nisrel Funk", "NISREL FUNK" },
        { "Vildar", "Vildar", "VILDAR" },
        { "Prarsor", "Prarsor", "PRARSOR" },
        { "StimlexHeavy", "Stimlex Permun", "STIMLEX" },
        { "Skumnis", "Skumnis", "SKUMNIS", false },
        { "Sitli", "Sitli", "SITLI", false },
        { "Bumfen", "Bumfen", "BUMFEN" },
        { "Spatla", "Spatla", "SPATLA", false },
        { "Tultis", "Tultis", "TULTIS", false },
        { "REMNEL", "REMNEL", "" },
        { "SLEKUS", "Slekus", "SLEKUS" },
        { "StimlexClean", "Stimlex Velvor", "STIMLEX" },
        { "StimlexCrunch", "Stimlex Klomban", "STIMLEX" },
    };

    juce::ScopedJuceInitialiser_GUI juce;
    for (const auto& c : cases)
    {
        auto unit = make (c.factoryName);
        EXPECT_EQ (unit->getName(), c.name) << c.factoryName;
        EXPECT_EQ (unit->getPackName(), c.pack) << c.factoryName;
        EXPECT_EQ (unit->getDirtManager()->parameterState.state.getType().toString(), c.factoryName);
        EXPECT_EQ (unit->getStateFlag(), c.stateFlag) << c.factoryName;
        // The pointer casts give null on a mismatch instead of throwing, so both base classes can
        // be tried.
        EXPECT_TRUE (dynamic_cast<Amps::AmpUnit*> (unit.get()) != nullptr || dynamic_cast<Effects::DrivePedal*> (unit.get()) != nullptr)
            << c.factoryName;
    }
}
