// Every second-generation model of the roster as a slot gets it from the gear factory: built with its model,
// playing noise at 48 kHz at two oversampling choices (also with master and presence fully up), and never
// allocating on the audio thread. One instance per model, so the models run side by side.

#include "gear/impulse_pair/KorvaneRoster.h"
#include "tests/gear/impulse_pair/KorvaneModelChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vandrel::test::GearUnitRig;

namespace
{
std::vector<std::string> modelNames()
{
    std::vector<std::string> names;
    for (const auto& row : Korvane::roster())
        if (row.create != nullptr)
            names.emplace_back (row.displayName);
    return names;
}

struct KorvaneCatalogue : ::testing::TestWithParam<std::string>
{
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_P (KorvaneCatalogue, BuildsThroughTheFactoryAndPlaysNoise)
{
    const juce::String name (GetParam());
    for (int choice : { 0, 2 })
    {
        SCOPED_TRACE (::testing::Message() << "choice " << choice);
        auto unit = vandrel::test::makeKorvaneUnit (GetParam().c_str());
        ASSERT_NE (unit->getModel(), nullptr);
        EXPECT_EQ (unit->getName(), name);
        EXPECT_EQ (unit->getModel()->getName(), name);

        GearUnitRig rig (*unit);
        rig.oversamplingChoice = choice;
        rig.prepare (48000.0, 256);
        vandrel::test::settleKorvaneUnit (rig, *unit, 256);
        EXPECT_GT (vandrel::test::noiseLevel (rig, 1.0, 256), 1e-3f);

        rig.set ("master", 10.0f);
        rig.set ("presence", 10.0f);
        EXPECT_GT (vandrel::test::noiseLevel (rig, 1.0, 256), 1e-3f);
    }
}

TEST_P (KorvaneCatalogue, NoAllocationInProcessDeliveryAndChoiceChanges)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    auto unit = vandrel::test::makeKorvaneUnit (GetParam().c_str());
    vandrel::test::expectNoAllocationWhilePlaying (*unit);
}

INSTANTIATE_TEST_SUITE_P (Roster, KorvaneCatalogue, ::testing::ValuesIn (modelNames()),
                          [] (const ::testing::TestParamInfo<std::string>& info) { return info.param; });
