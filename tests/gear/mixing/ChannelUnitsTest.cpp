// What the gate, the filter unit, the drum gate and the transient shaper share: names and parameter lists,
// the plain power-off pass-through, finite output at every rate, layout and block size, the same output for
// any cut of the input, and no allocation while playing or taking parameter changes.

#include "gear/GearCatalogue.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrel::test;

namespace
{
// A row that leaves out the last value keeps isInt false, so only whole-number parameters in the
// tables below spell out true.
struct Row
{
    const char* id;
    float minimum, maximum, defaultValue;
    // Decides how the tests choose values for the parameter, and must match whether the real one
    // is a juce::AudioParameterInt.
    bool isInt = false;
};

// One tested unit. The position of a row in parameters counts, because NamesAndParameterList
// compares row i with entry i of the unit's own id list.
struct Unit
{
    const char* catalogueName;
    const char* displayName;
    const char* packName;
    std::vector<Row> parameters; // in list order
};

// Must stay above units: withDv reads this vector while units is being initialised, and globals in
// one source file are initialised from top to bottom.
const std::vector<Row> dvRows { { "dvvolume", -100, 24, 0 }, { "dvrouting", 0, 4, 0, true }, { "dvsolo", 0, 1, 0, true } };

// Appends the three shared dv rows to a unit's own rows, then whatever has to follow them. Gate
// has ten rows of its own, so the dv rows land at indices 10 to 12 and dvsidechain at 13.
std::vector<Row> withDv (std::vector<Row> rows, std::vector<Row> after = {})
{
    rows.insert (rows.end(), dvRows.begin(), dvRows.end());
    rows.insert (rows.end(), after.begin(), after.end());
    return rows;
}

const Unit units[] = {
    { "Gate", "Gate", "",
      withDv ({ { "power", 0, 1, 1, true }, { "threshold", -100, 0, -35 }, { "attack", 0.1f, 200, 1 }, { "release", 2, 2000, 200 },
                { "hold", 0, 2000, 0 }, { "hp", 22, 22000, 22 }, { "lp", 22, 22000, 22000 }, { "key", 0, 1, 0, true },
                { "level", -100, 24, 0 }, { "mix", 0, 100, 100 } },
              { { "dvsidechain", 0, 1, 0, true } }) },
    { "HPLP", "HPLP", "",
      withDv ({ { "power", 0, 1, 1, true }, { "hp", 0, 1, 1, true }, { "hphz", 22, 22000, 22 }, { "hpq", 0.1f, 4, 0.7f },
                { "lp", 0, 1, 1, true }, { "lphz", 22, 22000, 22000 }, { "lpq", 0.1f, 4, 0.7f }, { "level", -100, 24, 0 },
                { "mix", 0, 100, 100 } }) },
    { "DrumGate", "DrumGate", "DRUMGATE",
      withDv ({ { "power", 0, 1, 1, true }, { "transient", 0, 10, 5 }, { "gaterelease", 0, 1000, 20 }, { "gatelin", 0, 1, 0, true },
                { "gateattack", 0, 1000, 0 }, { "bleedrelease", 0, 2000, 200 }, { "bleedhp", 22, 4000, 22 },
                { "bleedlp", 100, 22000, 22000 }, { "bleed", 0, 1, 0, true }, { "bleedmix", -24, 24, 0 }, { "bleedlin", 0, 1, 0, true },
                { "bleedshape", 0, 100, 50 }, { "detectorhp", 22, 4000, 22 }, { "detectorlp", 0.2f, 4, 0.7f }, { "gatekey", 0, 1, 0, true },
                { "bleedkey", 0, 1, 0, true }, { "threshold", -100, 0, -100 }, { "mix", 0, 100, 100 }, { "level", -12, 12, 0 } }) },
    { "Transient", "Transient+", "TRANSIENT+",
      { { "power", 0, 1, 1, true }, { "attack", -10, 10, 0 }, { "attacktime", 0, 10, 5 }, { "attackshape", 0, 10, 5 },
        { "attackhp", 22, 3000, 22 }, { "attacklp", 100, 22000, 22000 }, { "attack2x", 0, 1, 0, true }, { "sustain", -10, 10, 0 },
        { "sustaintime", 0, 10, 5 }, { "sustainshape", 0, 10, 5 }, { "sustainhp", 22, 3000, 22 }, { "sustainlp", 100, 22000, 22000 },
        { "sustain2x", 0, 1, 0, true }, { "clip", 0, 1, 1, true }, { "mix", 0, 100, 100 }, { "level", -12, 12, 0 } } },
};

struct ChannelUnits : ::testing::TestWithParam<Unit>
{
    // As a fixture member it is built before the test body runs and destroyed after the body's
    // locals, so units and rigs are created and released while JUCE is still initialised.
    juce::ScopedJuceInitialiser_GUI juce;

    std::unique_ptr<GearProcessor> make() const { return RadeRedavuvo2::builtInGearFactory().create (GetParam().catalogueName); }

    // Every parameter but "power" near its top, so each unit does something audible.
    static void setBusy (GearUnitRig& rig, const Unit& unit)
    {
        // The dv rows and each id ending in "key" keep their current values too.
        for (const auto& p : unit.parameters)
            if (juce::String (p.id) != "power" && ! juce::String (p.id).startsWith ("dv") && juce::String (p.id) != "key"
                && ! juce::String (p.id).endsWith ("key"))
                rig.set (p.id, p.isInt ? p.maximum : p.minimum + 0.7f * (p.maximum - p.minimum));
    }
};

// Takes the buffer by value because processing replaces the samples in place: the caller's input
// stays intact for comparison with the returned copy. Parameter changes are delivered before the
// block is processed.
juce::AudioBuffer<float> play (GearProcessor& unit, juce::AudioBuffer<float> buffer)
{
    juce::dsp::AudioBlock<float> block (buffer);
    unit.deliverPendingParameterChanges();
    unit.process (juce::dsp::ProcessContextReplacing<float> (block));
    return buffer;
}
} // namespace

TEST_P (ChannelUnits, NamesAndParameterList)
{
    const auto& expected = GetParam();
    auto unit = make();
    // Fatal, unlike the name checks that follow, because they and the loop dereference this
    // pointer.
    ASSERT_NE (unit->getDirtManager(), nullptr);
    EXPECT_EQ (unit->getName(), expected.displayName);
    EXPECT_EQ (unit->getPackName(), expected.packName);
    EXPECT_EQ (unit->getDirtManager()->parameterState.state.getType().toString(), expected.catalogueName);
    EXPECT_EQ (unit->getLatencySamples(), 0);

    const auto& ids = unit->getDirtManager()->parameterIds;
    for (size_t i = 0; i < expected.parameters.size(); ++i)
    {
        const auto& p = expected.parameters[i];
        EXPECT_EQ (ids[(int) i], p.id) << i;
        auto* parameter = unit->getDirtManager()->parameterState.getParameter (p.id);
        ASSERT_NE (parameter, nullptr) << p.id;
        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, p.minimum) << p.id;
        EXPECT_FLOAT_EQ (range.end, p.maximum) << p.id;
        // The default goes through the 0 to 1 scale and back, so rounding grows with the range.
        // The tolerance follows it: about 2.2 for a range of 22 to 22000, but 0.0001 for a switch.
        EXPECT_NEAR (range.convertFrom0to1 (parameter->getDefaultValue()), p.defaultValue, 1e-4f * (p.maximum - p.minimum)) << p.id;
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr, p.isInt) << p.id;
    }
    // The loop walks the expected rows only, so an id that must be absent needs its own check.
    EXPECT_FALSE (ids.contains ("dvoversampling"));

    // The layout parses and binds only the unit's parameters.
    auto layout = juce::parseXML (unit->getGuiXml());
    ASSERT_NE (layout, nullptr);
    for (auto* e : layout->getChildIterator())
        if (! e->hasTagName ("background") && ! e->hasTagName ("vu"))
            EXPECT_TRUE (unit->getDirtManager()->hasParameter (e->getStringAttribute ("id"))) << e->getStringAttribute ("id");
}

// Off, the block passes unchanged and undelayed, whatever the unit was doing.
TEST_P (ChannelUnits, PowerOffPassesTheBlockUnchanged)
{
    auto unit = make();
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    setBusy (rig, GetParam());
    // Gives the unit signal history before it is switched off, so leftover state would show in the
    // blocks below.
    rig.playNoise (4);
    rig.set ("power", 0.0f);
    for (int block = 0; block < 3; ++block)
    {
        // The seed changes with each block, so output left over from an earlier block cannot match
        // the current input.
        const auto input = noiseBuffer (2, 512, 0.5f, (unsigned) block + 20);
        ASSERT_TRUE (sameSamples (play (*unit, input), input)) << block;
    }
}

TEST_P (ChannelUnits, FiniteAtEveryRateLayoutAndBlockSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int channels : { 1, 2 })
            for (int size : { 1, 64, 512 })
            {
                auto unit = make();
                GearUnitRig rig (*unit);
                rig.prepare (rate, size, channels);
                setBusy (rig, GetParam());
                juce::AudioBuffer<float> buffer (channels, 4096);
                // Bursts of 40 loud samples start every 997 samples, five of them in 4096, at 18
                // times the level of the quiet part. The level jumps exercise gates and transient
                // detection.
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < 4096; ++i)
                        buffer.setSample (ch, i, (i % 997 < 40 ? 0.9f : 0.05f) * std::sin (0.07f * (float) i));
                rig.runInBlocks (buffer, { size });
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < 4096; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << rate << " Hz, " << channels << " ch, blocks of " << size;
            }
}

TEST_P (ChannelUnits, SameOutputForAnyBlockSplit)
{
    const auto& expected = GetParam();
    expectSameOutputForEveryBlockSplit (
        [this, &expected]
        {
            // Each call builds a new unit, so no state carries over between splits. The rig only
            // sets the parameters and ends with the lambda, while the unit is handed to the
            // caller. Zero tolerance allows no rounding difference between splits.
            auto unit = make();
            GearUnitRig rig (*unit);
            setBusy (rig, expected);
            return unit;
        },
        0, { .maximumBlock = 512, .settleBlocks = 2, .length = 2048, .tolerance = 0.0f }, expected.catalogueName);
}

TEST_P (ChannelUnits, NoAllocationWhilePlayingOrTakingChanges)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    auto unit = make();
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    auto buffer = noiseBuffer (2, 512, 0.3f);
    // One run outside the check, so that allocations made only on the first block are not counted.
    rig.run (buffer);
    for (int step = 0; step < 12; ++step)
    {
        // Over twelve steps (step * 5) % 11 gives 0, 5, 10, 4, 9 and so on, reaching all eleven
        // values, so floats make large jumps and touch both ends of their range. Ints alternate
        // between 0 and 1, which is valid for each int row. Unlike setBusy this includes power,
        // the dv rows and the keys.
        for (const auto& p : GetParam().parameters)
            rig.set (p.id, p.isInt ? (float) (step % 2) : p.minimum + (p.maximum - p.minimum) * (float) ((step * 5) % 11) / 10.0f);
        // Only the run is inside the check; the rig.set calls above are not counted.
        EXPECT_NO_ALLOCATION (rig.run (buffer));
    }
}

// GoogleTest needs unique test names made of letters, digits and underscores. The catalogue names
// meet that, whereas a display name such as "Transient+" would not.
INSTANTIATE_TEST_SUITE_P (Units, ChannelUnits, ::testing::ValuesIn (units),
                          [] (const auto& info) { return std::string (info.param.catalogueName); });
