// The mixing-unit frame: output gain, power and its latency delay, the inert common parameters, the
// oversampling menu and allocation-free audio work. A unit with identity DSP shows the frame exactly; the
// rest runs on Vraksel, the plainest real unit.

#include "gear/mixing/Vraksel.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/MenuRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using vandrel::test::GearUnitRig;
using namespace Mixing;

namespace
{
// The parameter rows the frame works with, plus "trim", the one row defined here: -24 to 24 dB,
// resting at 0.
constexpr GearTexts::ParameterRow identityRows[] = {
    mixingRows::power,
    { "trim", -24.0f, 24.0f, 0.0f, false, mixingRows::label },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
    mixingRows::dvoversampling,
};

// Ties the rows to the frame: outputParameter names the row that drives the output gain, and a
// largestStageCount of 3 allows up to 8x oversampling.
constexpr MixingUnitData identityData {
    .catalogueName = "Identity",
    .displayName = "Identity",
    .parameters = identityRows,
    .outputParameter = "trim",
    .hasMeter = true,
    .menu = MixingMenu::oversampling,
    .largestStageCount = 3,
};

// The frame around nothing: the processed path is the oversampler's round trip only.
class IdentityUnit : public MixingUnit
{
public:
    // Hands over a record of static lifetime, so it stays valid for as long as any unit built on
    // it.
    IdentityUnit() : MixingUnit (identityData) {}
};

struct MixingUnitTest : ::testing::Test
{
    // A fixture member, so JUCE is still running when the units, menus and listeners local to a
    // test are destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
};

juce::AudioBuffer<float> constant (int length, float value)
{
    // This constructor does not clear the samples, so the loop below has to fill both channels
    // completely.
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, length);
    return buffer;
}

// Channel 0 of the buffers, one after the other.
std::vector<float> joined (std::initializer_list<const juce::AudioBuffer<float>*> buffers)
{
    // Comparing two such vectors with == demands equal samples and equal lengths, but says nothing
    // about channel 1.
    std::vector<float> out;
    for (auto* b : buffers)
        out.insert (out.end(), b->getReadPointer (0), b->getReadPointer (0) + b->getNumSamples());
    return out;
}

// Counts the change gestures a parameter raises.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { starts += starting ? 1 : 0; ends += starting ? 0 : 1; }
    // Counted apart, so a gesture that is begun but not ended shows up as a difference.
    int starts = 0, ends = 0;
};
} // namespace

TEST_F (MixingUnitTest, OutputGainFollowsTheOutputParameterInDecibels)
{
    IdentityUnit unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 512);

    // Gain is 10^(dB / 20): -6 dB gives 0.5011872 and 24 dB gives 15.848932. At -100 dB and below
    // it is exactly 0 rather than a very small number.
    struct Case { float dB, gain; };
    for (const auto c : { Case { -100.0f, 0.0f }, Case { -120.0f, 0.0f }, Case { 0.0f, 1.0f }, Case { -6.0f, 0.5011872f }, Case { 24.0f, 15.848932f } })
    {
        unit.parameterChanged ("trim", c.dB); // as delivered; the knob itself stops at -24 dB
        // 1024 samples outlast the 881-sample ramp, so the last sample already has the target
        // gain.
        auto buffer = constant (1024, 0.5f);
        rig.run (buffer);
        // The tolerance scales with the gain, so for the two silent cases it is 0 and the output
        // must be exactly silent.
        EXPECT_NEAR (buffer.getSample (1, 1023), 0.5f * c.gain, 1e-6f * c.gain) << c.dB;
    }

    // A change ramps linearly over floor (44100 x 0.02f) = 881 samples.
    unit.parameterChanged ("trim", 0.0f);
    // Plays out the ramp from the last case's 24 dB down to 0 dB, so the ramp measured next starts
    // at a gain of exactly 1.
    auto settle = constant (1024, 0.5f);
    rig.run (settle);
    rig.set ("trim", -6.0f);
    auto ramp = constant (900, 1.0f);
    rig.run (ramp);
    // The first sample has already moved by one step: 1 - 0.4988128 / 881 = 0.999434.
    EXPECT_NEAR (ramp.getSample (0, 0), 1.0f - (1.0f - 0.5011872f) / 881.0f, 1e-6f);
    // Index 879 is the 880th sample, still one step above the target. Index 880 is the 881st and
    // lands on it, and from there the gain holds.
    EXPECT_GT (ramp.getSample (0, 879), 0.5011872f);
    EXPECT_FLOAT_EQ (ramp.getSample (0, 880), 0.5011872f);
    EXPECT_EQ (ramp.getSample (0, 899), ramp.getSample (0, 880));
}

TEST_F (MixingUnitTest, PowerOffPlaysTheInputDelayedByTheLatency)
{
    // Two stages: an integer latency, so the delayed input is exact.
    IdentityUnit unit;
    GearUnitRig rig (unit);
    EXPECT_EQ (unit.getLatencySamples(), 0); // before the first prepare
    rig.set ("dvoversampling", 2.0f);
    // Delivered before prepare, so the unit is prepared with two stages and its latency already
    // belongs to them.
    unit.deliverPendingParameterChanges();
    rig.prepare (44100.0, 64);
    const int latency = unit.getLatencySamples();
    // The int must equal the oversampler's own float value, which shows that no fraction was
    // dropped. The sample comparison below uses it as an index offset.
    ASSERT_EQ ((float) latency, unit.getOversampler()->getLatency());
    // With a latency of 0 the delayed input would equal the undelayed one and the test would show
    // nothing.
    ASSERT_GT (latency, 0);

    // Off, on, off: the second off period continues the input of the on period, delayed, and nothing of
    // the first off period comes back.
    auto first = vandrel::test::noiseBuffer (2, 300, 0.5f, 1);
    auto played = vandrel::test::noiseBuffer (2, 500, 0.5f, 2);
    auto second = vandrel::test::noiseBuffer (2, 300, 0.5f, 3);
    // Joined before the runs, because these process the buffers in place and overwrite the input.
    const auto input = joined ({ &played, &second });

    rig.set ("power", 0.0f);
    rig.runInBlocks (first, { 64 });
    rig.set ("power", 1.0f);
    rig.runInBlocks (played, { 64 });
    rig.set ("power", 0.0f);
    rig.runInBlocks (second, { 64 });
    // The second off period begins at index 500 of the joined input. Its first samples, up to the
    // latency, therefore come from the tail of the on period, and later ones from its own input.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (second.getSample (0, i), input[(size_t) (500 + i - latency)]) << i;
    // This unit declares a meter, so 0 here is the reading with power off, not the lack of a
    // meter.
    EXPECT_EQ (unit.getMeterValue(), 0.0f);

    // Power back on: the chain starts clean, as in a freshly prepared unit given the same blocks.
    IdentityUnit fresh;
    GearUnitRig freshRig (fresh);
    freshRig.set ("dvoversampling", 2.0f);
    fresh.deliverPendingParameterChanges();
    freshRig.prepare (44100.0, 64);
    auto again = vandrel::test::noiseBuffer (2, 256, 0.5f, 4);
    auto reference = again;
    rig.set ("power", 1.0f);
    rig.runInBlocks (again, { 64 });
    freshRig.runInBlocks (reference, { 64 });
    EXPECT_TRUE (joined ({ &again }) == joined ({ &reference }));
}

TEST_F (MixingUnitTest, CommonParametersAreKeptAndInert)
{
    VrakselProcessor plain, touched;
    // The rig is a temporary, but the prepared state lives in the unit and remains after the rig
    // is gone.
    for (auto* unit : { &plain, &touched })
        GearUnitRig (*unit).prepare (44100.0, 256);

    GearUnitRig touchedRig (touched);
    touchedRig.set ("gain", 20.0f);
    touchedRig.set ("dvvolume", -12.0f);
    touchedRig.set ("dvrouting", 3.0f);
    touchedRig.set ("dvsolo", 1.0f);
    // The audible "gain" is set on both units, which leaves the common parameters as the only
    // settings that differ.
    GearUnitRig (plain).set ("gain", 20.0f);

    // The slot's save and load of the settings text.
    auto& state = touched.getDirtManager()->parameterState;
    const auto text = state.copyState().toXmlString();
    VrakselProcessor restored;
    GearUnitRig restoredRig (restored);
    restoredRig.prepare (44100.0, 256);
    const auto tree = juce::ValueTree::fromXml (text);
    // Text that cannot be parsed yields an invalid tree with an empty type, so this stops the test
    // before such a tree replaces the state.
    ASSERT_EQ (tree.getType().toString(), "Vraksel");
    restored.getDirtManager()->parameterState.replaceState (tree);

    auto& restoredState = restored.getDirtManager()->parameterState;
    EXPECT_EQ (restoredState.getRawParameterValue ("dvvolume")->load(), -12.0f);
    EXPECT_EQ (restoredState.getRawParameterValue ("dvrouting")->load(), 3.0f);
    EXPECT_EQ (restoredState.getRawParameterValue ("dvsolo")->load(), 1.0f);

    std::vector<float> outputs[3];
    int index = 0;
    // The restored unit gets its "gain" from the saved text alone, so its match with the plain
    // unit covers that value as well as the inert ones.
    for (auto* unit : { &plain, &touched, &restored })
    {
        auto buffer = vandrel::test::noiseBuffer (2, 2048, 0.8f, 9);
        GearUnitRig (*unit).runInBlocks (buffer, { 256 });
        outputs[index++] = joined ({ &buffer });
    }
    EXPECT_TRUE (outputs[0] == outputs[1]);
    EXPECT_TRUE (outputs[0] == outputs[2]);
}

TEST_F (MixingUnitTest, OversamplingMenuShowsTheChoiceAndMovesTheParameterOnce)
{
    VrakselProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    rig.set ("dvoversampling", 2.0f);
    EXPECT_TRUE (unit.hasDrovaskMenu());

    juce::PopupMenu menu;
    // Built before the delivery further down, so the tick on 4x follows the parameter's value and
    // does not wait for the oversampler.
    unit.makeDrovaskMenu (menu);

    // Each row gives header, separator, text and tick. The choices start at row 3, so the row
    // index less 3 is the stage count, and the factor is 2 to that power: row 6 is 3 stages, 8x.
    const vandrel::test::MenuRow expected[] = {
        { true, false, "Vraksel", false },         { false, true, "", false },
        { true, false, "Oversampling", false },    { false, false, "No Oversampling", false },
        { false, false, "2x Linear Phase", false }, { false, false, "4x Linear Phase", true },
        { false, false, "8x Linear Phase", false },
    };
    const auto items = vandrel::test::menuItems (menu);
    vandrel::test::expectMenuRows (items, expected);
    // Fatal on a mismatch, since rows are picked by fixed index below.
    ASSERT_EQ (items.size(), std::size (expected));

    GestureCounter gestures;
    auto* parameter = unit.getDirtManager()->parameterState.getParameter ("dvoversampling");
    parameter->addListener (&gestures);
    // Brings the oversampler to 2 stages first, so the change to 3 can be put down to the menu
    // action.
    unit.deliverPendingParameterChanges();
    EXPECT_EQ (unit.getOversampler()->getRequestedStageCount(), 2);

    items[6].action(); // "8x Linear Phase"
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (unit.getOversampler()->getRequestedStageCount(), 2); // until the next block
    auto block = constant (64, 0.1f);
    rig.run (block);
    EXPECT_EQ (unit.getOversampler()->getRequestedStageCount(), 3);
    // The counter is destroyed before the unit, so leaving it registered would give the parameter
    // a dangling pointer.
    parameter->removeListener (&gestures);

    juce::PopupMenu after;
    unit.makeDrovaskMenu (after);
    juce::PopupMenu::MenuItemIterator it (after);
    // The first call to next moves onto row 0, so seven calls reach row 6, the 8x choice.
    for (int i = 0; i <= 6; ++i)
        it.next();
    EXPECT_TRUE (it.getItem().isTicked);

    // An action kept past its unit does nothing.
    auto action = items[3].action;
    {
        VrakselProcessor gone;
        juce::PopupMenu goneMenu;
        gone.makeDrovaskMenu (goneMenu);
        juce::PopupMenu::MenuItemIterator goneIt (goneMenu);
        for (int i = 0; i < 5; ++i)
            goneIt.next();
        // Copies the 2x action out of the scope; the menu and the unit it came from are both
        // destroyed at the closing brace.
        action = goneIt.getItem().action;
    }
    action();
}

TEST_F (MixingUnitTest, SameOutputForAnyBlockSplit)
{
    for (const int stages : { 0, 2 })
    {
        std::vector<float> outputs[3];
        // The uneven split adds up to 512 (7 + 300 + 64 + 1 + 140) and includes a one-sample
        // block; no block is larger than the prepared size.
        const std::initializer_list<int> splits[] = { { 512 }, { 1 }, { 7, 300, 64, 1, 140 } };
        for (int s = 0; s < 3; ++s)
        {
            // Each split gets its own unit, so filter and oversampler state start out alike.
            VrakselProcessor unit;
            GearUnitRig rig (unit);
            rig.set ("dvoversampling", (float) stages);
            rig.set ("gain", 24.0f);
            unit.deliverPendingParameterChanges();
            rig.prepare (44100.0, 512);
            auto buffer = vandrel::test::noiseBuffer (2, 4096, 0.7f, 5);
            rig.runInBlocks (buffer, splits[s]);
            outputs[s] = joined ({ &buffer });
        }
        // Exact equality: the block size may not even change the rounding.
        EXPECT_TRUE (outputs[0] == outputs[1]) << stages;
        EXPECT_TRUE (outputs[0] == outputs[2]) << stages;
    }
}

TEST_F (MixingUnitTest, AudioThreadWorkDoesNotAllocate)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    VrakselProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    auto buffer = vandrel::test::noiseBuffer (2, 64, 0.5f, 3);
    // Reuses one buffer, allocated before counting starts; each run works on the output of the one
    // before.
    const auto blocks = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
            rig.run (buffer);
    };

    EXPECT_NO_ALLOCATION (blocks (20));
    rig.set ("gain", 30.0f);
    rig.set ("trim", -3.0f);
    // The parameters are set outside the counted call, but the block that takes the changes up is
    // inside it.
    EXPECT_NO_ALLOCATION (blocks (1));

    // A menu choice, its delivery, the fade, the switch at silence and the fade-in.
    juce::PopupMenu menu;
    unit.makeDrovaskMenu (menu);
    juce::PopupMenu::MenuItemIterator it (menu);
    // Seven steps land on row 6, "8x Linear Phase"; the menu work itself stays outside the counted
    // calls.
    for (int i = 0; i < 7; ++i)
        it.next();
    it.getItem().action();
    // Each fade takes 8820 samples, 0.2 s at this rate. 2 x 8820 / 64 rounds down to 275, and two
    // more blocks make 277, or 17728 samples, enough for the 17640 of both fades.
    EXPECT_NO_ALLOCATION (blocks (2 * 8820 / 64 + 2));
    // Confirms that the switch really took place within the counted blocks, so the check above did
    // not pass on an unchanged oversampler.
    EXPECT_EQ (unit.getOversampler()->getCurrentStageCount(), 3);

    rig.set ("power", 0.0f);
    // Counts the step into the delayed bypass, and the last check counts the return, where the
    // chain starts clean again.
    EXPECT_NO_ALLOCATION (blocks (3));
    rig.set ("power", 1.0f);
    EXPECT_NO_ALLOCATION (blocks (3));
}
