// Behaviour every fixed-chain amp unit shares, run on each model of the family.

#include "gear/GearCatalogue.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <filesystem>

using vandrel::test::GearUnitRig;

namespace
{
// The family by catalogue name, with the names each unit answers.
struct Model
{
    const char* catalogueName;
    const char* name;
    const char* packName;
};

const Model family[] = {
    { "Hovdar", "Hovdar", "HOVDAR" },    { "Tutkel", "Tutkel", "TUTKEL" },     { "Narlo", "Narlo", "NARLO" },
    { "Klukra", "Klukra", "KLUKRA" },    { "Kosdor1959", "Kosdor 1959", "" },  { "Tovnis", "Tovnis", "TOVNIS" },
    { "Skokzor", "Skokzor", "Skokzor" }, { "Zevros", "Zevros", "ZEVROS" },     { "Ditnel", "Ditnel", "Ditnel" },
    { "Drokzel", "Drokzel", "DROKZEL" }, { "Flotrel", "Flotrel", "FLOTREL" },  { "Klakni", "Klakni", "KLAKNI" },
    { "Statvak", "Statvak", "STATVAK" }, { "Klanma", "Klanma", "KLANMA" },
};

const std::vector<const char*> models = []
{
    std::vector<const char*> names;
    for (const auto& m : family)
        names.push_back (m.catalogueName);
    return names;
}();

std::unique_ptr<GearProcessor> make (const char* name)
{
    auto unit = RadeRedavuvo2::builtInGearFactory().create (name);
    EXPECT_NE (unit->getDirtManager(), nullptr) << name;
    return unit;
}

// The knob ids of a unit: every float parameter of its list (0..10).
juce::StringArray knobsOf (GearProcessor& unit)
{
    juce::StringArray knobs;
    auto& manager = *unit.getDirtManager();
    for (auto& id : manager.parameterIds)
        if (auto* p = manager.parameterState.getParameter (id); p != nullptr && p->getNormalisableRange().end == 10.0f)
            knobs.add (id);
    return knobs;
}

// The switch ids of a unit: every int parameter but "power" and "channel" (channel toggles, voicing switches).
juce::StringArray switchesOf (GearProcessor& unit)
{
    juce::StringArray switches;
    auto& manager = *unit.getDirtManager();
    for (auto& id : manager.parameterIds)
        if (id != "power" && id != "channel" && dynamic_cast<juce::AudioParameterInt*> (manager.parameterState.getParameter (id)) != nullptr)
            switches.add (id);
    return switches;
}

// Threads of this process (Linux).
int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        ++count;
    return count;
}
} // namespace

TEST (FixedChainUnits, FactoryBuildsEveryModelWithItsNames)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (const auto& m : family)
    {
        auto unit = RadeRedavuvo2::builtInGearFactory().create (m.catalogueName);
        EXPECT_EQ (unit->getName(), m.name) << m.catalogueName;
        EXPECT_EQ (unit->getPackName(), m.packName) << m.catalogueName;
        EXPECT_EQ (unit->getDirtManager()->parameterState.state.getType().toString(), m.catalogueName);
        EXPECT_EQ (unit->getStateFlag(), juce::String (m.catalogueName) == "Kosdor1959") << m.catalogueName;
    }
}

// Every convolver of the family loads through the one shared queue: building and preparing all the units
// starts no thread.
TEST (FixedChainUnits, BuildingAndPreparingStartsNoThread)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The first unit starts the shared queue's thread, if nothing else has; the queue lives while it does.
    auto first = make ("Hovdar");
    first->prepare ({ 44100.0, 256, 2 });
    const int before = threadCount();

    std::vector<std::unique_ptr<GearProcessor>> units;
    for (const char* name : models)
    {
        units.push_back (make (name));
        units.back()->prepare ({ 48000.0, 256, 2 });
    }
    EXPECT_EQ (threadCount(), before);
}

// Every knob position (0, 5, 10), rate and oversampling choice gives finite output past the choice's fade.
// One representative choice per rate, at the middle knobs, plays 2 s of loud noise; the other cases play
// 80 ms.
TEST (FixedChainUnits, EveryKnobPositionChoiceAndRateStaysFinite)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (const char* name : models)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int choice = 0; choice <= 4; ++choice)
                for (float knob : { 0.0f, 5.0f, 10.0f })
                {
                    const int representative = rate == 44100.0 ? 2 : (rate == 48000.0 ? 0 : 1);
                    const double seconds = knob == 5.0f && choice == representative ? 2.0 : 0.08;
                    auto unit = make (name);
                    GearUnitRig rig (*unit);
                    // Chosen before prepare: the factor is in use from the first block, faded in over 50 ms.
                    rig.oversamplingChoice = choice;
                    unit->setOversampling (choice);
                    rig.prepare (rate, 256);
                    for (auto& id : knobsOf (*unit))
                        rig.set (id, knob);

                    // Past the factor fade-in (50 ms), with a loud input.
                    for (int block = 0; block < (int) (seconds * rate / 256) + 2; ++block)
                    {
                        auto buffer = vandrel::test::noiseBuffer (2, 256, 1.0f, (unsigned) block + 1);
                        rig.run (buffer);
                        for (int ch = 0; ch < 2; ++ch)
                            for (int i = 0; i < 256; ++i)
                                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)))
                                    << name << " " << rate << " Hz, choice " << choice << ", knobs " << knob;
                    }
                }
}

// At rest the output does not depend on how the host cuts the blocks: blocks of the prepared maximum, single
// samples and an uneven split agree to within float rounding of the partitioned convolutions (1e-5 of full
// scale).
TEST (FixedChainUnits, BlockSplitDoesNotChangeTheOutput)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (const char* name : models)
        for (int choice : { 0, 2 })
            vandrel::test::expectSameOutputForEveryBlockSplit ([name] { return make (name); }, choice, {}, name);
}

// The slot repeats its choice every block; a choice already in use changes nothing, bit for bit.
TEST (FixedChainUnits, RepeatingTheCurrentChoiceIsBitIdentical)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (const char* name : models)
    {
        auto repeated = make (name), once = make (name);
        for (auto* unit : { repeated.get(), once.get() })
        {
            unit->setOversampling (2);
            unit->prepare ({ 44100.0, 256, 2 });
        }
        for (int block = 0; block < 30; ++block)
        {
            auto a = vandrel::test::noiseBuffer (2, 256, 0.3f, (unsigned) block + 1);
            auto b = a;
            repeated->setOversampling (2);
            juce::dsp::AudioBlock<float> blockA (a), blockB (b);
            repeated->process (juce::dsp::ProcessContextReplacing<float> (blockA));
            once->process (juce::dsp::ProcessContextReplacing<float> (blockB));
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (1, i), b.getSample (1, i)) << name << " block " << block << " sample " << i;
        }
    }
}

TEST (FixedChainUnits, NoAllocationInProcessDeliveryAndSwitches)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    juce::ScopedJuceInitialiser_GUI juce;
    for (const char* name : models)
    {
        auto unit = make (name);
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 512);
        auto buffer = vandrel::test::noiseBuffer (2, 512, 0.3f);
        rig.run (buffer);

        // Channel requests: the "channel" switch, Skokzor's buttons or Zevros's two switches.
        auto& manager = *unit->getDirtManager();
        const bool hasChannels = manager.hasParameter ("channel");
        const bool hasButtons = manager.hasParameter ("a");
        const bool hasChanAndBoost = manager.hasParameter ("chan") && manager.hasParameter ("boost");
        for (int step = 0; step < 40; ++step)
        {
            // Knobs, power, a channel request and a new oversampling choice, delivered and played.
            for (auto& id : knobsOf (*unit))
                rig.set (id, (float) ((step * 3) % 11));
            rig.set ("power", step % 9 == 4 ? 0.0f : 1.0f);
            if (hasChannels && step % 10 == 0)
                rig.set ("channel", (float) ((step / 10) % 2));
            if (hasButtons && step % 10 == 0)
            {
                rig.set ((step / 10) % 2 == 0 ? "a" : "b", 1.0f);
                rig.set ((step / 10) % 2 == 0 ? "b" : "a", 0.0f);
            }
            if (hasChanAndBoost && step % 5 == 0)
                rig.set (step % 10 == 0 ? "chan" : "boost", (float) ((step / 5) % 2));
            // Channel toggles and voicing switches, a few at a time.
            const auto switches = switchesOf (*unit);
            for (int i = 0; i < switches.size(); ++i)
                if ((i + step) % 4 == 0)
                    rig.set (switches[i], (float) ((step / 4 + i) % 3 == 0));
            rig.oversamplingChoice = (step / 8) % 5;

            EXPECT_NO_ALLOCATION (rig.run (buffer));
        }
    }
}
