/*
 * Sends knob ids and values to a full-shape model through parameterChanged and checks which block
 * settings change and to what. A test takes a flat snapshot with settingsOf before and after a
 * change; read and settingIndex address the same setting in the live model and in that snapshot.
 * The later tests follow the master, whose value feeds the power amp, the drive and the tone
 * stack's direct share. Descriptor edits come before the model is constructed from them.
 */
#include "tests/gear/impulse_pair/KorvaneFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace korvane_test;

namespace
{
using Full = ModelRuntime<Shape::full>;

// The knobs reach the pairs only, never a tube.
float read (const Full& m, BlockSetting setting, int block)
{
    switch (setting.block)
    {
        case Block::toneStack: return m.getToneStack()[block].getNumberedParameter (setting.index);
        case Block::powerAmp: return m.getPowerAmp()[block].getNumberedParameter (setting.index);
        case Block::inputCap: return m.getInputCap()[block].getNumberedParameter (setting.index);
        case Block::tube: break;
    }
    ADD_FAILURE() << "no knob sets a tube";
    return 0.0f;
}

// Index of a setting in settingsOf's list: the two master values, then the pairs' blocks in order.
size_t settingIndex (BlockSetting setting, int block)
{
    // The offsets follow the block sizes: 2 master values, two power amps of 37, two tone stacks
    // of 19, then input caps of 8. Block 1 of the tone stack thus starts at 2 + 74 + 19 = 95, and
    // block 1 of the input cap at 2 + 74 + 38 + 8 = 122. A change in a block's parameter count or
    // in the list's order has to be repeated here, or the tests compare unrelated settings.
    const auto index = (size_t) setting.index;
    switch (setting.block)
    {
        case Block::powerAmp: return 2 + (size_t) block * 37 + index;
        case Block::toneStack: return 2 + 74 + (size_t) block * 19 + index;
        case Block::inputCap: return 2 + 74 + 38 + (size_t) block * 8 + index;
        case Block::tube: break;
    }
    ADD_FAILURE() << "no knob sets a tube";
    return 0;
}
} // namespace

// Each knob reaches one index of both blocks of one pair through its own range, and nothing else moves.
TEST (KorvaneMapping, EachKnobSetsOneIndexOfOnePairThroughItsRange)
{
    struct Case
    {
        const char* id;
        float value;
        BlockSetting setting;
        // Takes the model because the ranges belong to the built model; using the same range
        // object lets the result be compared exactly.
        std::function<float (const Full&)> expected;
    };
    // Knob values run from 0 to 10, so 3.0 is position 0.3. The rows with 13 and -3 lie outside
    // that scale and expect plain numbers, the ends at which the range stops, instead of an
    // extrapolated value.
    const Case cases[] = {
        { "bass", 3.0f, ToneStackParam::bass, [] (const Full& m) { return m.getBassRange().convertFrom0to1 (0.3f); } },
        { "mid", 7.0f, ToneStackParam::mid, [] (const Full& m) { return m.getMidRange().convertFrom0to1 (0.7f); } },
        { "treble", 2.5f, ToneStackParam::treble, [] (const Full& m) { return m.getTrebleRange().convertFrom0to1 (0.25f); } },
        { "gain", 8.0f, InputCapParam::gain, [] (const Full& m) { return m.getGainRange().convertFrom0to1 (0.8f); } },
        { "depth", 1.0f, PowerAmpParam::depth, [] (const Full& m) { return m.getDepthRange().convertFrom0to1 (0.1f); } },
        { "presence", 9.0f, PowerAmpParam::presence, [] (const Full& m) { return m.getPresenceRange().convertFrom0to1 (0.9f); } },
        { "gain", 13.0f, InputCapParam::gain, [] (const Full&) { return 23.0f; } },
        { "treble", -3.0f, ToneStackParam::treble, [] (const Full&) { return -0.93f; } },
        { "master", 7.5f, PowerAmpParam::master, [] (const Full&) { return 0.75f; } }, // the position, not the drive
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.id << " " << c.value);
        Full m (fixture (Shape::full));
        const auto before = settingsOf (m);
        m.parameterChanged (c.id, c.value);
        auto after = settingsOf (m);

        const float expected = c.expected (m);
        // Guards the case itself: if the knob value landed on the setting the model starts with,
        // the checks below would pass without any delivery.
        EXPECT_NE (read (m, c.setting, 0), before[settingIndex (c.setting, 0)]) << "a change to test";
        for (int block = 0; block < 2; ++block)
        {
            EXPECT_EQ (read (m, c.setting, block), expected) << block;
            // Puts the old value back once it is checked, so the comparison of the whole lists at
            // the end covers just the settings this knob must leave alone.
            after[settingIndex (c.setting, block)] = before[settingIndex (c.setting, block)];
        }
        // The id is a plain char pointer, so it is wrapped in a String to compare text and not
        // addresses. The master also moves the position and the drive, the first two entries of
        // the list, which are checked here and then restored like the block settings.
        if (juce::String (c.id) == "master")
        {
            EXPECT_EQ (m.getMasterPosition(), 0.75f);
            EXPECT_EQ (m.getMasterDrive(), m.getMasterRange().convertFrom0to1 (0.75f));
            after[0] = before[0];
            after[1] = before[1];
        }
        // For the master this also requires that the fixture's own tone amount leaves the direct
        // share unwritten.
        EXPECT_EQ (after, before) << "only the knob's own index moves";
    }
}

TEST (KorvaneMapping, OtherIdsChangeNothingAndEqualValuesAreSentAgain)
{
    Full m (fixture (Shape::full));
    const auto before = settingsOf (m);
    // Ids match exactly: a capital letter or a trailing space makes an unknown id. None of the
    // three values is the knob middle, so an id matched by mistake would show up as a change.
    for (const char* id : { "tone", "power", "Gain", "master ", "" })
        for (float value : { 0.0f, 1.0f, 10.0f })
            m.parameterChanged (id, value);
    EXPECT_EQ (settingsOf (m), before);

    // A value equal to the last one still goes out: overwrite the block behind the model's back and send
    // the same knob value again.
    m.parameterChanged ("bass", 3.0f);
    const float sent = m.getToneStack()[1].getParameter (ToneStackParam::bass);
    m.getToneStack()[1].setParameter (ToneStackParam::bass, 0.99f);
    m.parameterChanged ("bass", 3.0f);
    EXPECT_EQ (m.getToneStack()[1].getParameter (ToneStackParam::bass), sent);
}

// The master's second path: above the threshold it opens the tone stack's direct share, up to the amount at
// position 1; an amount of 0 sends nothing.
TEST (KorvaneMapping, MasterDrivesTheToneStackDirectShareAboveTheThreshold)
{
    struct Case
    {
        float threshold, amount, master;
        std::optional<float> expected; // none: index 14 is not written
    };
    // The share is amount * (position - threshold) / (1 - threshold), held between 0 and the
    // amount. With 0.6, 0.355 and master 7.5 that is 0.355 * 0.15 / 0.4 = 0.133125; master 12
    // stops at the full 0.2.
    const Case cases[] = {
        { 0.5f, 0.2f, 7.5f, 0.1f },
        { 0.5f, 0.2f, 5.0f, 0.0f },
        { 0.5f, 0.2f, 2.0f, 0.0f },
        { 0.5f, 0.2f, 10.0f, 0.2f },
        { 0.5f, 0.2f, 12.0f, 0.2f },
        { 0.6f, 0.355f, 7.5f, 0.133125f },
        { 0.5f, 0.0f, 7.5f, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.threshold << " " << c.amount << " master " << c.master);
        auto d = fixture (Shape::full);
        d.masterBoostThreshold = c.threshold;
        d.masterToneAmount = c.amount;
        Full m (d);
        // A marker no case expects as a result: it tells a written 0 from no write at all, and
        // must survive when the amount is 0.
        m.getToneStack()[0].setParameter (ToneStackParam::directWeight, 0.77f);
        m.getToneStack()[1].setParameter (ToneStackParam::directWeight, 0.77f);

        m.parameterChanged ("master", c.master);
        for (int block = 0; block < 2; ++block)
            EXPECT_NEAR (m.getToneStack()[block].getParameter (ToneStackParam::directWeight), c.expected.value_or (0.77f), 1e-6f);
    }

    // Outside the knob's scale the position is kept as it is; the range and the tone path clamp.
    auto d = fixture (Shape::full);
    d.masterToneAmount = 0.2f;
    Full m (d);
    m.parameterChanged ("master", 12.0f);
    EXPECT_FLOAT_EQ (m.getMasterPosition(), 1.2f);
    EXPECT_FLOAT_EQ (m.getPowerAmp()[0].getParameter (PowerAmpParam::master), 1.2f);
    EXPECT_EQ (m.getMasterDrive(), m.getMasterRange().end);
}

TEST (KorvaneMapping, TaperedMastersBendTheUpperHalfOfTheKnob)
{
    struct Case
    {
        float taper, master, position;
    };
    // Up to position 0.5 the taper has no effect. Above it the slope drops to 0.4 for taper 2 and
    // 0.3 for taper 1.5: master 7.5 with taper 2 gives 0.5 + 0.25 * 0.4 = 0.6. Taper 0 keeps the
    // knob straight.
    const Case cases[] = {
        { 2.0f, 10.0f, 0.7f }, { 2.0f, 7.5f, 0.6f }, { 2.0f, 5.0f, 0.5f }, { 2.0f, 4.0f, 0.4f },
        { 1.5f, 10.0f, 0.65f }, { 1.5f, 5.0f, 0.5f }, { 1.5f, 4.0f, 0.4f },
        { 0.0f, 10.0f, 1.0f }, { 0.0f, 4.0f, 0.4f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "taper " << c.taper << " master " << c.master);
        auto d = fixture (Shape::full);
        d.masterTaper = c.taper;
        d.masterToneAmount = 0.33f;
        Full m (d);
        m.parameterChanged ("master", c.master);
        EXPECT_FLOAT_EQ (m.getMasterPosition(), c.position);
        EXPECT_FLOAT_EQ (m.getPowerAmp()[1].getParameter (PowerAmpParam::master), c.position);
        EXPECT_EQ (m.getMasterDrive(), m.getMasterRange().convertFrom0to1 (m.getMasterPosition()));
        // The direct share follows the bent position, not the raw knob: taper 2 at master 10 gives
        // 0.33 * 0.2 / 0.5 = 0.132, where the raw position would give the whole 0.33.
        EXPECT_NEAR (m.getToneStack()[1].getParameter (ToneStackParam::directWeight), 0.33f * std::max (0.0f, c.position - 0.5f) / 0.5f, 1e-6f);
    }
}
