// The amps Benrik to Plursul: their data as the hosting unit builds them, their tables, and what sets them
// apart in play: Benrik's chain without convolution, tubes or power amp, Hunkan's without a cascade, and the
// floats past IR A that three tables hold and no model plays.

#include "gear/impulse_pair/KorvaneAmpsBenrikToPlursul.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/impulse_pair/KorvaneDataTables.h"
#include "tests/gear/impulse_pair/KorvaneDescriptorCheck.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Korvane;
using namespace vandrel::test;

namespace
{
// Channel 0 of a model built from `d`, for a fixed noise at 48 kHz once both its impulse responses play.
std::vector<float> convolvedOutput (const ModelDescriptor& d)
{
    ModelRuntime<Shape::full> model (d);
    model.prepare (48000.0, 256);
    juce::AudioBuffer<float> silence (2, 256);
    const bool installed = waitForImpulseResponse ([&]
                                                   {
                                                       silence.clear();
                                                       korvane_test::runBlocks (model, silence, 256);
                                                   },
                                                   [&] { return impulsePairInstalled (&model); },
                                                   2 * convolutionCrossfadeBlocks (48000.0, 256));
    EXPECT_TRUE (installed) << d.name;
    korvane_test::Signal signal (2, 8192);
    korvane_test::runBlocks (model, signal.buffer, 256);
    return { signal.buffer.getReadPointer (0), signal.buffer.getReadPointer (0) + signal.buffer.getNumSamples() };
}

// Columns of the tables below, in this order.
constexpr std::array<const char*, 10> names { "Benrik", "Hunkan",   "Dovgan",  "Huvma",   "Bikgar",
                                              "Klesril", "Striktun", "Gremgan", "Treskus", "Plursul" };

const ModelDescriptor* descriptors[] = { &Data::benrik,  &Data::hunkan,   &Data::dovgan,  &Data::huvma,   &Data::bikgar,
                                         &Data::klesril, &Data::striktun, &Data::gremgan, &Data::treskus, &Data::plursul };

struct KorvaneBenrikToPlursul : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST (KorvaneBenrikToPlursulData, DescriptorsKeepTheRuntimesInvariants)
{
    for (const auto* d : descriptors)
        expectValidKorvaneDescriptor (*d);
}

// Benrik's cascade has no stage and it has no impulse pair, Hunkan no cascade; Dovgan alone drives stage 1
// harder. Three pairs name one table each.
TEST_F (KorvaneBenrikToPlursul, BuildsStagesAndTheSecondStagesDrive)
{
    using namespace vandrel::impulse_tables;
    const ModelBuild builds[] = {
        { "Benrik", Shape::cascadeOnly, 0, -1, nullptr, dash, dash }, { "Hunkan", Shape::pairOnly, -1, 1024, Hunkan, dash, dash },
        { "Dovgan", Shape::full, 5, 1024, Dovgan, 7.14f, 1 },         { "Huvma", Shape::full, 6, 1024, Huvma, 1, 1 },
        { "Bikgar", Shape::full, 3, 512, Bikgar, 1, 1 },              { "Klesril", Shape::full, 3, 1024, Klesril, 1, 1 },
        { "Striktun", Shape::full, 6, 1024, Striktun, 1, 1 },         { "Gremgan", Shape::full, 8, 1024, Gremgan, 1, 1 },
        { "Treskus", Shape::full, 3, 512, Treskus, 1, 1 },            { "Plursul", Shape::full, 3, 512, Plursul, 1, 1 },
    };
    expectModelBuilds (builds);
    for (size_t column = 0; column < names.size(); ++column)
        EXPECT_EQ (descriptors[column]->impulseTable, builds[column].table) << names[column];

    EXPECT_EQ (Data::striktun.impulseTable, Data::huvma.impulseTable);
    EXPECT_EQ (Data::treskus.impulseTable, Data::bikgar.impulseTable);
    EXPECT_EQ (Data::klesril.impulseTable, vandrel::impulse_tables::Givlis);
}

TEST_F (KorvaneBenrikToPlursul, MembersAndBlockSettingsReadBack)
{
    constexpr size_t N = names.size();
    // Benrik's power amp never runs: its boost keeps the class's 7.8 dB and its power amp the block's values.
    const MemberRow<N> members[] = {
        { "inputGain", { -6, -5.5f, -1, -1.5f, -0.09535f, -0.5f, -3, -0.5f, -0.09535f, -0.09535f } },
        { "preampOutputGain", { 1, 1, 1, 2, 1, 1, 1, 2, 1, 1 } },
        { "outputGain", { 0.6f, 0.0045f, 0.009f, 0.013f, 0.0301f, 0.026f, 0.013f, 0.01f, 0.0241f, 0.141f } },
        { "masterBoostThreshold", { 0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 0.5f, 0.6f, 0.6f } },
        { "masterBoostDb", { 7.8f, 14, 21, 19, 8, 6, 16, 18, 8, 8 } },
        { "masterToneAmount", { 0.025f, 0, 0.2f, 0, 0.05f, 0.1f, 0, 0, 0.05f, 0.05f } },
        { "masterTaper", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "toneStackEnabled", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "powerAmpEnabled", { 0, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };
    // Tube index 11 has its own test.
    const SettingRow<N> settings[] = {
        { TubeParam::shiftDepth, { dash, dash, 0.16f, 0.06f, 0.16f, 0.16f, 0.06f, 0.06f, 0.16f, 0.16f } },
        { TubeParam::bias, { dash, dash, 1.11f, 1.11f, 5.11f, 2.11f, 1.11f, 1.11f, 5.11f, 5.11f } },
        { TubeParam::ceiling, { dash, dash, 8, 16, 2, 8, 16, 16, 16, 16 } },
        { TubeParam::drive, { dash, dash, 0.75f, 0.25f, 0.25f, 0.165f, 0.25f, 0.25f, 0.25f, 0.25f } },
        { TubeParam::gridFrequency, { dash, dash, 3, 3, 3, 3, 3, 3, 3, 3 } },
        { TubeParam::dryGain, { dash, dash, 0, -0.2f, 0, -0.06f, -0.2f, -0.2f, 0, 0 } },
        { TubeParam::dryHighPassCutoff, { dash, dash, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { TubeParam::outputDcTimeFactor, { dash, dash, 3, 3, 3, 3, 3, 3, 3, 3 } },
        { TubeParam::inputGainA, { dash, dash, 1.5f, 1, 1, 1, 1, 1, 1, 1 } },
        { TubeParam::filterPlacement, { dash, dash, dash, 2, 0, 0, 2, 2, 0, 0 } },
        { TubeParam::shelfFrequency, { dash, dash, dash, 1030, dash, dash, 1030, 1030, dash, dash } },
        { TubeParam::lowPassFrequency, { dash, dash, dash, 18914.9f, dash, dash, 18914.9f, 18914.9f, dash, dash } },
        { InputCapParam::capFrequency,
        { 150.04f, 150.04f, 150.04f, 80.04f, 150.04f, 80.04f, 80.04f, 80.04f, 150.04f, 150.04f } },
        { InputCapParam::q, { 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f } },
        { InputCapParam::capOn, { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 } },
        { InputCapParam::mode, { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 } },
        { InputCapParam::lowerGain, { 85, 19, 19, 63, 90, 63, 63, 63, 90, 90 } },
        { InputCapParam::upperGain, { 6, 6, 6, 6, 6, 6, 6, 6, 6, 6 } },
        { InputCapParam::brightWeight, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { ToneStackParam::lowPathWeight, { 0.26f, 0.44f, 0.12f, dash, 0.16f, 0.43f, 0.3f, 0.43f, 0.16f, 0.16f } },
        { ToneStackParam::trebleWeight, { 0.69f, 1, 0.6f, dash, 0.7f, 0.71f, 0.51f, 0.71f, 0.7f, 0.7f } },
        { ToneStackParam::midWeight, { 0.44f, 0.4f, 0.4f, dash, 0.45f, 0.4f, 0.4f, 0.4f, 0.45f, 0.45f } },
        { ToneStackParam::trebleFrequency,
        { 1757.88f, 1856.45f, 1649.15f, 318, 1176.08f, 384.428f, 2874.76f, 318, 1249.15f, 1176.08f } },
        { ToneStackParam::bassFrequency,
        { 38.611f, 20.15f, 27.974f, dash, 40.737f, 27.801f, 19.751f, 27.801f, 40.737f, 40.737f } },
        { ToneStackParam::midFrequency,
        { 1199.56f, 714.582f, 242.635f, dash, 530.548f, 1800.84f, 369.524f, 1800.84f, 530.548f, 530.548f } },
        { ToneStackParam::lowFrequency,
        { 193.78f, 214.596f, 213.211f, dash, 219.222f, 126.454f, 282.429f, 126.454f, 313.211f, 219.222f } },
        { ToneStackParam::toneQ, { 0.39f, 0.5f, 0.5f, 0.48f, 0.5f, 0.5f, 0.5f, 0.48f, 0.5f, 0.5f } },
        { ToneStackParam::bassQ, { 0.42f, 0.5f, 0.5f, dash, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { ToneStackParam::threeBand, { dash, dash, dash, 1, dash, dash, dash, 1, 1, dash } },
        { PowerAmpParam::positiveExtra, { dash, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { PowerAmpParam::presenceDepthMode, { dash, 2, 2, 2, 2, 2, 2, 2, 2, 2 } },
        { PowerAmpParam::presenceQ, { dash, 0.65f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f } },
        { PowerAmpParam::presenceFrequency, { dash, 8050, 6750, 6750, 8750, 6750, 6750, 6750, 8750, 8750 } },
        { PowerAmpParam::depthQ, { dash, 0.35f, 0.35f, 0.15f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f } },
        { PowerAmpParam::depthFrequency, { dash, 204, 204, 1204, 204, 204, 204, 204, 204, 204 } },
        { PowerAmpParam::shelfUse, { dash, dash, dash, dash, dash, dash, 100, dash, dash, dash } },
        { PowerAmpParam::shelfBRatio, { dash, dash, dash, dash, dash, dash, -0.8f, dash, dash, dash } },
        { PowerAmpParam::shelfQ, { dash, dash, dash, dash, dash, dash, 0.9f, dash, dash, dash } },
        { PowerAmpParam::k1, { dash, 1.7f, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::k2, { dash, 13.6f, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::k3, { dash, 1.5f, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::k4, { dash, 8, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::k5, { dash, 1.01f, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::k6, { dash, 1.01f, dash, dash, dash, dash, dash, dash, dash, dash } },
    };
    expectDataReadBack<N> (names, members, settings);

    // The nine with a dash in 20 to 25 keep the power amp's own curve.
    const float powerAmpCurve[] = { 1.7f, 23.6f, 0.5f, 4.0f, 1.01f, 1.01f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (builtInValue (Block::powerAmp, 20 + i), powerAmpCurve[i]) << 20 + i;
}

// Every knob's range as given and its value at half travel; Benrik's master, presence and depth keep the
// class's ranges, which act on nothing audible (no half-travel figure is checked for them).
TEST_F (KorvaneBenrikToPlursul, KnobsMapThroughTheirRanges)
{
    constexpr KnobRange unit { 0, 1, 1, 0.5f }, mid { 0.2f, 0.85f, 0.8964773f, 0.5f }, mid125 { 0.1f, 1.25f, 0.65635663f, 0.5f };
    constexpr KnobRange upTo15 { 0, 1.5f, 0.63092977f, 0.5f }, treble13 { 0, 1.3f, 0.72542006f, 0.5f };
    constexpr KnobRange presence12 { -8, 12, 0.7564708f, 0 }, presence15 { -8, 15, 0.65635663f, 0 };
    constexpr KnobRange depth6 { -11, 6, 1.5922776f, 0 }, depthSteep { -11, 6, 5.53795f, 4 };
    constexpr KnobRange master071 { 0, 0.71f, 0.1941843f, 0.02f }, master018 { 0, 0.18f, 0.31546488f, 0.02f };
    constexpr KnobRange gain700 { 0, 700, 0.44996554f, 150 }, gain453 { 0, 453, 0.42596084f, 89 };
    const ModelKnobs knobs[] = {
        { { 0, 2, 1, 1 }, { 0, 0.045f, 1, dash }, { 0, 1, 1, dash }, { 0, 1, 1, dash }, unit, { 0, 1.1f, 0.87911814f, 0.5f },
          { 0, 1.2f, 0.791744f, 0.5f } },
        { { 0, 23, 0.5158363f, 6 }, { 0, 0.3f, 0.20379505f, 0.01f }, { -8, 35, 0.4121562f, 0 }, depth6, unit, mid, unit },
        { { 0, 23, 0.7387505f, 9 }, { 0, 1, 0.17718382f, 0.02f }, presence12, depth6, unit, mid, unit },
        { gain700, master071, presence12, depth6, unit, mid, upTo15 },
        { gain453, master018, { -8, 15, 2.8277588f, 10 }, depth6, unit, mid125, treble13 },
        { { 0, 35, 0.8180679f, 15 }, { 0, 0.1f, 0.43067655f, 0.02f }, presence12, depthSteep, unit, mid, unit },
        { gain700, master071, presence12, depthSteep, unit, mid, unit },
        { { 0, 1500, 0.30102998f, 150 }, master071, presence12, depthSteep, unit, mid, upTo15 },
        { gain453, master018, presence15, depth6, upTo15, mid125, upTo15 },
        { { 0, 153, 0.608762f, 49 }, master018, presence15, depth6, unit, mid125, treble13 },
    };
    for (size_t column = 0; column < names.size(); ++column)
        expectKnobRanges (names[column], knobs[column]);
}

// Benrik: no convolver, a cascade without stages, no power amp. The master still moves its position, the
// power amp's master level and the tone stack's direct share (0.025 at 10, none up to 5); presence and depth
// change nothing that plays, to the bit, while the master's share does change the output.
TEST_F (KorvaneBenrikToPlursul, BenrikPlaysWithoutPowerAmp)
{
    for (auto [master, share] : { std::pair { 10.0f, 0.025f }, { 7.5f, 0.0125f }, { 5.0f, 0.0f } })
    {
        Amps::Benrik m;
        m.parameterChanged ("master", master);
        EXPECT_EQ (m.getMasterPosition(), master / 10.0f);
        expectPairHolds (m.getPowerAmp(), PowerAmpParam::master, master / 10.0f, "PowerAmp");
        expectPairHolds (m.getToneStack(), ToneStackParam::directWeight, share, "ToneStack");
    }

    std::vector<std::vector<float>> atChoice;
    for (int choice : { 0, 2 })
    {
        SCOPED_TRACE (::testing::Message() << "choice " << choice);
        atChoice.push_back (unitNoiseOutput ("Benrik", choice, { { "presence", 0.0f }, { "depth", 0.0f } }));
        EXPECT_TRUE (sameBits (atChoice.back(), unitNoiseOutput ("Benrik", choice, { { "presence", 10.0f }, { "depth", 10.0f } })));
        EXPECT_FALSE (sameBits (atChoice.back(), unitNoiseOutput ("Benrik", choice, { { "presence", 0.0f }, { "master", 10.0f } })));
    }
    // The stageless cascade still resamples: the choice is heard.
    EXPECT_FALSE (sameBits (atChoice[0], atChoice[1]));
}

// Without a tube cascade every oversampling choice plays the same samples.
TEST_F (KorvaneBenrikToPlursul, HunkanIgnoresEveryOversamplingChoice)
{
    expectOversamplingChoiceChangesNothing ("Hunkan");
}

// The nine tables in seven resources: peak float and value, energy and sum to the digits given; Gremgan's IR
// A peaks on a negative float. Bikgar's (Treskus's) and Plursul's floats 512 to 1023 hold data.
TEST (KorvaneBenrikToPlursulTables, MeasuresOfTheNineTables)
{
    using namespace vandrel::impulse_tables;
    const TableMeasures tables[] = {
        { "Hunkan", Hunkan, 1024, { 1, 0.966f, 1.9, 0.1, 0.571, 0.001 }, { 1, 0.966f, 2.0, 0.1, 0.923, 0.001 } },
        { "Dovgan", Dovgan, 1024, { 0, 0.966f, 4.7, 0.1, 0.0475, 0.0001 }, { 1, 0.966f, 2.9, 0.1, 11.1, 0.1 } },
        { "Huvma", Huvma, 1024, { 18, 0.966f, 11.9, 0.1, 0.0212, 0.0001 }, { 1, 0.966f, 1.8, 0.1, 2.8, 0.1 } },
        { "Bikgar", Bikgar, 512, { 0, 0.966f, 0.1, 0.1, 0.525, 0.001 }, { 1, 0.966f, 2.1, 0.1, 1.32, 0.01 }, true },
        { "Klesril", Klesril, 1024, { 0, 0.966f, 2.6, 0.1, 0.0309, 0.0001 }, { 0, 0.966f, 0.4, 0.1, 1.34, 0.01 } },
        { "Striktun", Striktun, 1024, { 18, 0.966f, 11.9, 0.1, 0.0212, 0.0001 }, { 1, 0.966f, 1.8, 0.1, 2.8, 0.1 } },
        { "Gremgan", Gremgan, 1024, { 15, -0.966f, 11.6, 0.1, 0.032, 0.001 }, { 1, 0.966f, 2.7, 0.1, -0.012, 0.001 } },
        { "Treskus", Treskus, 512, { 0, 0.966f, 0.1, 0.1, 0.525, 0.001 }, { 1, 0.966f, 2.1, 0.1, 1.32, 0.01 }, true },
        { "Plursul", Plursul, 512, { 0, 0.966f, 0.9, 0.1, 4.32, 0.01 }, { 0, 0.966f, 0.2, 0.1, 0.118, 0.001 }, true },
    };
    expectTableMeasures (tables);

    EXPECT_EQ (&Striktun[0], &Huvma[0]);
    EXPECT_EQ (&Treskus[0], &Bikgar[0]);
    EXPECT_EQ (&Givlis[0], &Klesril[0]);
    for (const float* table : { Bikgar, Plursul })
        for (int i = 512; i < 1024; ++i)
            ASSERT_NE (table[i], 0.0f) << i;
}

// What Bikgar, Treskus and Plursul hold past their 512 floats of IR A never reaches the output: zeroed, the
// output is the same to the bit; a float of IR A in use does change it.
TEST_F (KorvaneBenrikToPlursul, FloatsPastIrADoNotPlay)
{
    for (const auto* data : { &Data::bikgar, &Data::treskus, &Data::plursul })
    {
        SCOPED_TRACE (data->name);
        std::array<float, Blocks::FixedIRConvolver::tableSize> zeroed, changed;
        std::copy_n (data->impulseTable, zeroed.size(), zeroed.begin());
        std::fill (zeroed.begin() + 512, zeroed.begin() + 1024, 0.0f);
        changed = zeroed;
        changed[100] += 0.05f;

        auto withZeros = *data, withChange = *data;
        withZeros.impulseTable = zeroed.data();
        withChange.impulseTable = changed.data();
        const auto played = convolvedOutput (*data);
        EXPECT_TRUE (sameBits (played, convolvedOutput (withZeros)));
        EXPECT_FALSE (sameBits (played, convolvedOutput (withChange)));
    }
}

// Dovgan's input stage is on, with its lower gain limit (19) above the upper one (6).
TEST_F (KorvaneBenrikToPlursul, EnabledInputStageWithCrossedLimitsStaysFinite)
{
    expectEnabledInputStagesStayFinite ({ "Dovgan" });
}
