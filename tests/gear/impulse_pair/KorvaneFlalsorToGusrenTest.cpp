// The amps Flalsor to Gusren: their data as the hosting unit builds them, their tables, and how they play.

#include "gear/impulse_pair/KorvaneAmpsFlalsorToGusren.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/impulse_pair/KorvaneDataTables.h"
#include "tests/gear/impulse_pair/KorvaneDescriptorCheck.h"

#include <gtest/gtest.h>

#include <functional>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace Korvane;
using namespace vandrel::test;

namespace
{
// Columns of the tables below, in this order.
constexpr std::array<const char*, 10> names { "Flalsor", "Vrosno", "Navdax", "Brelrest", "Krolmar",
                                              "Privran", "Gravlor", "Lensan", "Tritkor", "Gusren" };

const ModelDescriptor* descriptors[] = { &Data::flalsor, &Data::vrosno, &Data::navdax, &Data::brelrest, &Data::krolmar,
                                         &Data::privran, &Data::gravlor, &Data::lensan, &Data::tritkor, &Data::gusren };

struct KorvaneFlalsorToGusren : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST (KorvaneFlalsorToGusrenData, DescriptorsKeepTheRuntimesInvariants)
{
    for (const auto* d : descriptors)
        expectValidKorvaneDescriptor (*d);
}

TEST_F (KorvaneFlalsorToGusren, FlalsorRightAfterConstruction)
{
    Amps::Flalsor m;
    for (auto* block : m.getInputCap().processors)
        EXPECT_NEAR (block->getParameter (InputCapParam::gain), 6.0f, 1e-5f);
    EXPECT_NEAR (m.getMasterDrive(), 0.02f, 1e-6f);
    EXPECT_EQ (m.getMasterPosition(), 0.5f);
    expectPairHolds (m.getPowerAmp(), PowerAmpParam::master, 0.5f, "PowerAmp");
    EXPECT_EQ (m.getInputGain(), -7.0f);
    EXPECT_EQ (m.getOutputGain(), 0.023f);
    // "depth" has not come yet: the power amp's own value.
    expectPairHolds (m.getPowerAmp(), PowerAmpParam::depth, builtInValue (PowerAmpParam::depth), "PowerAmp");

    // The stored -7 scales the input by 7: the same output as +7, another than -1.
    auto positive = Data::flalsor, unity = Data::flalsor;
    positive.inputGain = 7.0f;
    unity.inputGain = -1.0f;
    const auto stored = bypassedOutput<Shape::full> (Data::flalsor, { { "master", 5.0f } });
    EXPECT_EQ (stored, bypassedOutput<Shape::full> (positive, { { "master", 5.0f } }));
    EXPECT_NE (stored, bypassedOutput<Shape::full> (unity, { { "master", 5.0f } }));
}

// The master's position, the power amp's master, the tone stack's direct share and the boost after the power
// amp (measured at the output against the same data without a boost).
TEST_F (KorvaneFlalsorToGusren, MasterBoostToneStackShareAndTaper)
{
    struct Case
    {
        const ModelDescriptor* data;
        float master, position, toneStackShare, boost;
    };
    const Case cases[] = {
        { &Data::flalsor, 10.0f, 1.0f, 0.05f, 5.0118723f },
        { &Data::flalsor, 7.5f, 0.75f, 0.025f, 2.2387211f },
        { &Data::flalsor, 5.0f, 0.5f, 0.0f, 1.0f },
        { &Data::flalsor, 2.0f, 0.2f, 0.0f, 1.0f },
        { &Data::gravlor, 10.0f, 0.65f, 0.165f, 1.7988708f }, // 10 plays as 6.5
        { &Data::gravlor, 5.0f, 0.5f, 0.0f, 1.0f },
        { &Data::gravlor, 3.0f, 0.3f, 0.0f, 1.0f },
        { &Data::navdax, 10.0f, 1.0f, 0.0f, 1.7782794f }, // no share: index 14 stays at its 0
        { &Data::gusren, 10.0f, 1.0f, 0.05f, 2.5118864f },
        { &Data::gusren, 6.0f, 0.6f, 0.0f, 1.0f }, // its threshold
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.data->name << ", master " << c.master);
        ModelRuntime<Shape::full> m (*c.data);
        m.parameterChanged ("master", c.master);
        EXPECT_FLOAT_EQ (m.getMasterPosition(), c.position);
        EXPECT_EQ (m.getMasterDrive(), m.getMasterRange().convertFrom0to1 (c.position));
        expectPairHolds (m.getPowerAmp(), PowerAmpParam::master, m.getMasterPosition(), "PowerAmp");
        for (auto* block : m.getToneStack().processors)
            EXPECT_NEAR (block->getParameter (ToneStackParam::directWeight), c.toneStackShare, 1e-6f);

        auto withoutBoost = *c.data;
        withoutBoost.masterBoostDb = 0.0f;
        expectOutputRatio (bypassedOutput<Shape::full> (*c.data, { { "master", c.master } }),
                           bypassedOutput<Shape::full> (withoutBoost, { { "master", c.master } }), c.boost);
    }

    ModelRuntime<Shape::full> gravlor (Data::gravlor);
    gravlor.parameterChanged ("master", 10.0f);
    EXPECT_NEAR (gravlor.getMasterDrive(), 0.04975f, 5e-5f);
}

// Every knob through its range, on the unit the roster builds: exact range data, the design's value at half
// travel, the start at 0 and the end at 10, the nearer end outside 0..10; Gravlor's master at 10 acts as 6.5
// and at 13 as 7.4, so its range's end is never reached.
TEST_F (KorvaneFlalsorToGusren, KnobsMapThroughTheirRanges)
{
    constexpr KnobRange depth { -11, 6, 1.5922776f, 0 }, unit { 0, 1, 1, 0.5f }, mid { 0.2f, 0.85f, 0.8964773f, 0.5f };
    constexpr KnobRange presence12 { -8, 12, 0.7564708f, 0 }, presence15 { -8, 15, 0.65635663f, 0 };
    const ModelKnobs knobs[names.size()] = {
        { { 0, 23, 0.5158363f, 6 }, { 0, 1, 0.17718382f, 0.02f }, presence12, depth, unit, mid, unit },
        { { 0, 73, 0.27740315f, 6 }, { 0, 0.105f, 0.41800475f, 0.02f }, presence15, depth, unit, mid, unit },
        { { 0, 73, 0.27740315f, 6 }, { 0, 0.135f, 0.3629912f, 0.02f }, { -8, 15, 0.9397345f, 3 }, depth, unit, mid, unit },
        { { 0, 73, 0.27740315f, 6 }, { 0, 0.105f, 0.41800475f, 0.02f }, presence15, depth, unit, mid, unit },
        { { 0, 153, 0.39109123f, 26 }, { 0, 0.3f, 0.20379505f, 0.01f }, presence15, depth, unit, mid, unit },
        { { 0, 23, 0.5158363f, 6 }, { 0, 0.3f, 0.20379505f, 0.01f }, presence15, depth, unit, mid, unit },
        { { 0, 23, 0.7387505f, 9 }, { 0, 1, 0.14355884f, 0.008f }, presence12, depth, unit,
          { 0.3f, 0.85f, 0.68519825f, 0.5f }, { 0, 1.1f, 0.87911814f, 0.5f } },
        { { 0, 13, 0.8964773f, 6 }, { 0, 0.3f, 0.20379505f, 0.01f }, presence15, depth, unit, mid, unit },
        { { 0, 93, 0.29680339f, 9 }, { 0, 0.7f, 0.16315122f, 0.01f }, presence12, depth, unit, mid, unit },
        { { 0, 153, 0.608762f, 49 }, { 0, 0.18f, 0.31546488f, 0.02f }, presence15, depth, unit,
          { 0.1f, 1.25f, 0.65635663f, 0.5f }, { 0, 1.3f, 0.72542006f, 0.5f } },
    };
    const std::function<float (float)> gravlorTaper = [] (float value)
    { return juce::jlimit (0.0f, 1.0f, (value > 5.0f ? 5.0f + (value - 5.0f) * 0.3f : value) / 10.0f); };

    for (size_t column = 0; column < names.size(); ++column)
        expectKnobRanges (names[column], knobs[column], juce::String (names[column]) == "Gravlor" ? gravlorTaper : nullptr);
}

// Shape, stage count and IR-A length of each model, and the second input drive of its tube stages.
TEST_F (KorvaneFlalsorToGusren, ShapesStagesTablesAndTheSecondStagesDrive)
{
    using namespace vandrel::impulse_tables;
    const ModelBuild builds[] = {
        { "Flalsor", Shape::full, 5, 512, Flalsor, 1, 1 },      { "Vrosno", Shape::full, 8, 1024, Vrosno, 5.14f, 1 },
        { "Navdax", Shape::full, 8, 1024, Navdax, 5.14f, 1 },   { "Brelrest", Shape::full, 8, 1024, Brelrest, 5.14f, 1 },
        { "Krolmar", Shape::cascadeOnly, 1, -1, nullptr, dash, dash }, { "Privran", Shape::pairOnly, -1, 1024, Privran, dash, dash },
        { "Gravlor", Shape::full, 8, 1024, Gravlor, 7.14f, 1 }, { "Lensan", Shape::full, 8, 1024, Lensan, dash, dash },
        { "Tritkor", Shape::full, 5, 1024, Tritkor, 5.14f, 1 }, { "Gusren", Shape::full, 3, 512, Kitvel, 1, 1 },
    };
    expectModelBuilds (builds);
    for (size_t column = 0; column < names.size(); ++column)
        EXPECT_EQ (descriptors[column]->impulseTable, builds[column].table) << names[column];
}

// The plain members and every block setting of the design's tables, read back from both blocks of each pair
// (both tubes of every stage); a dash reads the block's own value.
TEST_F (KorvaneFlalsorToGusren, MembersAndBlockSettingsReadBack)
{
    constexpr size_t N = names.size();
    const MemberRow<N> members[] = {
        { "inputGain", { -7, -0.7f, -1.7f, -3, -0.8f, -5.5f, -0.1f, -1.8f, -1, -0.09535f } },
        { "preampOutputGain", { 1, 0.3f, 0.3f, 0.3f, 1, 1, 1, 1, 1, 1 } },
        { "outputGain", { 0.023f, 0.02f, 0.02f, 0.024f, 0.007f, 0.0055f, 0.008f, 0.015f, 0.008f, 0.071f } },
        { "masterBoostThreshold", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f } },
        { "masterBoostDb", { 14, 5, 5, 5, 14, 14, 17, 14, 16, 8 } },
        { "masterToneAmount", { 0.05f, 0.035f, 0, 0, 0, 0, 0.55f, 0, 0, 0.05f } },
        { "masterTaper", { 0, 0, 0, 0, 0, 0, 1.5f, 0, 0, 0 } },
        { "toneStackEnabled", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "powerAmpEnabled", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };

    // Tube index 11 has its own test.
    const SettingRow<N> settings[] = {
        { TubeParam::shiftDepth, { 0.44f, 0.16f, 0.16f, 0.16f, 1, dash, 0.16f, 1, 0.16f, 0.16f } },
        { TubeParam::bias, { 1.5f, 1.11f, 1.11f, 1.11f, 1.5f, dash, 1.11f, 1.5f, 1.11f, 5.11f } },
        { TubeParam::ceiling, { 2, 3.4f, 3, 2.4f, 2.08f, dash, 8, dash, 8, 16 } },
        { TubeParam::drive, { 0.2f, 0.75f, 0.75f, 0.75f, 0.2f, dash, 0.75f, 0.4f, 0.75f, 0.25f } },
        { TubeParam::gridFrequency, { 53, 3, 3, 3, 5, dash, 3, 5, 3, 3 } },
        { TubeParam::dryGain, { 0, dash, dash, 0, dash, dash, -0.005f, dash, 0, 0 } },
        { TubeParam::dryHighPassCutoff, { 0, dash, dash, 0, dash, dash, 0, dash, 0, 0 } },
        { TubeParam::outputDcTimeFactor, { 3, 3, 3, 3, 3, dash, 3, 3, 3, 3 } },
        { TubeParam::inputGainA, { 1.5f, 1.5f, 1.5f, 1.5f, 1, dash, 1.5f, 1, 1.5f, 1 } },
        { TubeParam::filterPlacement, { dash, dash, dash, dash, dash, dash, dash, dash, dash, 0 } },
        { TubeParam::shelfFrequency, { dash, dash, dash, dash, dash, dash, dash, dash, dash, 22 } },
        { TubeParam::lowPassFrequency, { dash, dash, dash, dash, dash, dash, dash, dash, dash, 20000 } },
        { TubeParam::shaperMode, { 0, dash, dash, dash, 0, dash, dash, 0, dash, dash } },
        { InputCapParam::capFrequency,
        { 150.04f, 150.04f, 150.04f, 50.04f, 150.04f, 150.04f, 150.04f, 150.04f, 150.04f, 150.04f } },
        { InputCapParam::q, { 0.36f, 0.6f, 0.6f, 0.5f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f } },
        { InputCapParam::capOn, { 0, 1, 1, 0, 0, 0, 0, 0, 1, 0 } },
        { InputCapParam::mode, { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 } },
        { InputCapParam::lowerGain, { 19, 35, 26, 35, 19, 19, 19, 19, 85, 90 } },
        { InputCapParam::upperGain, { 6, 6, 6, 6, 6, 6, 6, 6, 6, 6 } },
        { InputCapParam::brightWeight, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { ToneStackParam::lowPathWeight, { 0.33f, 0.3f, 0.3f, 0, 0.44f, 0.44f, 0.3f, 0.44f, 0.12f, 0.36f } },
        { ToneStackParam::trebleWeight, { 0.42f, 0.7f, 0.7f, 0.71f, 1, 1, 0.7f, 1, 0.6f, 0.68f } },
        { ToneStackParam::midWeight, { 0.44f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.39f } },
        { ToneStackParam::trebleFrequency,
        { 1804.15f, 1029.25f, 1029.25f, 1124.45f, 1856.45f, 1856.45f, 1029.25f, 1856.45f, 1649.15f, 1381.55f } },
        { ToneStackParam::bassFrequency,
        { 25.216f, 15.1f, 15.1f, 23.204f, 20.15f, 20.15f, 15.1f, 20.15f, 27.974f, 13.768f } },
        { ToneStackParam::midFrequency,
        { 441.872f, 192.269f, 192.269f, 323.825f, 714.582f, 714.582f, 192.269f, 714.582f, 242.635f, 553.053f } },
        { ToneStackParam::lowFrequency,
        { 241.179f, 291.222f, 291.222f, 267.635f, 214.596f, 214.596f, 291.222f, 214.596f, 213.211f, 220.338f } },
        { ToneStackParam::toneQ, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { ToneStackParam::bassQ, { 0.7f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.29f } },
        { PowerAmpParam::positiveExtra, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { PowerAmpParam::presenceDepthMode, { 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 } },
        { PowerAmpParam::presenceQ, { 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.65f } },
        { PowerAmpParam::presenceFrequency, { 6750, 8750, 8750, 8750, 8750, 8750, 6750, 8750, 6750, 5750 } },
        { PowerAmpParam::depthQ, { 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f } },
        { PowerAmpParam::depthFrequency, { 204, 204, 204, 204, 204, 204, 204, 204, 204, 204 } },
        { PowerAmpParam::shelfUse, { dash, dash, dash, dash, dash, dash, 100, dash, 10, dash } },
        { PowerAmpParam::shelfBRatio, { dash, dash, dash, dash, dash, dash, -0.6f, dash, -0.25f, dash } },
        { PowerAmpParam::shelfQ, { dash, dash, dash, dash, dash, dash, 0.35f, dash, 0.25f, dash } },
        { PowerAmpParam::k1, { dash, dash, dash, dash, 1.7f, 1.7f, dash, 1.7f, dash, dash } },
        { PowerAmpParam::k2, { dash, dash, dash, dash, 13.6f, 13.6f, dash, 13.6f, dash, dash } },
        { PowerAmpParam::k3, { dash, dash, dash, dash, 1.5f, 1.5f, dash, 1.5f, dash, dash } },
        { PowerAmpParam::k4, { dash, dash, dash, dash, 8, 8, dash, 8, dash, dash } },
        { PowerAmpParam::k5, { dash, dash, dash, dash, 1.01f, 1.01f, dash, 1.01f, dash, dash } },
        { PowerAmpParam::k6, { dash, dash, dash, dash, 1.01f, 1.01f, dash, 1.01f, dash, dash } },
    };

    // The seven with a dash in 20 to 25 keep these.
    const float powerAmpDrives[] = { 1.7f, 23.6f, 0.5f, 4.0f, 1.01f, 1.01f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (builtInValue (Block::powerAmp, 20 + i), powerAmpDrives[i]) << 20 + i;


    expectDataReadBack<N> (names, members, settings);
}

// The nine tables: peak float and value, energy and sum to the digits given, over the IR-A floats in use and
// the 1024 of IR B; silence past IR A's length and in the level value; a short decay.
TEST (KorvaneFlalsorToGusrenTables, MeasuresOfTheNineTables)
{
    using namespace vandrel::impulse_tables;
    const TableMeasures tables[] = {
        { "Flalsor", Flalsor, 512, { 1, 0.0231f, -28.3, 0.1, 0.00104, 0.00001 }, { 0, 0.966f, 3.5, 0.1, -0.0446, 0.0001 } },
        { "Vrosno", Vrosno, 1024, { 2, 0.966f, 4.7, 0.1, 0.233, 0.001 }, { 1, 0.966f, 1.9, 0.1, 3.57, 0.01 } },
        { "Navdax", Navdax, 1024, { 1, 0.287f, -6.3, 0.1, 0.0685, 0.0001 }, { 1, 0.966f, 2.1, 0.1, 4.35, 0.01 } },
        { "Brelrest", Brelrest, 1024, { 2, 0.0666f, -17.3, 0.1, 0.015, 0.001 }, { 1, 0.966f, 1.8, 0.1, 1.21, 0.01 } },
        { "Privran", Privran, 1024, { 1, 0.966f, 2.1, 0.1, 0.648, 0.001 }, { 1, 0.966f, 2.1, 0.1, 0.648, 0.001 } },
        { "Gravlor", Gravlor, 1024, { 1, 0.966f, 2.6, 0.1, 0.00478, 0.00001 }, { 1, 0.966f, 2.6, 0.1, 0.479, 0.001 } },
        { "Lensan", Lensan, 1024, { 1, 0.966f, 2.1, 0.1, 3.93, 0.01 }, { 0, 0.966f, 0.1, 0.1, 0.938, 0.001 } },
        { "Tritkor", Tritkor, 1024, { 0, 0.966f, 2.2, 0.1, 0.184, 0.001 }, { 1, 0.966f, 1.7, 0.1, 6.24, 0.01 } },
        { "Gusren", Gusren, 512, { 0, 0.966f, 5.0, 0.1, 1.1, 0.1 }, { 1, 0.966f, 2.1, 0.1, 0.413, 0.001 } },
    };

    expectTableMeasures (tables);

    EXPECT_TRUE (std::equal (Privran, Privran + 1024, Privran + 1024));
    EXPECT_EQ (&Kitvel[0], &Gusren[0]);
}

// The hosting unit with Flalsor at the host's usual rates and every oversampling choice: a quiet sine comes
// out finite and audible, also with master and presence fully up; IR A plays resampled to the host's rate.
TEST_F (KorvaneFlalsorToGusren, FlalsorPlaysAtEveryRateAndChoice)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int choice = 0; choice <= 4; ++choice)
        {
            SCOPED_TRACE (::testing::Message() << rate << " Hz, choice " << choice);
            auto unit = vandrel::test::makeKorvaneUnit ("Flalsor");
            EXPECT_EQ (unit->getName(), "Flalsor");
            GearUnitRig rig (*unit);
            rig.oversamplingChoice = choice;
            rig.prepare (rate, 256);
            vandrel::test::settleKorvaneUnit (rig, *unit, 256);
            EXPECT_GT (vandrel::test::sineLevel (rig, 0.2, 256), 1e-3f);

            rig.set ("master", 10.0f);
            rig.set ("presence", 10.0f);
            EXPECT_GT (vandrel::test::sineLevel (rig, 0.2, 256), 1e-3f);
        }

    // At 48 kHz, 512 floats of IR A play as 557 samples and 1024 as 1114.
    for (auto [modelName, irASamples] : { std::pair { "Flalsor", 557 }, { "Vrosno", 1114 } })
    {
        const char* name = modelName;
        const int samples = irASamples;
        auto unit = vandrel::test::makeKorvaneUnit (name);
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 256);
        vandrel::test::settleKorvaneUnit (rig, *unit, 256);
        withModelRuntime (unit->getModel(), [&] (const auto& m)
        {
            if constexpr (std::decay_t<decltype (m)>::withImpulsePair)
            {
                EXPECT_EQ (m.getIrConvolver().getPlayingLengthA(), samples) << name;
            }
        });
    }
}

TEST_F (KorvaneFlalsorToGusren, EveryModelPlaysAt48kHz)
{
    for (const char* name : names)
        for (int choice : { 0, 2 })
        {
            SCOPED_TRACE (::testing::Message() << name << ", choice " << choice);
            auto unit = vandrel::test::makeKorvaneUnit (name);
            ASSERT_NE (unit->getModel(), nullptr);
            GearUnitRig rig (*unit);
            rig.oversamplingChoice = choice;
            rig.prepare (48000.0, 256);
            vandrel::test::settleKorvaneUnit (rig, *unit, 256);
            EXPECT_GT (vandrel::test::sineLevel (rig, 0.2, 256), 1e-3f);
        }
}

// The three whose input stage is on hold a lower gain limit (35, 26, 85) above the upper one (6): the stage
// takes them as they are, through the whole gain travel, without a fault and without a NaN.
TEST_F (KorvaneFlalsorToGusren, EnabledInputStagesWithCrossedLimitsStayFinite)
{
    vandrel::test::expectEnabledInputStagesStayFinite ({ "Vrosno", "Navdax", "Tritkor" });
}

// With no tube cascade the oversampling choice changes nothing, to the bit.
TEST_F (KorvaneFlalsorToGusren, PrivranIgnoresTheOversamplingChoice)
{
    expectOversamplingChoiceChangesNothing ("Privran");
}

TEST_F (KorvaneFlalsorToGusren, NoAllocationInProcessDeliveryAndChoiceChanges)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    for (const char* name : names)
    {
        SCOPED_TRACE (name);
        auto unit = vandrel::test::makeKorvaneUnit (name);
        vandrel::test::expectNoAllocationWhilePlaying (*unit);
    }
}
