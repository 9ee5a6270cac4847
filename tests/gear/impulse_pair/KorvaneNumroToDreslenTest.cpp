// The amps Numro to Dreslen: Numro's eight stages and the five bass amps on one template, their data as the
// hosting unit builds them and their tables. How the bass amps' bypassed power amp plays is tested with the
// pedals, which share it.

#include "gear/impulse_pair/KorvaneAmpsNumroToDreslen.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/impulse_pair/KorvaneDataTables.h"
#include "tests/gear/impulse_pair/KorvaneDescriptorCheck.h"

#include <gtest/gtest.h>

using namespace Korvane;
using namespace vandrel::test;

namespace
{
// Columns of the tables below, in this order.
constexpr std::array<const char*, 6> names { "Numro", "Rikvik", "Lumbel", "Himli", "Krotren", "Dreslen" };

const ModelDescriptor* descriptors[] = { &Data::numro, &Data::rikvik, &Data::lumbel, &Data::himli, &Data::krotren, &Data::dreslen };

struct KorvaneNumroToDreslen : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST (KorvaneNumroToDreslenData, DescriptorsKeepTheRuntimesInvariants)
{
    for (const auto* d : descriptors)
        expectValidKorvaneDescriptor (*d);
}

// Numro: eight stages with 5.14 on stage 1; the bass amps: one stage at 1.
TEST_F (KorvaneNumroToDreslen, BuildsStagesAndTheSecondStagesDrive)
{
    using namespace vandrel::impulse_tables;
    const ModelBuild builds[] = {
        { "Numro", Shape::full, 8, 1024, Numro, 5.14f, 1 },  { "Rikvik", Shape::full, 1, 1024, Rikvik, dash, 1 },
        { "Lumbel", Shape::full, 1, 1024, Lumbel, dash, 1 }, { "Himli", Shape::full, 1, 1024, Himli, dash, 1 },
        { "Krotren", Shape::full, 1, 1024, Krotren, dash, 1 }, { "Dreslen", Shape::full, 1, 1024, Dreslen, dash, 1 },
    };
    expectModelBuilds (builds);
}

// Numro stores its input stage's settings with the stage off; the bass amps give the input stage nothing,
// set only the tone stack's 3, 6, 7 and 17, and put the power amp in bypass.
TEST_F (KorvaneNumroToDreslen, MembersAndBlockSettingsReadBack)
{
    constexpr size_t N = names.size();
    const MemberRow<N> members[] = {
        { "inputGain", { -1.6f, -100, -100, -100, -100, -100 } },
        { "preampOutputGain", { 0.5f, 1, 1, 1, 1, 1 } },
        { "outputGain", { 0.012f, 4, 1.5f, 3, 4, 4 } },
        { "masterBoostThreshold", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "masterBoostDb", { 2, 7.8f, 7.8f, 7.8f, 7.8f, 7.8f } },
        { "masterToneAmount", { 0.2f, 0, 0, 0, 0, 0 } },
        { "masterTaper", { 0, 0, 0, 0, 0, 0 } },
        { "toneStackEnabled", { 1, 1, 1, 1, 1, 1 } },
        { "powerAmpEnabled", { 1, 1, 1, 1, 1, 1 } },
    };
    const SettingRow<N> settings[] = {
        { TubeParam::shiftDepth, { 0.16f, 0.2f, 0.2f, 0.3f, 0.2f, 0.2f } },
        { TubeParam::bias, { 1.11f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f } },
        { TubeParam::ceiling, { 3.98f, dash, dash, dash, dash, dash } },
        { TubeParam::drive, { 0.75f, dash, dash, dash, dash, dash } },
        { TubeParam::gridFrequency, { 3, dash, dash, dash, dash, dash } },
        { TubeParam::outputDcTimeFactor, { 3, dash, dash, dash, dash, dash } },
        { TubeParam::inputGainA, { 1.5f, 1, 1, 1, 1, 1 } },
        { TubeParam::shaperMode, { dash, 3, 3, 3, 3, 3 } },
        { InputCapParam::capFrequency, { 100.04f, dash, dash, dash, dash, dash } },
        { InputCapParam::q, { 0.6f, dash, dash, dash, dash, dash } },
        { InputCapParam::capOn, { 0, dash, dash, dash, dash, dash } },
        { InputCapParam::mode, { 3, dash, dash, dash, dash, dash } },
        { InputCapParam::lowerGain, { 35, dash, dash, dash, dash, dash } },
        { InputCapParam::upperGain, { 6, dash, dash, dash, dash, dash } },
        { InputCapParam::brightWeight, { 1, dash, dash, dash, dash, dash } },
        { ToneStackParam::lowPathWeight, { 0.3f, dash, dash, dash, dash, dash } },
        { ToneStackParam::trebleWeight, { 0.7f, dash, dash, dash, dash, dash } },
        { ToneStackParam::midWeight, { 0.4f, dash, dash, dash, dash, dash } },
        { ToneStackParam::trebleFrequency, { 1383.44f, 1647.372f, 1647.372f, 1647.372f, 1647.372f, 1647.372f } },
        { ToneStackParam::bassFrequency, { 29.71f, dash, dash, dash, dash, dash } },
        { ToneStackParam::midFrequency, { 206.327f, dash, dash, dash, dash, dash } },
        { ToneStackParam::lowFrequency, { 254.462f, 385.412f, 385.412f, 385.412f, 385.412f, 385.412f } },
        { ToneStackParam::toneQ, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { ToneStackParam::bassQ, { 0.5f, dash, dash, dash, dash, dash } },
        { ToneStackParam::threeBand, { dash, 1, 1, 1, 1, 1 } },
        { PowerAmpParam::positiveExtra, { 0, dash, dash, dash, dash, dash } },
        { PowerAmpParam::presenceDepthMode, { 2, dash, dash, dash, dash, dash } },
        { PowerAmpParam::presenceQ, { 0.35f, dash, dash, dash, dash, dash } },
        { PowerAmpParam::presenceFrequency, { 8750, dash, dash, dash, dash, dash } },
        { PowerAmpParam::depthQ, { 0.35f, dash, dash, dash, dash, dash } },
        { PowerAmpParam::depthFrequency, { 204, dash, dash, dash, dash, dash } },
        { PowerAmpParam::bypass, { dash, 1, 1, 1, 1, 1 } },
    };
    expectDataReadBack<N> (names, members, settings);

    // The bass amps' input stage keeps every built-in value: off, and in the mode that follows its gain at once.
    EXPECT_EQ (builtInValue (InputCapParam::capOn), 0.0f);
    EXPECT_EQ (builtInValue (InputCapParam::mode), 0.0f);
}

TEST_F (KorvaneNumroToDreslen, KnobsMapThroughTheirRanges)
{
    const ModelKnobs numro { { 0, 73, 0.27740315f, 6 },  { 0, 0.07f, 0.2724906f, 0.0055f }, { -8, 15, 0.65635663f, 0 },
                             { -11, 10, 1.0719426f, 0 }, { 0, 1, 1, 0.5f },                  { 0.2f, 0.85f, 0.27023813f, 0.25f },
                             { 0, 1, 1, 0.5f } };
    const ModelKnobs bass { { 0, 223, 0.2692923f, 17 }, { 0.04f, 2, 0.97111195f, 1 }, { 0, 1, 1, 0.5f }, { 0, 1, 1, 0.5f },
                            { 0, 2, 0.5f, 0.5f },       { 0, 1, 1, 0.5f },              { 0, 2, 0.5f, 0.5f } };
    expectKnobRanges ("Numro", numro);
    for (const char* name : { "Rikvik", "Lumbel", "Himli", "Krotren", "Dreslen" })
        expectKnobRanges (name, bass);
}

TEST (KorvaneNumroToDreslenTables, MeasuresOfTheSixTables)
{
    using namespace vandrel::impulse_tables;
    const TableMeasures tables[] = {
        { "Numro", Numro, 1024, { 3, 0.0631f, -16.2, 0.1, 0.00231, 0.00001 }, { 1, 0.966f, 2.5, 0.1, -0.42, 0.01 } },
        { "Rikvik", Rikvik, 1024, { 0, 0.00574f, -43.0, 0.1, -0.000268, 0.000001 }, { 0, 0.231f, -12.3, 0.1, -0.00107, 0.00001 } },
        { "Lumbel", Lumbel, 1024, { 1, 0.00549f, -41.4, 0.1, 0.00275, 0.00001 }, { 0, 0.388f, -7.3, 0.1, 0.191, 0.001 } },
        { "Himli", Himli, 1024, { 0, 0.0017f, -53.3, 0.1, 0.000362, 0.000001 }, { 0, 0.271f, -10.9, 0.1, 0.000947, 0.000001 } },
        { "Krotren", Krotren, 1024, { 0, 0.00445f, -45.5, 0.1, 0.000568, 0.000001 }, { 0, 0.256f, -11.6, 0.1, 0.0417, 0.0001 } },
        { "Dreslen", Dreslen, 1024, { 0, 0.00148f, -56.4, 0.1, 0.00108, 0.00001 }, { 0, 0.338f, -8.7, 0.1, 0.242, 0.001 } },
    };
    expectTableMeasures (tables);
}

// Rikvik, Krotren and Dreslen differ only in their tables; Lumbel also in its output gain, Himli in its output
// gain and its tube's bias-shift depth.
TEST_F (KorvaneNumroToDreslen, TheBassAmpsShareOneTemplate)
{
    Amps::Rikvik rikvik;
    Amps::Krotren krotren;
    Amps::Dreslen dreslen;
    Amps::Lumbel lumbel;
    Amps::Himli himli;
    const auto settings = korvane_test::settingsOf (rikvik);
    EXPECT_EQ (korvane_test::settingsOf (krotren), settings);
    EXPECT_EQ (korvane_test::settingsOf (dreslen), settings);
    EXPECT_EQ (korvane_test::settingsOf (lumbel), settings);
    EXPECT_NE (korvane_test::settingsOf (himli), settings);
}
