/*
 * Checks how GearFactory turns a gear name into a processor, using small registration tables whose
 * creators return a NamedUnit. The name of that unit tells which creator ran and what its request
 * contained. Other tests pin the shipped name tables and the layout registry, where order and
 * uniqueness matter. The prefetch test covers work done on another thread, which reports back
 * through file-level variables and one atomic flag.
 */
#include "core/GearFactory.h"
#include "gear/GearLayoutTable.h"
#include "core/GearNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace RadeRedavuvo2;

namespace
{
class NamedUnit : public GearProcessor
{
public:
    explicit NamedUnit (juce::String n) : name (std::move (n)) {}
    const juce::String getName() const override { return name; }
    juce::String name;
};

std::unique_ptr<GearProcessor> makeKosdor (const GearRequest&) { return std::make_unique<NamedUnit> ("Kosdor"); }
std::unique_ptr<GearProcessor> makeCabLoader (const GearRequest&) { return std::make_unique<NamedUnit> ("Cab"); }
// Echoes the key, because two rows share this creator and the test must tell them apart.
std::unique_ptr<GearProcessor> makePlayer (const GearRequest& r) { return std::make_unique<NamedUnit> ("Player:" + r.key); }
std::unique_ptr<GearProcessor> makeKorvane (const GearRequest& r) { return std::make_unique<NamedUnit> ("Korvane:" + r.displayName); }
std::unique_ptr<GearProcessor> makeSnapshot (const GearRequest& r)
{
    // 99 would show up in the unit's name if the request came without a snapshot.
    return std::make_unique<NamedUnit> ("Snapshot:" + juce::String (r.snapshot != nullptr ? r.snapshot->trimDb : 99.0f));
}

// Mixes rows without a creator, two rows that share one, and a repeated key. The first row of a
// repeated key wins: Kosdor1959 builds Kosdor below, not Cab, and the key is listed by
// refusedKeys.
const GearRegistration testTable[] = {
    { "IRLoader", nullptr },          { "CabLoader", &makeCabLoader }, { "NAMPlayer", &makePlayer },
    { "NAMPlayerPedal", &makePlayer }, { korvaneKey, &makeKorvane },   { "Kosdor1959", &makeKosdor },
    { "Klukra", nullptr },            { "Gelex", &makeSnapshot },      { "Kosdor1959", &makeCabLoader },  // duplicate
};

struct GearFactoryTest : ::testing::Test
{
    // Declared first, so JUCE is up before the other members are built and is shut down after they
    // are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray amps { "Skanfen", "Red Box", "Big Blue Amp" };
    juce::StringArray pedals { "Fuzz Face Two", "Gusvo" };
};
} // namespace

TEST_F (GearFactoryTest, NamesResolveToCreatorsOrTheEmptyUnit)
{
    GearFactory factory (testTable, amps, pedals);
    EXPECT_EQ (factory.refusedKeys(), juce::StringArray ("Kosdor1959"));

    struct Case { const char* name; const char* unitName; };
    // Spaces are ignored when matching Kosdor1959 or Gelex, yet Cab Loader and NAMPlayer Pedal
    // match nothing. Catalogue names accept an underscore for each space and reach the creator in
    // their spaced form: Red_Box arrives as Red Box, while RedBox finds nothing. Names that match
    // no row or whose row has no creator give the empty unit.
    const Case cases[] = {
        { "none", "None" }, { "None", "None" }, { "blank", "None" }, { "", "None" }, { "   ", "None" },
        { "NONE", "None" }, { "klukra", "None" }, { "Klukra", "None" },  // registered, no creator yet
        { "Cab Loader", "None" }, { "NAMPlayer Pedal", "None" }, { "IRLoader", "None" },
        { "Kosdor1959", "Kosdor" }, { "Kosdor 1959", "Kosdor" }, { " Kos dor19 59 ", "Kosdor" },
        { "CabLoader", "Cab" }, { "NAMPlayer", "Player:NAMPlayer" }, { "NAMPlayerPedal", "Player:NAMPlayerPedal" },
        { "Red_Box", "Korvane:Red Box" }, { "Red Box", "Korvane:Red Box" }, { "RedBox", "None" },
        { "Big_Blue_Amp", "Korvane:Big Blue Amp" }, { "Fuzz_Face_Two", "Korvane:Fuzz Face Two" },
        { "Skanfen", "Korvane:Skanfen" }, { "Korvane", "None" },
        { "Gelex", "Snapshot:-5" }, { "Ge lex", "Snapshot:-5" }, { "Unknown Pedal", "None" },
    };
    for (const auto& c : cases)
    {
        auto unit = factory.create (c.name);
        // An unknown name must yield the empty unit, never null; the ASSERT also stops before the
        // pointer is used.
        ASSERT_NE (unit, nullptr) << c.name;
        EXPECT_EQ (unit->getName(), c.unitName) << "'" << c.name << "'";
    }
    // The name None alone would not prove the type, so the class is checked too. The temporary
    // unit lives until the whole comparison is done.
    EXPECT_NE (dynamic_cast<BlankFXProcessor*> (factory.create ("none").get()), nullptr);

    // A slot without a catalogue builds the empty unit for every name.
    EXPECT_EQ (GearFactory::emptyOnly().create ("Kosdor 1959")->getName(), "None");
    // Resolving is separate from building: the name is still recognised as a catalogue amp
    // although this factory creates nothing for it.
    EXPECT_EQ (GearFactory::emptyOnly().resolve ("Dreslen").key, korvaneKey);
}

TEST (GearNamesTest, Tables)
{
    const auto& amps = GearNames::korvaneAmpNames();
    const auto& pedals = GearNames::korvanePedalNames();
    // Sizes come first because the checks below index into the tables. Positions are pinned as
    // well as names, so inserting an entry in the middle fails here.
    ASSERT_EQ (amps.size(), 51);
    ASSERT_EQ (pedals.size(), 10);
    EXPECT_EQ (amps[0], "Skanfen");
    EXPECT_EQ (amps[4], "Slesla");
    EXPECT_EQ (amps[6], "Vrosno");
    EXPECT_EQ (amps[9], "Krolmar");
    EXPECT_EQ (amps[50], "Dreslen");
    EXPECT_EQ (pedals[0], "Gusvo");
    EXPECT_EQ (pedals[9], "Domtash");

    juce::StringArray all (amps);
    all.addArray (pedals);
    // The argument false keeps the comparison case-sensitive, so names differing only in case
    // would count as two.
    all.removeDuplicates (false);
    EXPECT_EQ (all.size(), 61);  // no name twice, within or across the tables

    const auto& cab = GearNames::cabMicNames();
    const auto& sibling = GearNames::tessmarkMicNames();
    ASSERT_EQ (cab.size(), 11);
    ASSERT_EQ (sibling.size(), 11);
    for (int i = 0; i < 11; ++i)
    {
        // The two microphone tables agree at 0 and at 2 to 5, and differ at 1 and at 6 to 10. An
        // index therefore does not mean the same microphone in both.
        const bool same = i == 0 || (i >= 2 && i <= 5);
        EXPECT_EQ (cab[i] == sibling[i], same) << i;
    }
    EXPECT_EQ (cab[1], "Dynamic 57M");
    EXPECT_EQ (sibling[10], "SC-121");
}

TEST (GearLayoutsTest, RegistryHasOneTextPerGear)
{
    juce::StringArray gears;
    for (const auto& row : GearLayouts::registry())
    {
        EXPECT_FALSE (gears.contains (row.gear)) << row.gear;
        gears.add (row.gear);
        // parseXML gives null for empty as well as malformed text, so this catches a row without a
        // layout and a broken one alike.
        EXPECT_NE (juce::parseXML (GearLayouts::find (row.gear)), nullptr) << row.gear;
    }
    EXPECT_TRUE (GearLayouts::find ("NoSuchGear").isEmpty());

    auto blank = juce::parseXML (GearLayouts::blankFX());
    ASSERT_NE (blank, nullptr);
    EXPECT_EQ (blank->getTagName(), "Components");
    auto* background = blank->getChildByName ("background");
    ASSERT_NE (background, nullptr);
    EXPECT_EQ (background->getStringAttribute ("id"), "FXPanel");
    EXPECT_EQ (background->getDoubleAttribute ("w"), 248.5);
    EXPECT_EQ (background->getDoubleAttribute ("h"), 649.0);
    auto* knob = blank->getChildByName ("knob");
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getStringAttribute ("id"), "depth");
    // x + w is the knob's right edge; below zero, the whole knob lies to the left of the panel.
    EXPECT_LT (knob->getDoubleAttribute ("x") + knob->getDoubleAttribute ("w"), 0.0);  // outside the panel
}

namespace
{
// What the prefetch of the test row saw, published by the worker once it ran.
std::atomic<bool> prefetchRan { false };
std::atomic<double> prefetchRate { 0.0 };
// This and the string below are not atomic. The test may read them only after it has seen
// prefetchRan become true.
std::thread::id prefetchThread;
juce::String prefetchSetting;

void prefetchForTest (const juce::ValueTree& settings, double sampleRate)
{
    prefetchThread = std::this_thread::get_id();
    prefetchSetting = settings.getProperty ("data").toString();
    prefetchRate = sampleRate;
    // Has to stay last: storing the flag publishes the plain writes above to the thread that loads
    // it. Set earlier, it would let the test read them while they are being written.
    prefetchRan = true;
}

const GearRegistration prefetchTable[] = { { "CabLoader", &makeCabLoader, &prefetchForTest }, { "Kosdor1959", &makeKosdor } };
} // namespace

// A name whose row has a prefetch runs it on a worker with a copy of the settings and the rate; a row
// without one, or an unknown rate, runs nothing.
TEST_F (GearFactoryTest, APrefetchRunsOnAWorkerWithACopyOfTheSettings)
{
    GearFactory factory (prefetchTable, amps, pedals);
    // Polls for at least 5 seconds (1000 waits of 5 ms) before giving up, so a prefetch that never
    // runs fails the test instead of hanging it.
    const auto waitForPrefetch = [] {
        for (int i = 0; i < 1000 && ! prefetchRan.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return prefetchRan.load();
    };

    juce::ValueTree settings ("CabLoader");
    settings.setProperty ("data", "first", nullptr);
    factory.prefetch ("CabLoader", &settings, 48000.0);
    // Copies of a ValueTree share their data, so the factory needs a deep copy made before
    // prefetch returns. Otherwise the worker could read this later value.
    settings.setProperty ("data", "changed at once", nullptr);
    ASSERT_TRUE (waitForPrefetch());
    EXPECT_EQ (prefetchRate.load(), 48000.0);
    EXPECT_EQ (prefetchSetting, "first");
    EXPECT_NE (prefetchThread, std::this_thread::get_id());

    // Cleared so that the wait below cannot be satisfied by the first run.
    prefetchRan = false;
    factory.prefetch ("Kosdor1959", &settings, 48000.0);
    factory.prefetch ("CabLoader", nullptr, 0.0);
    // Acts as a marker: had either call above run the prefetch, the wait could end early with a
    // rate of 48000 or 0 instead of 44100.
    factory.prefetch ("CabLoader", nullptr, 44100.0);  // queued behind the two that run nothing
    ASSERT_TRUE (waitForPrefetch());
    EXPECT_EQ (prefetchRate.load(), 44100.0);
    EXPECT_EQ (prefetchSetting, "");
}
