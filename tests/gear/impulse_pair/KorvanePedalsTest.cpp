// The ten pedals: their data as the hosting unit builds them, their tables, the unit's gain floor, and how
// the power amp in bypass plays in them and in the five bass amps.

#include "gear/impulse_pair/KorvaneAmpsNumroToDreslen.h"
#include "gear/impulse_pair/KorvanePedals.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/impulse_pair/KorvaneDataTables.h"
#include "tests/gear/impulse_pair/KorvaneDescriptorCheck.h"

#include <gtest/gtest.h>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;

using namespace Korvane;
using namespace vandrel::test;

namespace
{
// Columns of the tables below, in this order.
constexpr std::array<const char*, 10> names { "Gusvo", "Netvi", "Kavsel", "Bovro", "Folros",
                                              "Brivgar", "Vrorpol", "Vitvor", "Skadar", "Domtash" };

// In the order of names, but only the invariants test walks this array. A pedal left out here
// would go unchecked there without any failure, while the tests with tables would still cover it.
const ModelDescriptor* descriptors[] = { &Data::gusvo, &Data::netvi, &Data::kavsel, &Data::bovro, &Data::folros,
                                         &Data::brivgar, &Data::vrorpol, &Data::vitvor, &Data::skadar, &Data::domtash };

// Only the tests that build models or units use this fixture; the descriptor and table tests read
// plain data and run as bare TESTs.
struct KorvanePedals : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST (KorvanePedalsData, DescriptorsKeepTheRuntimesInvariants)
{
    for (const auto* d : descriptors)
        expectValidKorvaneDescriptor (*d);
}

// One stage each; 512 floats of IR A but in Kavsel and Brivgar.
TEST_F (KorvanePedals, BuildsAndIrALengths)
{
    using namespace vandrel::impulse_tables;
    // Each row gives the shape, the stage count, the floats of IR A and the model's own table. The
    // dash fills the column for the second stage's drive, which a model with one stage does not
    // have.
    const ModelBuild builds[] = {
        { "Gusvo", Shape::full, 1, 512, Gusvo, dash, 1 },     { "Netvi", Shape::full, 1, 512, Netvi, dash, 1 },
        { "Kavsel", Shape::full, 1, 1024, Kavsel, dash, 1 },  { "Bovro", Shape::full, 1, 512, Bovro, dash, 1 },
        { "Folros", Shape::full, 1, 512, Folros, dash, 1 },   { "Brivgar", Shape::full, 1, 1024, Brivgar, dash, 1 },
        { "Vrorpol", Shape::full, 1, 512, Vrorpol, dash, 1 }, { "Vitvor", Shape::full, 1, 512, Vitvor, dash, 1 },
        { "Skadar", Shape::full, 1, 512, Skadar, dash, 1 },   { "Domtash", Shape::full, 1, 512, Domtash, dash, 1 },
    };
    expectModelBuilds (builds);
}

TEST_F (KorvanePedals, MembersAndBlockSettingsReadBack)
{
    constexpr size_t N = names.size();
    // One value per pedal, in the order of names, so a pedal moved there must move in every row
    // here and in the settings below. Only outputGain varies: 1 for Bovro, 3 for the others.
    const MemberRow<N> members[] = {
        { "inputGain", { -100, -100, -100, -100, -100, -100, -100, -100, -100, -100 } },
        { "preampOutputGain", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "outputGain", { 3, 3, 3, 1, 3, 3, 3, 3, 3, 3 } },
        { "masterBoostThreshold", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "masterBoostDb", { 7.8f, 7.8f, 7.8f, 7.8f, 7.8f, 7.8f, 7.8f, 7.8f, 7.8f, 7.8f } },
        { "masterToneAmount", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "masterTaper", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "toneStackEnabled", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "powerAmpEnabled", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };
    // A dash marks a setting that the pedal's data leave alone, so the block keeps its built-in
    // value. Only shiftDepth and bias differ between pedals. Unlike the bass amps, the pedals
    // leave threeBand unset and give the tone stack its weights and all its frequencies instead.
    const SettingRow<N> settings[] = {
        { TubeParam::shiftDepth, { 0.2f, 0.3f, 0.5f, 0.3f, 0.3f, 0.03f, 0.2f, 0.2f, 0.3f, 0.2f } },
        { TubeParam::bias, { 0.3f, 0.3f, 0.003f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f } },
        { TubeParam::ceiling, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { TubeParam::inputGainA, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { TubeParam::shaperMode, { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 } },
        { InputCapParam::capFrequency, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { InputCapParam::capOn, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { InputCapParam::mode, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { InputCapParam::lowerGain, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { InputCapParam::upperGain, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { ToneStackParam::lowPathWeight, { 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f } },
        { ToneStackParam::trebleWeight, { 0.23f, 0.23f, 0.23f, 0.23f, 0.23f, 0.23f, 0.23f, 0.23f, 0.23f, 0.23f } },
        { ToneStackParam::midWeight, { 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f } },
        { ToneStackParam::trebleFrequency,
        { 347.372f, 347.372f, 347.372f, 347.372f, 347.372f, 347.372f, 347.372f, 347.372f, 347.372f, 347.372f } },
        { ToneStackParam::bassFrequency,
        { 16.522f, 16.522f, 16.522f, 16.522f, 16.522f, 16.522f, 16.522f, 16.522f, 16.522f, 16.522f } },
        { ToneStackParam::midFrequency,
        { 14.955f, 14.955f, 14.955f, 14.955f, 14.955f, 14.955f, 14.955f, 14.955f, 14.955f, 14.955f } },
        { ToneStackParam::lowFrequency,
        { 85.412f, 85.412f, 85.412f, 85.412f, 85.412f, 85.412f, 85.412f, 85.412f, 85.412f, 85.412f } },
        { ToneStackParam::toneQ, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { ToneStackParam::bassQ, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { ToneStackParam::threeBand, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::presenceDepthMode, { dash, dash, dash, dash, dash, dash, dash, dash, dash, dash } },
        { PowerAmpParam::bypass, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };
    expectDataReadBack<N> (names, members, settings);
}

// Gain at half travel 2 to 33, master 1 and treble -0.1534375 in all ten, whichever end the treble has.
TEST_F (KorvanePedals, KnobsMapThroughTheirRanges)
{
    // A range is its start, its end, its skew and the value expected at half travel, which is
    // start + (end - start) * 0.5^(1 / skew). For the master that is 0.04 + 1.96 * 0.4898 = 1;
    // with a skew of 1 the unit range gives 0.5.
    constexpr KnobRange master { 0.04f, 2, 0.97111195f, 1 }, unit { 0, 1, 1, 0.5f };
    // The wider range has the smaller skew, which is how both meet at half travel: 2.36 * 0.3291
    // and 2.56 * 0.3033 each add about 0.7766 to -0.93. Changing an end without its skew would
    // move the middle.
    constexpr KnobRange treble143 { -0.93f, 1.43f, 0.6235919f, -0.1534375f }, treble163 { -0.93f, 1.63f, 0.5810677f, -0.1534375f };
    // Rows follow the order of names, as the loop below picks them by column. Gusvo's gain, for
    // example, is 23 * 0.5^(1 / 0.2838), about 2, at half travel. Bovro and Skadar have equal
    // rows, and so do Vitvor and Domtash.
    const std::pair<KnobRange, KnobRange> gainAndTreble[] = {
        { { 0, 23, 0.28380373f, 2 }, treble143 },    { { 0, 143, 0.2185836f, 6 }, treble163 },
        { { 0, 223, 0.36277813f, 33 }, treble163 },  { { 0, 143, 0.28906482f, 13 }, treble163 },
        { { 0, 23, 0.5158363f, 6 }, treble163 },     { { 0, 143, 0.4727066f, 33 }, treble163 },
        { { 0, 123, 0.24182865f, 7 }, treble143 },   { { 0, 223, 0.2692923f, 17 }, treble143 },
        { { 0, 143, 0.28906482f, 13 }, treble163 },  { { 0, 223, 0.2692923f, 17 }, treble143 },
    };
    for (size_t column = 0; column < names.size(); ++column)
    {
        const auto& [gain, treble] = gainAndTreble[column];
        // The ranges go by position: gain first, master second, treble last, and the plain 0 to 1
        // range for the four between.
        expectKnobRanges (names[column], { gain, master, unit, unit, unit, unit, treble });
    }
}

TEST (KorvanePedalsTables, MeasuresOfTheTenTables)
{
    using namespace vandrel::impulse_tables;
    // The lengths repeat those of the build test, 1024 for Kavsel and Brivgar and 512 for the
    // rest, so a table that changes size needs both places updated.
    const TableMeasures tables[] = {
        { "Gusvo", Gusvo, 512, { 1, 0.151f, -13.2, 0.1, -0.0077, 0.0001 }, { 0, 0.0847f, -20.4, 0.1, 0.0711, 0.0001 } },
        { "Netvi", Netvi, 512, { 1, 0.0382f, -24.9, 0.1, -0.00156, 0.00001 }, { 0, 0.238f, -12.4, 0.1, 0.156, 0.001 } },
        { "Kavsel", Kavsel, 1024, { 0, 0.866f, -0.4, 0.1, 0.072, 0.001 }, { 0, 0.0313f, -23.8, 0.1, -0.00155, 0.00001 } },
        { "Bovro", Bovro, 512, { 1, 0.01f, -36.2, 0.1, 0.00381, 0.00001 }, { 1, 0.148f, -9.6, 0.1, 1.05, 0.01 } },
        { "Folros", Folros, 512, { 1, 0.0514f, -22.2, 0.1, 0.00162, 0.00001 }, { 1, 0.0445f, -20.4, 0.1, 0.0763, 0.0001 } },
        { "Brivgar", Brivgar, 1024, { 6, 0.0538f, -13.3, 0.1, -0.00761, 0.00001 }, { 1, 0.0359f, -24.9, 0.1, 0.0245, 0.0001 } },
        { "Vrorpol", Vrorpol, 512, { 0, 0.0114f, -38.1, 0.1, 0.00141, 0.00001 }, { 1, 0.197f, -11.0, 0.1, 0.294, 0.001 } },
        { "Vitvor", Vitvor, 512, { 1, -0.0812f, -4.4, 0.1, 0.00993, 0.00001 }, { 1, 0.0835f, -16.4, 0.1, 0.12, 0.01 } },
        { "Skadar", Skadar, 512, { 0, 0.243f, -8.1, 0.1, 0.0799, 0.0001 }, { 1, 0.0426f, -24.1, 0.1, 0.0933, 0.0001 } },
        { "Domtash", Domtash, 512, { 0, 0.0151f, -35.4, 0.1, 0.000128, 0.000001 }, { 1, 0.113f, -13.2, 0.1, 0.583, 0.001 } },
    };
    expectTableMeasures (tables);
}

// Vitvor and Domtash differ only in their tables.
TEST_F (KorvanePedals, VitvorAndDomtashShareEverySetting)
{
    Pedals::Vitvor vitvor;
    Pedals::Domtash domtash;
    // Equality here says nothing about the output gain: the bass amps' test expects Lumbel's
    // settings to equal Rikvik's although their output gains are 1.5 and 4. The member table above
    // is what holds both of these pedals to 3.
    EXPECT_EQ (korvane_test::settingsOf (vitvor), korvane_test::settingsOf (domtash));
}

// The hosting unit raises a pedal's "gain" below 0.8 to 0.8 (proportion 0.08), so the input stage's gain never
// reaches 0; an amp takes the value as it comes.
TEST_F (KorvanePedals, TheUnitsGainFloorReachesTheInputStage)
{
    struct Case
    {
        const char* name;
        float atZero; // below 0: the gain range at 0.08
    };
    // The two literals can be worked out from the gain ranges: Gusvo gives 23 * 0.08^(1 / 0.2838),
    // about 0.00314, and Brivgar 143 * 0.08^(1 / 0.4727), about 0.684. Domtash has no literal and
    // is checked against its model's own range, where 0.08 comes to about 0.0188.
    for (const auto& c : { Case { "Gusvo", 0.0031383f }, Case { "Brivgar", 0.68367f }, Case { "Domtash", -1.0f } })
    {
        const char* name = c.name;
        const float atZero = c.atZero;
        KorvaneProcessor unit (name);
        GearUnitRig rig (unit);
        rig.prepare (48000.0, 64);
        // Setting the knob only records the change. The model receives it at the start of the next
        // block, so the noise has to run before the gain can be read.
        rig.set ("gain", 0.0f);
        auto buffer = noiseBuffer (2, 64, 0.1f);
        rig.run (buffer);
        withModelRuntime (unit.getModel(), [&] (const auto& m)
        {
            const float expected = atZero > 0.0f ? atZero : m.getGainRange().convertFrom0to1 (0.08f);
            // The tolerance is relative, because the expected gains lie more than a factor of 200
            // apart and one absolute bound could not suit both ends.
            for (auto* block : m.getInputCap().processors)
                EXPECT_NEAR (block->getParameter (InputCapParam::gain), expected, 1e-4f * expected) << name;
        });
    }

    // A direct call needs neither a rig nor a block, as the model has the value when the call
    // returns. Knob position 0 maps to the start of the range, which is exactly 0 for Rikvik,
    // hence the exact comparison.
    KorvaneProcessor amp ("Rikvik");
    amp.parameterChanged ("gain", 0.0f);
    withModelRuntime (amp.getModel(), [] (const auto& m) { EXPECT_EQ (m.getInputCap()[0].getParameter (InputCapParam::gain), 0.0f); });
}

// With the power amp in bypass the master is a plain level: its drive 0.04, 1 and 2 at 0, 5 and 10 scales the
// output, with the 7.8 dB boost on top at 10; presence and depth change nothing, to the bit.
TEST_F (KorvanePedals, BypassedPowerAmpMakesTheMasterAPlainLevel)
{
    // The models whose data set the bypass, all of them full shape, which lets one runtime type
    // serve the whole loop. Numro is absent because its data leave the bypass unset.
    const ModelDescriptor* oneStageModels[] = { &Data::rikvik, &Data::lumbel, &Data::himli, &Data::krotren, &Data::dreslen,
                                                &Data::gusvo,  &Data::netvi,  &Data::kavsel, &Data::bovro,  &Data::folros,
                                                &Data::brivgar, &Data::vrorpol, &Data::vitvor, &Data::skadar, &Data::domtash };
    for (const auto* d : oneStageModels)
    {
        SCOPED_TRACE (d->name);
        ModelRuntime<Shape::full> m (*d);
        for (auto [master, drive] : { std::pair { 0.0f, 0.04f }, { 5.0f, 1.0f }, { 10.0f, 2.0f } })
        {
            m.parameterChanged ("master", master);
            EXPECT_NEAR (m.getMasterDrive(), drive, 1e-6f) << "master " << master;
        }

        // Half travel is the reference because the drive is 1 there and the boost is not in play,
        // so the ratios below are the drives themselves, times the boost where it applies.
        const auto atHalf = bypassedOutput<Shape::full> (*d, { { "master", 5.0f } });
        // The second factor is 7.8 dB as a gain, 10^(7.8 / 20) = 2.4547, so the full step from
        // half travel to 10 is about 4.91.
        expectOutputRatio (bypassedOutput<Shape::full> (*d, { { "master", 10.0f } }), atHalf, 2.0f * 2.4547089f);
        expectOutputRatio (bypassedOutput<Shape::full> (*d, { { "master", 0.0f } }), atHalf, 0.04f);

        // Exact equality, with no tolerance, asks that both calls start from the same state and
        // play the same input.
        EXPECT_EQ (bypassedOutput<Shape::full> (*d, { { "presence", 0.0f }, { "depth", 0.0f } }),
                   bypassedOutput<Shape::full> (*d, { { "presence", 10.0f }, { "depth", 10.0f } }));
    }
}
