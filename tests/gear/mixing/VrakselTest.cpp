/*
 * Checks a gear unit from the outside: what the built-in factory returns for its name, its
 * parameter table and panel XML, and then how the processor behaves. The behaviour tests drive the
 * processor through a GearUnitRig, which is prepared with a sample rate and block size before a
 * parameter is set or a block is run. Gain is followed to the shapers' target gain, signal peaks
 * to the meter value, and a constant input to its decay at the output.
 */
#include "gear/GearLayoutTable.h"
#include "gear/GearCatalogue.h"
#include "gear/mixing/Vraksel.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

using vandrel::test::GearUnitRig;

namespace
{
struct VrakselTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// The meter law itself, reachable for a table of peaks.
struct MeterProbe : VrakselProcessor
{
    using VrakselProcessor::meterValue;
};
} // namespace

TEST_F (VrakselTest, IdentityParametersAndLayout)
{
    auto unit = RadeRedavuvo2::builtInGearFactory().create ("Vraksel");
    ASSERT_NE (dynamic_cast<VrakselProcessor*> (unit.get()), nullptr);
    EXPECT_EQ (unit->getName(), "Vraksel");
    EXPECT_EQ (unit->getPackName(), "VRAKSEL");
    EXPECT_TRUE (unit->hasMeter());
    EXPECT_TRUE (unit->hasDrovaskMenu());

    auto& manager = *unit->getDirtManager();
    EXPECT_EQ (manager.parameterState.state.getType().toString(), "Vraksel");
    // The rows below are matched to the manager's lists by index, so the order of the ids is
    // checked along with their values; of the 20 ids after these seven only the number is checked.
    EXPECT_EQ (manager.parameterIds.size(), 7 + 20);

    struct Row { const char* id; float min, max, defaultValue; bool isInt; const char* label; };
    const Row rows[] = {
        { "power", 0, 1, 1, true, "Pawerewrameter 2" },     { "gain", 0, 32, 0, false, "Pawerewrameter 2" },
        { "trim", -24, 24, 0, false, "Pawerewrameter 2" },  { "dvvolume", -100, 24, 0, false, "drovaskparam" },
        { "dvrouting", 0, 4, 0, true, "Pawerewrameter 2" }, { "dvsolo", 0, 1, 0, true, "Pawerewrameter 2" },
        { "dvoversampling", 0, 3, 0, true, "Pawerewrameter 2" },
    };
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& r = rows[i];
        EXPECT_EQ (manager.parameterIds[(int) i], r.id);
        EXPECT_EQ (manager.parameterLabels[(int) i], r.label) << r.id;
        auto* p = manager.parameterState.getParameter (r.id);
        ASSERT_NE (p, nullptr) << r.id;
        EXPECT_EQ (p->getNormalisableRange().start, r.min) << r.id;
        EXPECT_EQ (p->getNormalisableRange().end, r.max) << r.id;
        EXPECT_EQ (p->convertFrom0to1 (p->getDefaultValue()), r.defaultValue) << r.id;
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr, r.isInt) << r.id;
    }
    // "dvvolume" has its centre at 0 dB.
    EXPECT_NEAR (manager.parameterState.getParameter ("dvvolume")->convertFrom0to1 (0.5f), 0.0f, 1e-3f);

    struct Widget { const char *tag, *id, *x, *y, *w, *h, *image; };
    const Widget widgets[] = {
        { "background", "FXPanel", "0", "0", "248.5", "649.0", "VrakselBG.png" },
        { "knob", "gain", "83.5", "157.5", "85", "88", "VrakselKnobGain.png" },
        { "knob", "trim", "82", "397.5", "84", "85", "VrakselKnobTrim.png" },
        { "vu", "vu", "65", "140", "26", "28", "myled.png" },
    };
    const auto xml = juce::parseXML (unit->getGuiXml());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Components");
    // Fatal, because the loop below indexes widgets by child position and would run past its end
    // on a longer list.
    ASSERT_EQ (xml->getNumChildElements(), (int) std::size (widgets));
    for (int i = 0; i < xml->getNumChildElements(); ++i)
    {
        const auto& w = widgets[i];
        const auto* e = xml->getChildElement (i);
        EXPECT_EQ (e->getTagName(), w.tag);
        for (auto [name, value] : { std::pair { "id", w.id }, { "x", w.x }, { "y", w.y }, { "w", w.w }, { "h", w.h }, { "image", w.image }, { "parameter", "" } })
        {
            // Presence is tested apart from the value, since getStringAttribute returns an empty
            // string for a missing attribute too.
            EXPECT_TRUE (e->hasAttribute (name)) << w.id << " " << name;
            EXPECT_EQ (e->getStringAttribute (name), value) << w.id << " " << name;
        }
    }
    EXPECT_EQ (xml->getChildElement (3)->getStringAttribute ("frames"), "61");
}

TEST_F (VrakselTest, GainDrivesBothShapersByItsDecibels)
{
    struct Case { float gain; double drive; };
    // The drive is 10^(1.02 * gain / 20): 10 dB gives the exponent 10.2 / 20 = 0.51 and a drive of
    // about 3.24, 32 dB gives 1.632 and about 42.85, and 0 dB leaves 1.
    for (const auto c : { Case { 0.0f, 1.0 }, Case { 32.0f, std::pow (10.0, 32.64 / 20.0) }, Case { 10.0f, std::pow (10.0, 10.2 / 20.0) } })
    {
        VrakselProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 64);
        rig.set ("gain", c.gain);
        // No block is run here, so the new gain has to be delivered before the shapers' targets
        // are read.
        unit.deliverPendingParameterChanges();
        for (auto* state : unit.getShapers().states)
            EXPECT_NEAR (state->altGain.getTarget(), c.drive, 1e-5 * c.drive) << c.gain;
    }
    EXPECT_NEAR (VrakselProcessor().driveFor (32.0f), 42.85f, 0.01f);
}

TEST_F (VrakselTest, MeterShowsHowMuchTheStripHoldsBack)
{
    MeterProbe unit;
    struct Case { float input, output, value; };
    // The expected values fit 1 - sqrt(0.6 * output / input). Equal peaks give 1 - sqrt(0.6) =
    // 0.2254, 1.0 in and 0.15 out give 1 - sqrt(0.09) = 0.7, and the value is 0 where the output
    // reaches input / 0.6. A silent input is a case of its own and gives 0.
    for (const auto c : { Case { 0.5f, 0.5f, 0.2254033f }, Case { 0.0f, 0.3f, 0.0f }, Case { 0.3f, 0.5f, 0.0f },
                          Case { 0.6f, 1.0f, 0.0f }, Case { 0.4f, 0.0f, 1.0f }, Case { 1.0f, 0.15f, 0.7f } })
        EXPECT_NEAR (unit.meterValue (c.input, c.output), c.value, 1e-6f) << c.input << " " << c.output;

    // As the slot polls it: silence reads 0; a played block the law of the meters' peaks; power off 0.
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 256);
    auto silence = juce::AudioBuffer<float> (2, 256);
    silence.clear();
    rig.run (silence);
    EXPECT_EQ (unit.getMeterValue(), 0.0f);

    rig.set ("gain", 32.0f);
    rig.playNoise (20, 256);
    // No block runs between these reads and the polled value, so both rest on the same peaks and
    // exact equality can be asked for.
    const float in = unit.getInputMeter().levels[0], out = unit.getOutputMeter().levels[0];
    EXPECT_GT (in, 0.0f);
    EXPECT_EQ (unit.getMeterValue(), unit.meterValue (in, out));
    EXPECT_GT (unit.getMeterValue(), 0.0f);

    rig.set ("power", 0.0f);
    rig.playNoise (1, 256);
    EXPECT_EQ (unit.getMeterValue(), 0.0f);
}

TEST_F (VrakselTest, DirectCurrentDecaysAtTheOutput)
{
    VrakselProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    float first = 0.0f, last = 0.0f;
    for (int block = 0; block < 172; ++block) // 2 s
    {
        // run leaves the output in the same buffer, so the constant input is written anew for each
        // block.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
        rig.run (buffer);
        (block == 0 ? first : last) = buffer.getMagnitude (0, 0, 512);
    }
    // The first block must carry signal, otherwise a unit that passes nothing would meet the
    // second limit as well.
    EXPECT_GT (first, 0.1f);
    EXPECT_LT (last, 1e-3f);
}
