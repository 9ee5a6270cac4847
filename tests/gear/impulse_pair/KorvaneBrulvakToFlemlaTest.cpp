// The amps Brulvak to Flemla: their data as the hosting unit builds them, their tables, and what sets them
// apart in play.

#include "gear/impulse_pair/KorvaneAmpsBrulvakToFlemla.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/impulse_pair/KorvaneDataTables.h"
#include "tests/gear/impulse_pair/KorvaneDescriptorCheck.h"

#include <gtest/gtest.h>

using namespace Korvane;
using namespace vandrel::test;

namespace
{
// Columns of the tables below, in this order.
constexpr std::array<const char*, 10> names { "Brulvak", "Strovlen", "Tildil", "Pumli", "Sleli",
                                              "Truvor", "Velsa", "Grulnel", "Klitkan", "Flemla" };

// Same order as names, though no test pairs the two by index: only the invariant test walks this
// array. Its size comes from its entries, so a model left out here simply goes unchecked, while
// the compiler stays silent.
const ModelDescriptor* descriptors[] = { &Data::brulvak, &Data::strovlen, &Data::tildil, &Data::pumli, &Data::sleli,
                                         &Data::truvor, &Data::velsa, &Data::grulnel, &Data::klitkan, &Data::flemla };

// GoogleTest makes a new fixture for each TEST_F, so every such test starts with JUCE initialised.
// The two plain TEST cases, on the descriptors and on the tables, run without it.
struct KorvaneBrulvakToFlemla : ::testing::Test
{
    // A base member outlives the locals of the test body, so amps and runtimes built in a test are
    // destroyed while JUCE is still up.
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST (KorvaneBrulvakToFlemlaData, DescriptorsKeepTheRuntimesInvariants)
{
    for (const auto* d : descriptors)
        expectValidKorvaneDescriptor (*d);
}

// Eight stages (Klitkan five) with 5.14 on stage 1 of Tube index 11 and 1 on the others; all 1024 floats of
// IR A in use.
TEST_F (KorvaneBrulvakToFlemla, BuildsStagesAndTheSecondStagesDrive)
{
    using namespace vandrel::impulse_tables;
    // The unquoted names are the impulse tables, visible through the using-directive above; the
    // amp classes of the same names are only reached as Amps::Brulvak and so on. The two last
    // numbers are the drive of stage 1 and that of the other stages.
    const ModelBuild builds[] = {
        { "Brulvak", Shape::full, 8, 1024, Brulvak, 5.14f, 1 },  { "Strovlen", Shape::full, 8, 1024, Strovlen, 5.14f, 1 },
        { "Tildil", Shape::full, 8, 1024, Tildil, 5.14f, 1 },    { "Pumli", Shape::full, 8, 1024, Pumli, 5.14f, 1 },
        { "Sleli", Shape::full, 8, 1024, Sleli, 5.14f, 1 },      { "Truvor", Shape::full, 8, 1024, Truvor, 5.14f, 1 },
        { "Velsa", Shape::full, 8, 1024, Velsa, 5.14f, 1 },      { "Grulnel", Shape::full, 8, 1024, Grulnel, 5.14f, 1 },
        { "Klitkan", Shape::full, 5, 1024, Klitkan, 5.14f, 1 },  { "Flemla", Shape::full, 8, 1024, Flemla, 5.14f, 1 },
    };
    expectModelBuilds (builds);
}

// Descriptor members and block settings are kept in separate tables because a setting may be left
// out by a model, which a row shows with a dash, while each member has a value in every column.
TEST_F (KorvaneBrulvakToFlemla, MembersAndBlockSettingsReadBack)
{
    // The row types take their width from names, so a new model needs a name and one more value in
    // every row of both tables.
    constexpr size_t N = names.size();
    // Input gains are negative in the data, and only their magnitude scales the signal. Threshold
    // and boost work together: the boost rises linearly in decibels from the threshold to full
    // master, so Pumli's 18 dB above 0.5 gives 0 dB at master 5, 9 dB at 7.5 and 18 dB at 10.
    const MemberRow<N> members[] = {
        { "inputGain", { -0.6f, -0.3f, -3, -0.6f, -0.3f, -0.8f, -0.8f, -1.6f, -1, -0.4f } },
        { "preampOutputGain", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1, 2, 0.5f } },
        { "outputGain", { 0.017f, 0.019f, 0.016f, 0.011f, 0.014f, 0.021f, 0.021f, 0.016f, 0.057f, 0.016f } },
        { "masterBoostThreshold", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "masterBoostDb", { 2, 2, 2, 18, 28, 2, 2, 2, 28, 2 } },
        { "masterToneAmount", { 0.2f, 0.05f, 0.2f, 0.4f, 0.2f, 0.15f, 0.2f, 0.2f, 0, 0.05f } },
        { "masterTaper", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "toneStackEnabled", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "powerAmpEnabled", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };
    // Tube index 11 has its own test.
    const SettingRow<N> settings[] = {
        { TubeParam::shiftDepth, { 0.16f, 0.16f, 0.16f, 0.16f, 0.16f, 0.16f, 0.16f, 0.16f, 0.16f, 0.16f } },
        { TubeParam::bias, { 1.11f, 1.11f, 1.11f, 1.11f, 1.11f, 1.11f, 1.11f, 1.11f, 1.11f, 1.11f } },
        { TubeParam::ceiling, { 1.98f, 1.8f, 1.98f, 3.98f, 1.98f, 3.98f, 2.48f, 3.98f, 8, 1.8f } },
        { TubeParam::drive, { 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f } },
        { TubeParam::gridFrequency, { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 } },
        { TubeParam::dryGain, { dash, dash, dash, dash, dash, dash, dash, dash, 0, dash } },
        { TubeParam::dryHighPassCutoff, { dash, dash, dash, dash, dash, dash, dash, dash, 0, dash } },
        { TubeParam::outputDcTimeFactor, { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 } },
        { TubeParam::inputGainA, { 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f } },
        { TubeParam::shaperMode, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { InputCapParam::capFrequency,
        { 100.04f, 100.04f, 100.04f, 100.04f, 100.04f, 100.04f, 100.04f, 100.04f, 150.04f, 100.04f } },
        { InputCapParam::q, { 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.36f, 0.6f } },
        { InputCapParam::capOn, { 0, 1, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { InputCapParam::mode, { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 } },
        { InputCapParam::lowerGain, { 35, 35, 35, 35, 35, 35, 35, 35, 85, 35 } },
        { InputCapParam::upperGain, { 6, 6, 6, 6, 6, 6, 6, 6, 6, 6 } },
        { InputCapParam::brightWeight, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { ToneStackParam::lowPathWeight, { 0.41f, 0.42f, 0.41f, 0.13f, 0.74f, 0.53f, 0.53f, dash, dash, 0 } },
        { ToneStackParam::trebleWeight, { 0.59f, 0.39f, 0.59f, 0.7f, 0.7f, 0.4f, 0.4f, dash, dash, 0.55f } },
        { ToneStackParam::midWeight, { 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, dash, dash, 0.4f } },
        { ToneStackParam::trebleFrequency,
        { 848.077f, 1400.52f, 848.077f, 1374.83f, 1483.23f, 1273.2f, 873.2f, 1249.15f, 1249.15f, 916.308f } },
        { ToneStackParam::bassFrequency,
        { 18.137f, 48.178f, 18.137f, 39.244f, 17.408f, 20.103f, 20.103f, dash, dash, 32.685f } },
        { ToneStackParam::midFrequency,
        { 106.347f, 289.373f, 106.347f, 289.373f, 289.373f, 289.373f, 89.373f, dash, dash, 156.611f } },
        { ToneStackParam::lowFrequency,
        { 204.253f, 239.867f, 204.253f, 159.943f, 198.843f, 160.294f, 160.294f, 313.211f, 313.211f, 236.51f } },
        { ToneStackParam::toneQ, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { ToneStackParam::bassQ, { 0.5f, 0.72f, 0.5f, 0.5f, dash, 0.5f, 0.5f, dash, dash, 0.5f } },
        { ToneStackParam::kind, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { ToneStackParam::threeBand, { dash, dash, dash, dash, dash, dash, dash, 1, 1, dash } },
        { PowerAmpParam::positiveExtra, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { PowerAmpParam::presenceDepthMode, { 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 } },
        { PowerAmpParam::presenceQ, { 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f } },
        { PowerAmpParam::presenceFrequency, { 8750, 8750, 8750, 8750, 8750, 8750, 8750, 8750, 6750, 8750 } },
        { PowerAmpParam::depthQ, { 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f } },
        { PowerAmpParam::depthFrequency, { 204, 204, 204, 204, 204, 204, 204, 204, 204, 204 } },
        { PowerAmpParam::shelfUse, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::bypass, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
    };
    // A dash stands for a setting the model leaves alone, so the block keeps its built-in value.
    // That differs from a written 0: Klitkan sets dryGain to 0, whereas the other nine do not
    // touch it.
    expectDataReadBack<N> (names, members, settings);

    // The dashes of the three-band models and of Sleli's index 8 are the tone stack's own 0.3, 0.7, 0.4, 0.5.
    for (auto [index, value] : { std::pair { ToneStackParam::lowPathWeight, 0.3f },
                                           { ToneStackParam::trebleWeight, 0.7f },
                                 { ToneStackParam::midWeight, 0.4f }, { ToneStackParam::bassQ, 0.5f } })
        EXPECT_EQ (builtInValue (index), value) << static_cast<int> (index);
}

// The four numbers of a range depend on each other: the third is the skew that puts the fourth
// halfway through the travel, ln 0.5 / ln ((fourth - first) / (second - first)). For gain73 that
// is ln 0.5 / ln (6 / 73) = 0.2774. Whoever changes an end or the halfway value has to work out
// the skew again.
TEST_F (KorvaneBrulvakToFlemla, KnobsMapThroughTheirRanges)
{
    constexpr KnobRange gain73 { 0, 73, 0.27740315f, 6 }, master007 { 0, 0.07f, 0.2724906f, 0.0055f };
    // Both run from -8 to 15 and differ in the halfway value, 0 against 3. The second, used by
    // Velsa and Flemla, lies close to the arithmetic middle of 3.5, hence a skew near 1.
    constexpr KnobRange presence { -8, 15, 0.65635663f, 0 }, presenceFlat { -8, 15, 0.9397345f, 3 };
    // Halfway is 0 in both. As 0 lies above the arithmetic middles of -2.5 and -0.5, the skews
    // come out above 1.
    constexpr KnobRange depth6 { -11, 6, 1.5922776f, 0 }, depth10 { -11, 10, 1.0719426f, 0 };
    // unit is linear, since 0.5 is its exact middle. In wide the same 0.5 is a third of the span,
    // so the skew is ln 0.5 / ln (1 / 3) = 0.6309.
    constexpr KnobRange unit { 0, 1, 1, 0.5f }, mid { 0.2f, 0.85f, 0.8964773f, 0.5f }, wide { 0, 1.5f, 0.63092977f, 0.5f };
    // One row per model in the order of names: gain, master, presence and depth, then the three
    // tone ranges with mid in between. Klitkan is the only one with gain and presence ranges of
    // its own.
    const ModelKnobs knobs[] = {
        { gain73, master007, presence, { -11, 12, 3.183612f, 7.5f }, unit, mid, unit },
        { gain73, master007, presence, depth6, unit, mid, unit },
        { gain73, master007, presence, depth6, unit, mid, unit },
        { gain73, { 0, 2.07f, 0.11687727f, 0.0055f }, presence, { -11, 12, 3.6279933f, 8 }, unit, mid, unit },
        { gain73, { 0, 5.7f, 0.099827155f, 0.0055f }, presence, { -11, 6, 1, -2.5f }, unit, mid, unit },
        { gain73, master007, presence, depth10, unit, { 0.08f, 0.85f, 0.45885795f, 0.25f }, unit },
        { gain73, master007, presenceFlat, depth10, unit, { 0.2f, 1.45f, 0.84429187f, 0.75f }, unit },
        { gain73, master007, presence, depth10, wide, { 0.2f, 0.85f, 0.27023813f, 0.25f }, wide },
        { { 0, 93, 0.29680339f, 9 }, { 0, 1.8f, 0.15403922f, 0.02f }, { -8, 12, 0.7564708f, 0 }, depth6, wide, mid, wide },
        { gain73, master007, presenceFlat, depth6, unit, mid, unit },
    };
    // The rows carry no names, so the index alone ties them to their model. The loop runs to the
    // size of names, so knobs must have at least as many rows or it reads past the end.
    for (size_t column = 0; column < names.size(); ++column)
        expectKnobRanges (names[column], knobs[column]);
}

TEST (KorvaneBrulvakToFlemlaTables, MeasuresOfTheTenTables)
{
    using namespace vandrel::impulse_tables;
    // A table is one array, with IR A in floats 0 to 1023 and IR B from 1024 on. The first group
    // of six measures IR A and the second IR B, which is why Brulvak and Velsa agree in the first
    // group and differ in the second.
    const TableMeasures tables[] = {
        { "Brulvak", Brulvak, 1024, { 2, 0.966f, 7.1, 0.1, 0.000757, 0.000001 }, { 1, 0.966f, 1.8, 0.1, 5.57, 0.01 } },
        { "Strovlen", Strovlen, 1024, { 2, 0.966f, 7.0, 0.1, 0.179, 0.001 }, { 0, 0.966f, 0.4, 0.1, 1.11, 0.01 } },
        { "Tildil", Tildil, 1024, { 3, 0.0858f, -15.0, 0.1, 0.00597, 0.00001 }, { 1, 0.966f, 1.9, 0.1, 3.1, 0.1 } },
        { "Pumli", Pumli, 1024, { 1, 0.966f, 5.0, 0.1, 0.0105, 0.0001 }, { 1, 0.966f, 1.9, 0.1, 6.68, 0.01 } },
        { "Sleli", Sleli, 1024, { 3, 0.966f, 5.7, 0.1, 0.00561, 0.00001 }, { 1, 0.966f, 2.1, 0.1, 6.42, 0.01 } },
        { "Truvor", Truvor, 1024, { 2, 0.966f, 5.4, 0.1, 0.0178, 0.0001 }, { 1, 0.966f, 2.5, 0.1, -0.349, 0.001 } },
        { "Velsa", Velsa, 1024, { 2, 0.966f, 7.1, 0.1, 0.000757, 0.000001 }, { 3, -0.966f, 4.3, 0.1, 3.33, 0.01 } },
        { "Grulnel", Grulnel, 1024, { 3, 0.0692f, -15.8, 0.1, 0.168, 0.001 }, { 3, -0.966f, 4.1, 0.1, 0.228, 0.001 } },
        { "Klitkan", Klitkan, 1024, { 2, 0.145f, -11.4, 0.1, 0.0297, 0.0001 }, { 1, 0.0897f, -17.1, 0.1, 0.0923, 0.0001 } },
        { "Flemla", Flemla, 1024, { 2, 0.966f, 5.7, 0.1, 0.0406, 0.0001 }, { 1, 0.966f, 2.1, 0.1, 0.35, 0.01 } },
    };
    expectTableMeasures (tables);

    // One IR A, two IR B.
    EXPECT_TRUE (std::equal (Brulvak, Brulvak + 1024, Velsa));
    // Starts at IR B's offset and covers 1024 floats; a single differing float is enough to pass.
    EXPECT_FALSE (std::equal (Brulvak + 1024, Brulvak + 2048, Velsa + 1024));
}

// Brulvak and Tildil differ only in their tables, input and output gains and depth ranges: every block
// setting is the same.
TEST_F (KorvaneBrulvakToFlemla, BrulvakAndTildilShareEveryBlockSetting)
{
    // The finished amp classes are built here, not runtimes made from a descriptor, so the
    // comparison sees the settings as the amps' own constructors leave them.
    Amps::Brulvak brulvak;
    Amps::Tildil tildil;
    EXPECT_EQ (korvane_test::settingsOf (brulvak), korvane_test::settingsOf (tildil));
    // 12 against 6, the ends in the first and third rows of the knob ranges.
    EXPECT_NE (brulvak.getDepthRange().end, tildil.getDepthRange().end);
}

// The master's share of the tone stack's direct path: Pumli's 0.4 at full master, half of it at 7.5, none at
// or below the threshold; Klitkan's amount of 0 leaves the tone stack's index at its own value throughout.
TEST_F (KorvaneBrulvakToFlemla, MasterDrivesTheToneStackShare)
{
    // Read from the tone stack instead of written as a number, so the Klitkan cases follow the
    // block if its default changes.
    const float builtInShare = builtInValue (ToneStackParam::directWeight);
    // The share is amount x (master / 10 - threshold) / (1 - threshold). For Pumli at 7.5 that is
    // 0.4 x (0.75 - 0.5) / 0.5 = 0.2. An amount of 0 means that nothing is sent, not that a share
    // of 0 is sent.
    for (auto [data, master, share] : { std::tuple { &Data::pumli, 10.0f, 0.4f }, { &Data::pumli, 7.5f, 0.2f },
                                        { &Data::pumli, 5.0f, 0.0f }, { &Data::klitkan, 10.0f, builtInShare },
                                        { &Data::klitkan, 7.5f, builtInShare } })
    {
        // A new runtime for each case, so that no share sent by an earlier one can pass for the
        // built-in value.
        ModelRuntime<Shape::full> m (*data);
        // The knob change alone has to deliver the share: neither prepare nor process is called
        // before the check.
        m.parameterChanged ("master", master);
        expectPairHolds (m.getToneStack(), ToneStackParam::directWeight, share, data->name);
    }
}

// The two with their input stage on hold a lower gain limit (35) above the upper one (6): the stage takes them
// as they are through the whole gain travel, without a fault and without a NaN.
TEST_F (KorvaneBrulvakToFlemla, EnabledInputStagesWithCrossedLimitsStayFinite)
{
    // These are the two columns with capOn at 1 in the settings table, and the list must follow
    // that row. The other models hold crossed limits as well, Klitkan even 85 over 6, but with the
    // stage off.
    expectEnabledInputStagesStayFinite ({ "Strovlen", "Flemla" });
}
