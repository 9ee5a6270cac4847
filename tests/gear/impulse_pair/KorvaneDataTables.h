#pragma once

// Table checks that every group of models' data runs: block settings and plain members read back from the
// model the hosting unit builds, knob ranges and their half-travel values, the measures of impulse tables,
// and the output of a model with its convolution engines bypassed. A table holds one column per model.

#include "gear/impulse_pair/KorvaneProcessor.h"
#include "tests/gear/impulse_pair/KorvaneFixtures.h"
#include "tests/gear/impulse_pair/KorvaneModelChecks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

namespace vandrel::test
{
using Korvane::Block;
using korvane_test::BlockSetting;

// A cell where the model keeps the block's built-in value.
inline constexpr float dash = std::numeric_limits<float>::quiet_NaN();

inline float builtInValue (BlockSetting setting)
{
    namespace Blocks = Korvane::Blocks;
    switch (setting.block)
    {
        case Block::tube: return Blocks::Tube().getNumberedParameter (setting.index);
        case Block::toneStack: return Blocks::ToneStack().getNumberedParameter (setting.index);
        case Block::powerAmp: return Blocks::PowerAmp().getNumberedParameter (setting.index);
        case Block::inputCap: return Blocks::InputCap().getNumberedParameter (setting.index);
    }
    return 0.0f;
}

inline float builtInValue (Block block, int index)
{
    return builtInValue (BlockSetting { block, index });
}

// The value of one parameter (its name, or its number) on both blocks of a pair (both tubes of a stage).
template <typename Pair, typename Index>
void expectPairHolds (const Pair& pair, Index index, float expected, const char* where)
{
    for (auto* block : pair.processors)
    {
        if constexpr (std::is_same_v<Index, int>)
            EXPECT_EQ (block->getNumberedParameter (index), expected) << where << " " << index;
        else
            EXPECT_EQ (block->getParameter (index), expected) << where << " " << static_cast<int> (index);
    }
}

// One row of the plain members' table, one value per model.
template <size_t N>
struct MemberRow
{
    const char* name;
    std::array<float, N> values;
};

// One row of a block's settings table; a tube row is read on every stage.
template <size_t N>
struct SettingRow
{
    BlockSetting setting;
    std::array<float, N> values;
};

// Every plain member and every block setting of the tables, read back from the model that the hosting unit
// builds for each name; a dash reads the block's built-in value. The member rows name the members in this
// order: inputGain, preampOutputGain, outputGain, masterBoostThreshold, masterBoostDb, masterToneAmount,
// masterTaper, toneStackEnabled, powerAmpEnabled.
template <size_t N>
void expectDataReadBack (const std::array<const char*, N>& names, std::span<const MemberRow<N>> members,
                         std::span<const SettingRow<N>> settings)
{
    for (size_t column = 0; column < N; ++column)
    {
        SCOPED_TRACE (names[column]);
        KorvaneProcessor host (names[column]);
        withModelRuntime (host.getModel(), [&] (const auto& m)
        {
            const float read[] = { m.getInputGain(), m.getPreampOutputGain(), m.getOutputGain(), m.getMasterBoostThreshold(),
                                   m.getMasterBoostDb(), m.getMasterToneAmount(), m.getMasterTaper(),
                                   (float) m.getToneStackEnabled(), (float) m.getPowerAmpEnabled() };
            for (size_t i = 0; i < members.size() && i < std::size (read); ++i)
                EXPECT_EQ (read[i], members[i].values[column]) << members[i].name;

            for (const auto& s : settings)
            {
                const auto [block, index] = s.setting;
                const float want = std::isnan (s.values[column]) ? builtInValue (s.setting) : s.values[column];
                switch (block)
                {
                    case Block::inputCap: expectPairHolds (m.getInputCap(), index, want, "InputCap"); break;
                    case Block::toneStack: expectPairHolds (m.getToneStack(), index, want, "ToneStack"); break;
                    case Block::powerAmp: expectPairHolds (m.getPowerAmp(), index, want, "PowerAmp"); break;
                    case Block::tube:
                        if constexpr (std::decay_t<decltype (m)>::withTubeCascade)
                        {
                            for (auto* stage : m.getTubeCascade().stages)
                                expectPairHolds (*stage, index, want, "Tube");
                        }
                        else
                        {
                            EXPECT_TRUE (std::isnan (s.values[column])) << "a tube setting for a model without tubes";
                        }
                        break;
                }
            }
        });
    }
}

// What a model is built of: its shape, stage count (-1: no cascade), IR-A length (-1: no impulse pair), its
// table, and the tube's inputGainB on stage 1 and on every other stage (a dash: the block's own).
struct ModelBuild
{
    const char* name;
    Korvane::Shape shape;
    int stages, irALength;
    const float* table;
    float stageOne, others;
};

// The model that the hosting unit builds for each name, against its build and its getName.
inline void expectModelBuilds (std::span<const ModelBuild> builds)
{
    const float builtInDrive = builtInValue (Korvane::TubeParam::inputGainB);
    for (const auto& c : builds)
    {
        SCOPED_TRACE (c.name);
        KorvaneProcessor host (c.name);
        ASSERT_NE (host.getModel(), nullptr);
        EXPECT_EQ (host.getModel()->getName(), c.name);
        withModelRuntime (host.getModel(), [&] (const auto& m)
        {
            using M = std::decay_t<decltype (m)>;
            EXPECT_EQ (M::shape, c.shape);
            if constexpr (M::withImpulsePair)
            {
                EXPECT_EQ (m.getIrConvolver().getIrALength(), c.irALength);
                EXPECT_TRUE (std::equal (m.getImpulseTable().begin(), m.getImpulseTable().end(), c.table));
            }
            if constexpr (M::withTubeCascade)
            {
                const auto& stages = m.getTubeCascade().stages;
                ASSERT_EQ (stages.size(), c.stages);
                for (int s = 0; s < stages.size(); ++s)
                {
                    const float want = s == 1 ? c.stageOne : c.others;
                    expectPairHolds (*stages[s], Korvane::TubeParam::inputGainB, std::isnan (want) ? builtInDrive : want, "stage");
                }
            }
        });
    }
}

// A knob range as the data give it, and its value at half travel (knob 5; a dash: not checked).
struct KnobRange
{
    float start, end, skew, half;
};

struct ModelKnobs
{
    KnobRange gain, master, presence, depth, bass, mid, treble;
};

// Every knob of the model the hosting unit builds for `name`: the range exactly as given, the half-travel
// value right after construction (but "depth", which starts only with its first value) and after a 5, the
// start at 0 and at -3 (a pedal's gain floor there), the end at 10 and at 13. `masterAt` maps a master knob
// value to the position it plays at (a tapered master), or is empty.
inline void expectKnobRanges (const char* name, const ModelKnobs& k, std::function<float (float)> masterAt = {})
{
    KorvaneProcessor host (name);
    withModelRuntime (host.getModel(), [&] (const auto& m)
    {
        struct Knob
        {
            const char* id;
            const KnobRange& want;
            const juce::NormalisableRange<float>& held;
            std::function<float()> read;
        };
        const Knob all[] = {
            { "gain", k.gain, m.getGainRange(), [&] { return m.getInputCap()[1].getParameter (Korvane::Blocks::InputCapParam::gain); } },
            { "master", k.master, m.getMasterRange(), [&] { return m.getMasterDrive(); } },
            { "presence", k.presence, m.getPresenceRange(), [&] { return m.getPowerAmp()[1].getParameter (Korvane::Blocks::PowerAmpParam::presence); } },
            { "depth", k.depth, m.getDepthRange(), [&] { return m.getPowerAmp()[1].getParameter (Korvane::Blocks::PowerAmpParam::depth); } },
            { "bass", k.bass, m.getBassRange(), [&] { return m.getToneStack()[1].getParameter (Korvane::Blocks::ToneStackParam::bass); } },
            { "mid", k.mid, m.getMidRange(), [&] { return m.getToneStack()[1].getParameter (Korvane::Blocks::ToneStackParam::mid); } },
            { "treble", k.treble, m.getTrebleRange(), [&] { return m.getToneStack()[1].getParameter (Korvane::Blocks::ToneStackParam::treble); } },
        };
        for (const auto& knob : all)
        {
            SCOPED_TRACE (::testing::Message() << name << " " << knob.id);
            EXPECT_EQ (knob.held.start, knob.want.start);
            EXPECT_EQ (knob.held.end, knob.want.end);
            EXPECT_EQ (knob.held.skew, knob.want.skew);
            EXPECT_FALSE (knob.held.symmetricSkew);

            const float halfTolerance = 1e-4f * std::max (1.0f, std::abs (knob.want.half));
            const bool checkHalf = ! std::isnan (knob.want.half);
            if (checkHalf && juce::String (knob.id) != "depth")
                EXPECT_NEAR (knob.read(), knob.want.half, halfTolerance);
            host.parameterChanged (knob.id, 5.0f);
            if (checkHalf)
                EXPECT_NEAR (knob.read(), knob.want.half, halfTolerance);

            const bool tapered = masterAt && juce::String (knob.id) == "master";
            const bool floored = host.isPedal() && juce::String (knob.id) == "gain"; // the unit sends at least 0.8
            for (float value : { 0.0f, 10.0f, -3.0f, 13.0f })
            {
                float expected = value > 5.0f ? knob.want.end : knob.want.start;
                if (tapered)
                    expected = knob.held.convertFrom0to1 (masterAt (value));
                else if (floored && value < 0.8f)
                    expected = knob.held.convertFrom0to1 (0.08f);
                host.parameterChanged (knob.id, value);
                EXPECT_NEAR (knob.read(), expected, 1e-6f * std::max (1.0f, std::abs (expected))) << "at " << value;
            }
        }
    });
}

// What the data give of one response of a table: the peak (float and value) and the energy and sum with the
// place of their last printed digit.
struct ResponseMeasures
{
    int peakAt;
    float peak;
    double energyDb, energyStep, sum, sumStep;
};

struct TableMeasures
{
    const char* name;
    const float* table;
    int irALength;
    ResponseMeasures a, b;
    bool pastIrAHoldsData = false; // floats from irALength to 1023 hold data no model plays, instead of zeros
};

// Each table as the data give it, over the IR-A floats in use and the 1024 of IR B: the largest |x| on its
// float with its value, energy and sum rounding to their figures, a short decay (the last quarter holds
// under 0.5 % of the energy); zeros past IR A's length (none of them 0 where the table holds data there); a
// level value of 0.
inline void expectTableMeasures (std::span<const TableMeasures> tables)
{
    for (const auto& c : tables)
    {
        for (auto [response, m, begin, length] : { std::tuple { "IR A", c.a, 0, c.irALength }, { "IR B", c.b, 1024, 1024 } })
        {
            SCOPED_TRACE (::testing::Message() << c.name << " " << response);
            const float* x = c.table + begin;
            int largest = 0;
            double squares = 0.0, sum = 0.0, lastQuarter = 0.0;
            for (int i = 0; i < length; ++i)
            {
                if (std::abs (x[i]) > std::abs (x[largest]))
                    largest = i;
                squares += (double) x[i] * x[i];
                sum += x[i];
                if (i >= length * 3 / 4)
                    lastQuarter += (double) x[i] * x[i];
            }
            EXPECT_EQ (largest, m.peakAt);
            EXPECT_EQ (x[m.peakAt], m.peak);
            EXPECT_LT (std::abs (10.0 * std::log10 (squares) - m.energyDb), m.energyStep / 2);
            EXPECT_LT (std::abs (sum - m.sum), m.sumStep / 2);
            EXPECT_LT (lastQuarter, 0.005 * squares);
        }
        for (int i = c.irALength; i < 1024; ++i)
            ASSERT_EQ (c.table[i] != 0.0f, c.pastIrAHoldsData) << c.name << " float " << i;
        EXPECT_EQ (c.table[2048], 0.0f) << c.name;
    }
}

// Models whose input stage is on hold a lower gain limit above the upper one: the stage takes them as they
// are, through the whole gain travel, without a fault and without a NaN; a sine stays audible above gain 0.
inline void expectEnabledInputStagesStayFinite (std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        SCOPED_TRACE (name);
        auto unit = makeKorvaneUnit (name);
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 256);
        settleKorvaneUnit (rig, *unit, 256);
        for (float gain : { 0.0f, 0.5f, 2.0f, 5.0f, 8.0f, 10.0f })
        {
            rig.set ("gain", gain);
            const float level = sineLevel (rig, 0.05, 256);
            EXPECT_GE (level, 0.0f) << "gain " << gain;
            if (gain > 0.0f)
                EXPECT_GT (level, 1e-4f) << "gain " << gain;
        }
    }
}

// Channel 0 of a model's output for a fixed noise after `knobs` (id, value), with the convolution engines
// bypassed (they pass the block as it is once their 50 ms crossfade is over, whenever their responses
// arrive): the last 256-sample block at 48 kHz.
template <Korvane::Shape S>
std::vector<float> bypassedOutput (const Korvane::ModelDescriptor& d, std::initializer_list<std::pair<const char*, float>> knobs)
{
    Korvane::ModelRuntime<S> model (d);
    for (const auto& [id, value] : knobs)
        model.parameterChanged (id, value);
    model.prepare (48000.0, 256);
    korvane_test::Signal signal (2, 4800 + 256);
    signal.buffer.applyGain (0.2f);
    korvane_test::runBlocks (model, signal.buffer, 256, true);
    return { signal.buffer.getReadPointer (0, 4800), signal.buffer.getReadPointer (0, 4800) + 256 };
}

// Output `scaled` over output `plain`, sample by sample where `plain` is not near 0: each ratio is `ratio`
// (relative tolerance 2e-5), over more than 100 samples.
inline void expectOutputRatio (const std::vector<float>& scaled, const std::vector<float>& plain, float ratio)
{
    ASSERT_EQ (scaled.size(), plain.size());
    int compared = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        if (std::abs (plain[i]) > 1e-4f)
        {
            ASSERT_NEAR (scaled[i] / plain[i], ratio, 2e-5f * ratio) << i;
            ++compared;
        }
    EXPECT_GT (compared, 100);
}

// Channel 1 of the unit the gear factory builds for `name`, for a fixed noise at 48 kHz in 256-sample blocks,
// with the oversampling choice and the knobs (id, value) set before its impulse responses settled.
inline std::vector<float> unitNoiseOutput (const char* name, int choice,
                                           std::initializer_list<std::pair<const char*, float>> knobs = {})
{
    auto unit = makeKorvaneUnit (name);
    GearUnitRig rig (*unit);
    rig.oversamplingChoice = choice;
    rig.prepare (48000.0, 256);
    for (const auto& [id, value] : knobs)
        rig.set (id, value);
    settleKorvaneUnit (rig, *unit, 256);
    auto buffer = noiseBuffer (2, 4096, 0.3f, 9);
    rig.runInBlocks (buffer, { 256 });
    return { buffer.getReadPointer (1), buffer.getReadPointer (1) + buffer.getNumSamples() };
}

inline bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// A model without a tube cascade plays the same samples, to the bit, at every oversampling choice.
inline void expectOversamplingChoiceChangesNothing (const char* name)
{
    const auto atChoiceZero = unitNoiseOutput (name, 0);
    for (int choice = 1; choice <= 4; ++choice)
        EXPECT_TRUE (sameBits (atChoiceZero, unitNoiseOutput (name, choice))) << name << ", choice " << choice;
}
} // namespace vandrel::test
