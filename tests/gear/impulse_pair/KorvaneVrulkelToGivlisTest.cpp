// The amps Vrulkel to Givlis: their data as the hosting unit builds them, their tables, and what sets them
// apart in play: Vrulkel's chain without a cascade, Gimtel's without convolution or tubes, the tables that
// Kitvel and Givlis share with earlier models and the IR A that Skosnok shares with Gravlor.

#include "gear/impulse_pair/KorvaneAmpsVrulkelToGivlis.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/impulse_pair/KorvaneDataTables.h"
#include "tests/gear/impulse_pair/KorvaneDescriptorCheck.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Korvane;
using namespace vandrel::test;

namespace
{
// Columns of the tables below, in this order.
constexpr std::array<const char*, 10> names { "Vrulkel", "Sustun", "Vromzan",  "Skosnok", "Kitvel",
                                              "Trilor",  "Gimtel", "Streklen", "Zamdil",  "Givlis" };

// The order is that of names, because loops read descriptors[column] beside names[column] and run
// up to names.size(). A model added to one array has to go into the other at the same place.
const ModelDescriptor* descriptors[] = { &Data::vrulkel, &Data::sustun, &Data::vromzan,  &Data::skosnok, &Data::kitvel,
                                         &Data::trilor,  &Data::gimtel, &Data::streklen, &Data::zamdil,  &Data::givlis };

// Fixture for the tests that need JUCE running. GoogleTest refuses to mix TEST and TEST_F under
// one suite name, so the tests of plain data below use suites of their own, ending in Data and
// Tables.
struct KorvaneVrulkelToGivlis : ::testing::Test
{
    // As a fixture member it is built before the test body and destroyed after it, so it outlives
    // whatever units a body makes. Each test gets a fresh one.
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

// Reads only the static descriptors, which is why it can do without the JUCE fixture.
TEST (KorvaneVrulkelToGivlisData, DescriptorsKeepTheRuntimesInvariants)
{
    for (const auto* d : descriptors)
        expectValidKorvaneDescriptor (*d);
}

// Vrulkel has no cascade, Gimtel neither cascade nor impulse pair; stage 1 drives harder in six of the eight
// with tubes; Kitvel takes 512 floats of Gusren's table, Givlis all of Klesril's IR A.
TEST_F (KorvaneVrulkelToGivlis, BuildsStagesAndTheSecondStagesDrive)
{
    using namespace vandrel::impulse_tables;
    // One row per model, in the order of names. A -1, nullptr or dash marks what a model lacks:
    // Vrulkel has a table but no cascade, so its first count is -1 and both drives are dashes,
    // while Gimtel has neither and carries -1 twice. Kitvel is the only row with a cascade whose
    // two drives are both 1.
    const ModelBuild builds[] = {
        { "Vrulkel", Shape::pairOnly, -1, 1024, Vrulkel, dash, dash }, { "Sustun", Shape::full, 6, 1024, Sustun, 7.14f, 1 },
        { "Vromzan", Shape::full, 8, 1024, Vromzan, 7.14f, 1 },       { "Skosnok", Shape::full, 8, 1024, Skosnok, 7.14f, 1 },
        { "Kitvel", Shape::full, 3, 512, Gusren, 1, 1 },               { "Trilor", Shape::full, 6, 1024, Trilor, 7.14f, 1 },
        { "Gimtel", Shape::bare, -1, -1, nullptr, dash, dash },        { "Streklen", Shape::full, 6, 1024, Streklen, 7.14f, 1 },
        { "Zamdil", Shape::full, 5, 1024, Zamdil, 5.14f, 1 },          { "Givlis", Shape::full, 5, 1024, Klesril, 2.14f, 1 },
    };
    // The helper takes the rows as a whole; the loop after it adds the check on the table
    // pointers. That check compares addresses, not contents, so Kitvel passes only with Gusren's
    // own table and Gimtel only with a null pointer.
    expectModelBuilds (builds);
    for (size_t column = 0; column < names.size(); ++column)
        EXPECT_EQ (descriptors[column]->impulseTable, builds[column].table) << names[column];
}

// Each row is one member or setting and each column one model. The tube rows have dashes for
// Vrulkel and Gimtel (columns 0 and 6), which have no cascade, and k1 to k6 hold numbers for
// Vrulkel alone.
TEST_F (KorvaneVrulkelToGivlis, MembersAndBlockSettingsReadBack)
{
    // The row types take their width from the list of names, so adding a model there means adding
    // a value to every row below.
    constexpr size_t N = names.size();
    const MemberRow<N> members[] = {
        { "inputGain", { -5.5f, -0.2f, -0.2f, -0.1f, -1.5f, -0.2f, -6, -0.2f, -0.2f, -1.25f } },
        { "preampOutputGain", { 1, 1, 2, 1, 1, 1, 1, 1, 1, 1 } },
        { "outputGain", { 0.0035f, 0.009f, 0.013f, 0.015f, 0.0141f, 0.01f, 0.04f, 0.015f, 0.015f, 0.012f } },
        { "masterBoostThreshold", { 0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f } },
        { "masterBoostDb", { 18, 39, 2, 27, 8, 19, 36, 20, 38, 6 } },
        { "masterToneAmount", { 0, 0.15f, 0.12f, 0.25f, 0.05f, 0.15f, 0, 0.15f, 0.25f, 0.1f } },
        { "masterTaper", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "toneStackEnabled", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "powerAmpEnabled", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };
    // Tube index 11 has its own test.
    const SettingRow<N> settings[] = {
        { TubeParam::shiftDepth, { dash, 0.16f, 0.16f, 0.16f, 0.16f, 0.16f, dash, 0.16f, 0.16f, 0.16f } },
        { TubeParam::bias, { dash, 1.11f, 1.11f, 1.11f, 5.11f, 1.11f, dash, 1.11f, 1.11f, 2.11f } },
        { TubeParam::ceiling, { dash, 8, 2, 8, 16, 8, dash, 8, 8, 3 } },
        { TubeParam::drive, { dash, 0.585f, 0.585f, 0.75f, 0.88f, 0.585f, dash, 0.585f, 0.75f, 0.65f } },
        { TubeParam::gridFrequency, { dash, 3, 3, 3, 3, 3, dash, 3, 3, 3 } },
        { TubeParam::dryGain, { dash, -0.005f, -0.005f, -0.005f, 0, -0.005f, dash, -0.005f, 0, -0.06f } },
        { TubeParam::dryHighPassCutoff, { dash, 0, 0, 0, 0, 0, dash, 0, 0, 0 } },
        { TubeParam::outputDcTimeFactor, { dash, 3, 3, 3, 3, 3, dash, 3, 3, 3 } },
        { TubeParam::inputGainA, { dash, 1.5f, 1.5f, 1.5f, 1, 1.5f, dash, 1.5f, 1.5f, 1.5f } },
        { TubeParam::filterPlacement, { dash, dash, dash, dash, 2, dash, dash, dash, dash, 0 } },
        { TubeParam::shelfFrequency, { dash, dash, dash, dash, 11000, dash, dash, dash, dash, 130 } },
        { TubeParam::lowPassFrequency, { dash, dash, dash, dash, 12000, dash, dash, dash, dash, 12914.9f } },
        { InputCapParam::capFrequency,
        { 150.04f, 150.04f, 150.04f, 150.04f, 150.04f, 150.04f, 150.04f, 150.04f, 150.04f, 80.04f } },
        { InputCapParam::q, { 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f } },
        { InputCapParam::capOn, { 0, 0, 0, 0, 0, 0, 0, 0, 1, 0 } },
        { InputCapParam::mode, { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 } },
        { InputCapParam::lowerGain, { 19, 19, 19, 19, 90, 19, 85, 19, 85, 63 } },
        { InputCapParam::upperGain, { 6, 6, 6, 6, 6, 6, 6, 6, 6, 6 } },
        { InputCapParam::brightWeight, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { ToneStackParam::lowPathWeight, { 0.44f, 0.3f, 0.3f, 0.45f, 0.36f, 0.3f, 0.26f, 0.3f, 0.12f, 0.43f } },
        { ToneStackParam::trebleWeight, { 1, 0.7f, 0.7f, 0.12f, 0.68f, 0.7f, 0.69f, 0.7f, 0.6f, 0.71f } },
        { ToneStackParam::midWeight, { 0.4f, 0.4f, 0.4f, 0.39f, 0.39f, 0.4f, 0.44f, 0.4f, 0.4f, 0.4f } },
        { ToneStackParam::trebleFrequency,
        { 1856.45f, 1029.25f, 318, 930.888f, 1381.55f, 1029.25f, 1757.88f, 1029.25f, 1649.15f, 384.428f } },
        { ToneStackParam::bassFrequency,
        { 20.15f, 15.1f, 15.1f, 18.858f, 13.768f, 15.1f, 38.611f, 15.1f, 27.974f, 27.801f } },
        { ToneStackParam::midFrequency,
        { 714.582f, 192.269f, 192.269f, 233.528f, 553.053f, 192.269f, 1199.56f, 192.269f, 242.635f, 1800.84f } },
        { ToneStackParam::lowFrequency,
        { 214.596f, 291.222f, 291.222f, 193.372f, 220.338f, 291.222f, 193.78f, 291.222f, 213.211f, 126.454f } },
        { ToneStackParam::toneQ, { 0.5f, 0.5f, 0.48f, 0.5f, 0.5f, 0.5f, 0.39f, 0.5f, 0.5f, 0.5f } },
        { ToneStackParam::bassQ, { 0.5f, 0.5f, 0.5f, 0.5f, 0.29f, 0.5f, 0.42f, 0.5f, 0.5f, 0.5f } },
        { ToneStackParam::threeBand, { dash, dash, 1, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::positiveExtra, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { PowerAmpParam::presenceDepthMode, { 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 } },
        { PowerAmpParam::presenceQ, { 0.35f, 0.35f, 0.5f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f } },
        { PowerAmpParam::presenceFrequency, { 8750, 6750, 3750, 6750, 8750, 6750, 6750, 6750, 6750, 6750 } },
        { PowerAmpParam::depthQ, { 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f } },
        { PowerAmpParam::depthFrequency, { 204, 204, 204, 204, 204, 204, 204, 204, 204, 204 } },
        { PowerAmpParam::k1, { 1.7f, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::k2, { 13.6f, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::k3, { 1.5f, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::k4, { 8, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::k5, { 1.01f, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::k6, { 1.01f, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
    };
    expectDataReadBack<N> (names, members, settings);
}

TEST_F (KorvaneVrulkelToGivlis, KnobsMapThroughTheirRanges)
{
    // In these ranges the third number follows from the other three: log(0.5) / log((fourth -
    // first) / (second - first)). Read as a JUCE skew, it puts the fourth number at mid travel.
    // For mid that is 0.3 / 0.65 = 0.4615, giving 0.8965. Change an end or the fourth number and
    // the third has to be worked out again.
    constexpr KnobRange unit { 0, 1, 1, 0.5f }, mid { 0.2f, 0.85f, 0.8964773f, 0.5f }, mid3 { 0.3f, 0.85f, 0.68519825f, 0.5f };
    // The digits in these names give the upper end, with 11 standing for 1.1. For presence12, zero
    // lies 8 / 20 = 0.4 of the way up, which gives the exponent 0.7565.
    constexpr KnobRange treble11 { 0, 1.1f, 0.87911814f, 0.5f }, presence12 { -8, 12, 0.7564708f, 0 };
    constexpr KnobRange presence15 { -8, 15, 0.65635663f, 0 }, depth6 { -11, 6, 1.5922776f, 0 };
    // Both have 0.02 as their fourth number, so the wider range needs the stronger bend: 0.02 / 1
    // gives 0.177 and 0.02 / 10 gives 0.1115.
    constexpr KnobRange master1 { 0, 1, 0.17718382f, 0.02f }, master10 { 0, 10, 0.11153514f, 0.02f };
    // Rows follow names. A shared range from above stands wherever models agree, and a range
    // written out in place belongs to that row alone. Gimtel's row is the odd one: its first range
    // ends at 2 and its second at 22.7, where the other rows have first ranges reaching 23 or
    // more.
    const ModelKnobs knobs[] = {
        { { 0, 23, 0.5158363f, 6 }, { 0, 0.3f, 0.20379505f, 0.01f }, presence15, depth6, unit, mid, unit },
        { { 0, 23, 0.34029818f, 3 }, master10, presence12, depth6, unit, mid3, treble11 },
        { { 0, 23, 0.28380373f, 2 }, { 0, 0.045f, 0.85475564f, 0.02f }, { -8, 18, 0.5880832f, 0 }, depth6, unit, mid3,
          { 0, 1.5f, 0.63092977f, 0.5f } },
        { { 0, 23, 0.7387505f, 9 }, { 0, 3, 0.13833518f, 0.02f }, presence12, depth6, unit, mid3, treble11 },
        { { 0, 83, 1.315219f, 49 }, { 0, 0.18f, 0.31546488f, 0.02f }, presence15, depth6, unit,
          { 0.1f, 1.25f, 0.65635663f, 0.5f }, { 0, 1.3f, 0.72542006f, 0.5f } },
        { { 0, 23, 0.28380373f, 2 }, master1, presence12, depth6, unit, mid3, treble11 },
        { { 0, 2, 1, 1 }, { 0, 22.7f, 0.2853376f, 2 }, presence12, depth6, unit, { 0, 1.1f, 0.87911814f, 0.5f },
          { 0, 1.2f, 0.791744f, 0.5f } },
        { { 0, 23, 0.3962653f, 4 }, master1, presence12, depth6, unit, mid3, treble11 },
        { { 0, 93, 0.29680339f, 9 }, master10, { -8, 12, 3.106284f, 8 }, depth6, unit, mid, unit },
        { { 0, 125, 0.27443454f, 10 }, { 0, 0.08f, 0.33333334f, 0.01f }, presence12, { -11, 6, 5.53795f, 4 }, unit, mid, unit },
    };
    // Pairs each row with its model by position alone, so a row out of order would be held against
    // the wrong model.
    for (size_t column = 0; column < names.size(); ++column)
        expectKnobRanges (names[column], knobs[column]);
}

// Without a tube cascade every oversampling choice plays the same samples.
TEST_F (KorvaneVrulkelToGivlis, VrulkelIgnoresEveryOversamplingChoice)
{
    // Gimtel has no cascade either, but only Vrulkel is played here, the one model of the ten that
    // has an impulse pair and no tubes.
    expectOversamplingChoiceChangesNothing ("Vrulkel");
}

// The nine tables as these models play them: Kitvel's 512 floats of Gusren's table and Givlis's of Klesril's
// meet their figures too. Skosnok's IR A is Gravlor's, its IR B its own.
TEST (KorvaneVrulkelToGivlisTables, MeasuresOfTheNineTables)
{
    using namespace vandrel::impulse_tables;
    // Nine rows for ten models, since Gimtel has no table. Each row gives the floats per impulse
    // response and then one group of figures for IR A and one for IR B. Kitvel is measured over
    // 512 floats, the length its descriptor plays, and the others over 1024.
    const TableMeasures tables[] = {
        { "Vrulkel", Vrulkel, 1024, { 1, 0.966f, 1.7, 0.1, 0.707, 0.001 }, { 0, 0.966f, 2.1, 0.1, 0.116, 0.001 } },
        { "Sustun", Sustun, 1024, { 0, 0.966f, 0.9, 0.1, 0.529, 0.001 }, { 1, 0.966f, 1.8, 0.1, 1.94, 0.01 } },
        { "Vromzan", Vromzan, 1024, { 0, 0.966f, 1.8, 0.1, 0.0564, 0.0001 }, { 1, 0.966f, 2.1, 0.1, 2.73, 0.01 } },
        { "Skosnok", Skosnok, 1024, { 1, 0.966f, 2.6, 0.1, 0.00478, 0.00001 }, { 0, 0.966f, 2.3, 0.1, -0.0684, 0.0001 } },
        { "Kitvel", Kitvel, 512, { 0, 0.966f, 5.0, 0.1, 1.1, 0.1 }, { 1, 0.966f, 2.1, 0.1, 0.413, 0.001 } },
        { "Trilor", Trilor, 1024, { 1, 0.966f, 2.7, 0.1, 0.0831, 0.0001 }, { 1, 0.966f, 2.4, 0.1, 0.209, 0.001 } },
        { "Streklen", Streklen, 1024, { 1, 0.966f, 2.8, 0.1, 0.103, 0.001 }, { 1, 0.966f, 3.0, 0.1, 1.26, 0.01 } },
        { "Zamdil", Zamdil, 1024, { 0, 0.966f, 1.6, 0.1, 0.16, 0.01 }, { 1, 0.966f, 2.5, 0.1, 1.69, 0.01 } },
        { "Givlis", Givlis, 1024, { 0, 0.966f, 2.6, 0.1, 0.0309, 0.0001 }, { 0, 0.966f, 0.4, 0.1, 1.34, 0.01 } },
    };
    expectTableMeasures (tables);

    // Equal addresses show that these names are the earlier tables themselves and not copies. An
    // edit to Gusren's or Klesril's data therefore changes Kitvel or Givlis as well.
    EXPECT_EQ (&Kitvel[0], &Gusren[0]);
    EXPECT_EQ (&Givlis[0], &Klesril[0]);
    // Compared by value, because Skosnok is an array of its own: if it were Gravlor's, the second
    // halves would match too. An edit to one IR A has to be repeated in the other for this to
    // hold.
    EXPECT_TRUE (std::equal (Gravlor, Gravlor + 1024, Skosnok));
    // IR B starts 1024 floats in. One differing float is enough to satisfy this line, so it shows
    // only that the second half is not a plain copy.
    EXPECT_FALSE (std::equal (Gravlor + 1024, Gravlor + 2048, Skosnok + 1024));
}

// Zamdil's input stage is on, with its lower gain limit (85) above the upper one (6).
TEST_F (KorvaneVrulkelToGivlis, EnabledInputStageWithCrossedLimitsStaysFinite)
{
    // The lower limit exceeds the upper one in all ten columns of the settings table, but capOn is
    // 1 for Zamdil alone, so it is the one model here whose input stage runs with the limits
    // crossed.
    expectEnabledInputStagesStayFinite ({ "Zamdil" });
}
