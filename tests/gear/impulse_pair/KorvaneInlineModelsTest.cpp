// The five models the hosting unit carries itself: their data as the unit builds them, their tables and how
// they play.

#include "gear/impulse_pair/KorvaneInlineModels.h"
#include "gear/impulse_pair/KorvaneProcessor.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/impulse_pair/KorvaneDescriptorCheck.h"
#include "tests/gear/impulse_pair/KorvaneFixtures.h"
#include "tests/gear/impulse_pair/KorvaneModelChecks.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using TubeParam = ModellingDSP::BrastokDSP::TubeParam;

using namespace Korvane;
using vandrel::test::GearUnitRig;

namespace
{
// The position of a name here is its column in every five-value table below, since the read-back
// test uses the same index for both. Reordering or inserting a name means moving the values in all
// those tables too.
constexpr const char* inlineNames[] = { "Skanfen", "Flokgan", "Kranzor", "Norlex", "Slesla" };
// NaN never compares equal, not even to itself, so a table cell holding this value has to be found
// with std::isnan before any EXPECT_EQ sees it.
constexpr float unset = std::numeric_limits<float>::quiet_NaN(); // the model sets nothing there

struct KorvaneInlineModels : ::testing::Test
{
    // Lives as long as the fixture, so JUCE is initialised before a test body creates its first
    // unit and is shut down only after the body's local units are gone.
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST (KorvaneInlineData, DescriptorsKeepTheRuntimesInvariants)
{
    // Works on the static descriptors alone and creates no unit, which is why a plain TEST without
    // the JUCE fixture is enough. Looping over pointers keeps the descriptors from being copied
    // into the list.
    for (const auto* d : { &Data::skanfen, &Data::flokgan, &Data::kranzor, &Data::norlex, &Data::slesla })
        vandrel::test::expectValidKorvaneDescriptor (*d);
}

// Everything the model constructor sets, read back from the model the unit built, column by column in the
// order Skanfen, Flokgan, Kranzor, Norlex, Slesla.
TEST_F (KorvaneInlineModels, MembersRangesAndBlockConstantsReadBack)
{
    // One scalar of the model with its expected value per column. Flags and counts are stored as
    // floats too, so that one comparison loop can serve all rows.
    struct Member
    {
        const char* name;
        float values[5];
    };
    // The rows must stay in the order of the read array further down, because they are matched by
    // index and the name only labels a failure.
    const Member members[] = {
        { "inputGain", { -5.5f, -1.0f, -1.0f, -0.1f, -1.7f } },
        { "preampOutputGain", { 1.0f, 1.0f, 1.0f, 0.5f, 0.5f } },
        { "outputGain", { 0.0035f, 0.026f, 0.007f, 0.024f, 0.014f } },
        { "toneStackEnabled", { 1, 1, 1, 1, 1 } },
        { "powerAmpEnabled", { 1, 1, 1, 1, 1 } },
        { "masterBoostThreshold", { 0.5f, 0.5f, 0.5f, 0.6f, 0.5f } },
        { "masterBoostDb", { 14, 14, 14, 10, 2 } },
        { "masterToneAmount", { 0.0f, 0.0f, 0.2f, 0.355f, 0.05f } },
        { "stages", { unset, 5, 5, 8, 8 } },
    };

    // One knob range with its expected start, end, interval and skew per column, in the order the
    // RangeSpec initialisers give them.
    struct Range
    {
        const char* name;
        RangeSpec values[5];
    };
    // The skew decides which value sits at the middle of the knob, which is start + (end - start)
    // * 0.5^(1 / skew). For depth, 0.5^(1 / 1.5922776) is about 0.647, and -11 + 17 * 0.647 gives
    // 0. For mid the proportion is about 0.4615, and 0.2 + 0.65 * 0.4615 gives 0.5.
    constexpr RangeSpec depth { -11.0f, 6.0f, 0.001f, 1.5922776f }, unitRange { 0.0f, 1.0f, 0.001f, 1.0f },
        mid { 0.2f, 0.85f, 0.001f, 0.8964773f };
    // Matched by index with the held array below, so both must keep the same order. A changed end
    // moves the knob's middle as well unless the skew is recalculated with it.
    const Range ranges[] = {
        { "gainRange", { { 0, 23, 0, 0.5158363f }, { 0, 23, 0, 0.5158363f }, { 0, 247.5f, 0, 0.27443454f },
                         { 0, 73, 0, 0.27740315f }, { 0, 73, 0, 0.27740315f } } },
        { "masterRange", { { 0, 0.3f, 0.001f, 0.20379505f }, { 0, 1, 0.001f, 0.17718382f }, { 0, 1, 0.001f, 0.17718382f },
                           { 0, 0.35f, 0.001f, 0.2421728f }, { 0, 0.07f, 0.001f, 0.2724906f } } },
        { "presenceRange", { { -8, 15, 0.001f, 0.65635663f }, { -8, 12, 0.001f, 0.7564708f }, { -8, 12, 0.001f, 0.7564708f },
                             { -8, 15, 0.001f, 0.9397345f }, { -8, 15, 0.001f, 0.9397345f } } },
        { "depthRange", { depth, depth, depth, depth, depth } },
        { "bassRange", { unitRange, unitRange, unitRange, unitRange, unitRange } },
        { "midRange", { mid, mid, mid, mid, mid } },
        { "trebleRange", { unitRange, unitRange, unitRange, unitRange, unitRange } },
    };

    // One numbered block parameter with its expected value per column. The setting carries both
    // the block and the index, so rows for different blocks can share a table.
    struct Constant
    {
        korvane_test::BlockSetting setting;
        float values[5];
    };
    // An unset cell here means that the value is not checked for that model. The tube rows must
    // stay unset in the Skanfen column, because that model has no cascade to read them from.
    const Constant constants[] = {
        { InputCapParam::capOn, { 0, 1, 0, 0, 1 } },
        { InputCapParam::lowerGain, { 19, 19, 19, 15, 35 } },
        { InputCapParam::upperGain, { 6, 6, 6, 6, 6 } },
        { InputCapParam::q, { 0.36f, 0.36f, 0.36f, 0.6f, 0.6f } },
        { InputCapParam::mode, { 3, 3, 3, 3, 3 } },
        { InputCapParam::capFrequency, { 150.04f, 150.04f, 150.04f, 150.04f, 100.04f } },
        { InputCapParam::brightWeight, { 1, 1, 1, 1, 1 } },
        { ToneStackParam::lowPathWeight, { 0.44f, 0.12f, 0.12f, 0.13f, 0 } },
        { ToneStackParam::trebleWeight, { 1, 0.6f, 0.6f, 0.35f, 0.55f } },
        { ToneStackParam::midWeight, { 0.4f, 0.4f, 0.4f, 0.4f, 0.4f } },
        { ToneStackParam::trebleFrequency, { 1856.45f, 1649.15f, 1649.15f, 1101.22f, 916.308f } },
        { ToneStackParam::bassFrequency, { 20.15f, 27.974f, 27.974f, 33.275f, 32.685f } },
        { ToneStackParam::midFrequency, { 714.582f, 242.635f, 242.635f, 315.89f, 156.611f } },
        { ToneStackParam::lowFrequency, { 214.596f, 213.211f, 213.211f, 269.29f, 236.51f } },
        { ToneStackParam::toneQ, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { ToneStackParam::bassQ, { 0.5f, 0.5f, 0.5f, 0.7f, 0.5f } },
        { PowerAmpParam::presenceDepthMode, { 2, 2, 2, 2, 2 } },
        { PowerAmpParam::positiveExtra, { 0, 0, 0, 0, 0 } },
        { PowerAmpParam::presenceFrequency, { 8750, 6750, 6750, 8750, 8750 } },
        { PowerAmpParam::presenceQ, { 0.35f, 0.35f, 0.35f, 0.35f, 0.35f } },
        { PowerAmpParam::depthFrequency, { 204, 204, 204, 204, 204 } },
        { PowerAmpParam::depthQ, { 0.35f, 0.35f, 0.35f, 0.35f, 0.35f } },
        { PowerAmpParam::k1, { 1.7f, unset, unset, unset, unset } },
        { PowerAmpParam::k2, { 13.6f, unset, unset, unset, unset } },
        { PowerAmpParam::k3, { 1.5f, unset, unset, unset, unset } },
        { PowerAmpParam::k4, { 8, unset, unset, unset, unset } },
        { PowerAmpParam::k5, { 1.01f, unset, unset, unset, unset } },
        { PowerAmpParam::k6, { 1.01f, unset, unset, unset, unset } },
        // Every stage of the cascade; index 11 separately below.
        { TubeParam::inputGainA, { unset, 1.5f, 1.5f, 1.5f, 1.5f } },
        { TubeParam::drive, { unset, 0.75f, 0.75f, 0.75f, 0.75f } },
        { TubeParam::outputDcTimeFactor, { unset, 3, 3, 3, 3 } },
        { TubeParam::dryHighPassCutoff, { unset, 0, 0, unset, unset } },
        { TubeParam::dryGain, { unset, 0, 0, unset, unset } },
        { TubeParam::bias, { unset, 1.11f, 1.11f, 1.11f, 1.11f } },
        { TubeParam::shiftDepth, { unset, 0.16f, 0.16f, 0.16f, 0.16f } },
        { TubeParam::gridFrequency, { unset, 3, 3, 3, 3 } },
        { TubeParam::ceiling, { unset, 8, 8, 2, 1.8f } },
    };

    for (int column = 0; column < 5; ++column)
    {
        const char* name = inlineNames[column];
        SCOPED_TRACE (name);
        auto unit = vandrel::test::makeKorvaneUnit (name);
        // The callback is generic because each model is its own type, and it is instantiated for
        // the concrete one. That is what lets the if constexpr tests below choose code by model.
        vandrel::test::withModelRuntime (unit->getModel(), [&] (const auto& m)
        {
            // Stays NaN for a model without a cascade, which is what the "stages" row expects for
            // Skanfen.
            float stages = unset;
            if constexpr (std::decay_t<decltype (m)>::withTubeCascade)
                stages = (float) m.getTubeCascade().stages.size();
            // Same order as the members table. Adding a value means adding it at the same position
            // in both, as the loop below takes its length from the table.
            const float read[] = { m.getInputGain(), m.getPreampOutputGain(), m.getOutputGain(), (float) m.getToneStackEnabled(),
                                   (float) m.getPowerAmpEnabled(), m.getMasterBoostThreshold(), m.getMasterBoostDb(),
                                   m.getMasterToneAmount(), stages };
            // Skips a row only if both sides are NaN. If just one is, the comparison runs and
            // fails, so a Skanfen that gained five stages would be reported as 5 against NaN
            // instead of passing unnoticed.
            for (size_t i = 0; i < std::size (members); ++i)
                if (! std::isnan (members[i].values[column]) || ! std::isnan (read[i]))
                    EXPECT_EQ (read[i], members[i].values[column]) << members[i].name;

            // Pointers to the model's own ranges, in the order of the ranges table, valid while
            // the callback holds the model.
            const juce::NormalisableRange<float>* held[] = { &m.getGainRange(), &m.getMasterRange(), &m.getPresenceRange(),
                                                             &m.getDepthRange(), &m.getBassRange(), &m.getMidRange(),
                                                             &m.getTrebleRange() };
            for (size_t i = 0; i < std::size (ranges); ++i)
            {
                const auto& want = ranges[i].values[column];
                // The range fields are compared exactly, without a tolerance, so a skew that is
                // recalculated and differs in its last float digit already fails.
                EXPECT_EQ (held[i]->start, want.start) << ranges[i].name;
                EXPECT_EQ (held[i]->end, want.end) << ranges[i].name;
                EXPECT_EQ (held[i]->interval, want.interval) << ranges[i].name;
                EXPECT_EQ (held[i]->skew, want.skew) << ranges[i].name;
                // With a symmetric skew the same four numbers would bend the range outwards from
                // its centre and give other values, so the flag belongs to the check.
                EXPECT_FALSE (held[i]->symmetricSkew) << ranges[i].name;
            }

            for (const auto& c : constants)
            {
                const float want = c.values[column];
                // Unlike the members loop, this one passes over an unset cell without reading the
                // model, so a wrong value there goes unreported.
                if (std::isnan (want))
                    continue;
                // Goes through each processor of a pair, so a constant that reached just one of
                // them fails. The index in the message identifies the parameter.
                auto expectPair = [&] (const auto& pair, const char* where)
                {
                    for (auto* block : pair.processors)
                        EXPECT_EQ (block->getNumberedParameter (c.setting.index), want) << where << " " << c.setting.index;
                };
                switch (c.setting.block)
                {
                    case Block::inputCap: expectPair (m.getInputCap(), "InputCap"); break;
                    case Block::toneStack: expectPair (m.getToneStack(), "ToneStack"); break;
                    case Block::powerAmp: expectPair (m.getPowerAmp(), "PowerAmp"); break;
                    case Block::tube:
                        // The discarded branch is not instantiated, so a model type without a
                        // cascade still compiles here. Its failure is reached only if a tube row
                        // gets a value in that model's column, since unset cells have already been
                        // skipped.
                        if constexpr (std::decay_t<decltype (m)>::withTubeCascade)
                            for (auto* stage : m.getTubeCascade().stages)
                                expectPair (*stage, "Tube");
                        else
                            ADD_FAILURE() << "a tube constant for a model without a cascade";
                        break;
                }
            }

            // The second stage alone holds 5.14 at index 11.
            if constexpr (std::decay_t<decltype (m)>::withTubeCascade)
            {
                const auto& stages = m.getTubeCascade().stages;
                // Index 11 differs between stages, so it cannot be a row of the constants table,
                // which expects one value for the whole cascade. With five stages, s = 1 must hold
                // 5.14 and stages 0, 2, 3 and 4 must hold 1.
                for (int s = 0; s < stages.size(); ++s)
                    for (auto* tube : stages[s]->processors)
                        EXPECT_EQ (tube->getParameter (TubeParam::inputGainB), s == 1 ? 5.14f : 1.0f) << "stage " << s;
            }
        });
    }
}

// The knob middles as the unit leaves them, and the tapered master of Kranzor.
TEST_F (KorvaneInlineModels, KnobMiddlesAndTheTaperedMaster)
{
    // Expected values for one model, first with the knobs as a new unit has them and then with the
    // master turned fully up.
    struct Case
    {
        const char* name;
        float inputGain, masterDrive, presence; // InputCap 4, the master's drive, PowerAmp 9 at knob 5
        float positionAtTen;                     // masterPosition for "master" 10
    };
    // These follow from the ranges in the test above. Kranzor's gain runs from 0 to 247.5 with
    // skew 0.27443454, so its middle is 247.5 * 0.08 = 19.8. Skanfen's master middle is 0.3 *
    // 0.0333 = 0.01, and Norlex's presence middle is -8 + 23 * 0.478 = 3. Changing a range there
    // usually means changing a number here.
    const Case cases[] = {
        { "Skanfen", 6.0f, 0.01f, 0.0f, 1.0f },
        { "Flokgan", 6.0f, 0.02f, 0.0f, 1.0f },
        { "Kranzor", 19.8f, 0.02f, 0.0f, 0.7f },
        { "Norlex", 6.0f, 0.02f, 3.0f, 1.0f },
        { "Slesla", 6.0f, 0.0055f, 3.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto unit = vandrel::test::makeKorvaneUnit (c.name);
        vandrel::test::withModelRuntime (unit->getModel(), [&] (const auto& m)
        {
            // The tolerance grows with the value, about 0.0006 for a gain of 6 and 0.002 for
            // Kranzor's 19.8, because the skewed mapping goes through logarithm and exponential.
            for (auto* block : m.getInputCap().processors)
                EXPECT_NEAR (block->getParameter (InputCapParam::gain), c.inputGain, 1e-4f * c.inputGain);
            EXPECT_NEAR (m.getMasterDrive(), c.masterDrive, 1e-6f);
            EXPECT_NEAR (m.getPowerAmp()[0].getParameter (PowerAmpParam::presence), c.presence, 1e-4f);
            // Holds for Kranzor too: its taper shows at the top of the knob, where 10 gives 0.7,
            // but not at the middle.
            EXPECT_EQ (m.getMasterPosition(), 0.5f);
        });

        // The second half goes through the unit instead of calling the model. It sets the knob,
        // runs one silent block and only then reads the position, so the order of these calls
        // matters.
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 64);
        rig.set ("master", 10.0f);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        rig.run (block);
        vandrel::test::withModelRuntime (unit->getModel(), [&] (const auto& m) { EXPECT_FLOAT_EQ (m.getMasterPosition(), c.positionAtTen); });
    }
}

TEST (KorvaneInlineData, GeneratedTables)
{
    using namespace vandrel::impulse_tables;
    // Entry 2048 is the first one after IR B, which fills 1024 to 2047 in Flokgan's table.
    for (const float* table : { Flokgan, Kranzor, Norlex, Slesla })
        EXPECT_EQ (table[2048], 0.0f);

    // Flokgan's IR B is a unit impulse.
    EXPECT_EQ (Flokgan[1024], 1.0f);
    // ASSERT stops at the first nonzero entry, which avoids up to 1023 failures for one shifted
    // table.
    for (int i = 1025; i < 2048; ++i)
        ASSERT_EQ (Flokgan[i], 0.0f) << i;

    // Each model holds its own copy of its table.
    EXPECT_EQ (Data::flokgan.impulseTable, Flokgan);
    // The address must differ while the contents agree. The comparison runs over the length of the
    // model's copy, so the generated table must be at least that long.
    Amps::Flokgan model;
    EXPECT_NE (model.getImpulseTable().data(), Flokgan);
    EXPECT_TRUE (std::equal (model.getImpulseTable().begin(), model.getImpulseTable().end(), Flokgan));
}

// One second of noise at each oversampling choice: finite and audible.
TEST_F (KorvaneInlineModels, EveryChoicePlaysFiniteAndAudible)
{
    for (const char* name : inlineNames)
        for (int choice = 0; choice <= 4; ++choice)
        {
            // A new unit for each of the 25 combinations, so no filter or convolution state
            // carries over from the previous choice.
            auto unit = vandrel::test::makeKorvaneUnit (name);
            GearUnitRig rig (*unit);
            rig.oversamplingChoice = choice;
            rig.prepare (48000.0, 512);
            auto buffer = vandrel::test::noiseBuffer (2, 48000, 0.2f, 7);
            rig.runInBlocks (buffer, { 512 });

            // Collected into one flag, so that a model that blows up gives one message instead of
            // one per sample.
            bool finite = true;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
            EXPECT_TRUE (finite) << name << " choice " << choice;
            // The last half second, past the choice's fade.
            EXPECT_GT (buffer.getRMSLevel (0, 24000, 24000), 1e-3f) << name << " choice " << choice;
            // The peak limit covers the whole second and both channels, the fade included, while
            // the level check above reads channel 0 alone.
            EXPECT_LT (vandrel::test::peakOf (buffer), 4.0f) << name << " choice " << choice;
        }
}

// At rest the output does not depend on how the host cuts the blocks: the prepared maximum, single samples
// and an uneven split agree to within float rounding of the partitioned convolutions.
TEST_F (KorvaneInlineModels, BlockSplitDoesNotChangeTheOutput)
{
    // The length is two maximum blocks, so even the reference split crosses a block boundary.
    constexpr int length = 1024, maximumBlock = 512;
    for (const char* name : inlineNames)
        for (int choice : { 0, 2 })
        {
            const auto input = vandrel::test::noiseBuffer (2, length, 0.3f, 5);
            std::vector<juce::AudioBuffer<float>> outputs;
            // The first split is the reference for the other two. No entry exceeds the prepared
            // maximum, and one pass of the uneven split covers 7 + 129 + 1 + 512 + 33 = 682 of the
            // 1024 samples.
            for (auto split : { std::initializer_list<int> { maximumBlock }, { 1 }, { 7, 129, 1, 512, 33 } })
            {
                auto unit = vandrel::test::makeKorvaneUnit (name);
                GearUnitRig rig (*unit);
                rig.oversamplingChoice = choice;
                rig.prepare (48000.0, maximumBlock);
                juce::AudioBuffer<float> silence (2, maximumBlock);
                // 12 * 512 = 6144 samples, or 128 ms at 48 kHz. The amount is the same for every
                // split, so all start from the same state.
                for (int i = 0; i < 12; ++i) // past the choice's fade
                {
                    // Cleared on each pass because the rig processes in place and the buffer may
                    // hold the previous output.
                    silence.clear();
                    rig.run (silence);
                }
                auto out = input;
                rig.runInBlocks (out, split);
                outputs.push_back (out);
            }
            // Absolute 1e-5 up to a peak of 1 and relative above it, so a peak of 2.5 allows
            // 2.5e-5.
            const float tolerance = 1e-5f * std::max (1.0f, vandrel::test::peakOf (outputs[0]));
            for (size_t k = 1; k < outputs.size(); ++k)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                        ASSERT_NEAR (outputs[k].getSample (ch, i), outputs[0].getSample (ch, i), tolerance)
                            << name << " choice " << choice << " split " << k << " sample " << i;
        }
}

TEST_F (KorvaneInlineModels, NoAllocationInProcessDeliveryAndChoiceChanges)
{
    // Skipping keeps a build that cannot count allocations from reporting a pass that proves
    // nothing.
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    for (const char* name : inlineNames)
    {
        SCOPED_TRACE (name);
        auto unit = vandrel::test::makeKorvaneUnit (name);
        vandrel::test::expectNoAllocationWhilePlaying (*unit);
    }
}
