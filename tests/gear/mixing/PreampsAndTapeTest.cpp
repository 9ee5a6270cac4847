// Nuvnel, Rotlan, Kliklis and Grorven Tape as their slots play them: identity, parameters and panels,
// knob laws, meters, every rate and stage count, block splits and allocation-free audio work.
#include "gear/GearCatalogue.h"
#include "gear/mixing/Grorven.h"
#include "gear/mixing/Kliklis.h"
#include "gear/mixing/Nuvnel.h"
#include "gear/mixing/Rotlan.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using vandrel::test::GearUnitRig;
using ModellingDSP::BrastokDSP::TubeChannel;

namespace
{
// Plays the four units of the table below through a GearUnitRig and compares what they show and
// compute with fixed numbers. A test creates a unit, sets parameters through the rig, delivers
// them or plays a block, and then reads the stages, ramps, meters or samples. Settings that
// prepare must already see are set and delivered before it; those whose glide or change is under
// test come after it. The rate tests reach the table through an index, the others by looping over
// it or by factory key.
struct PreampsAndTapeTest : ::testing::Test
{
    // JUCE's message manager lives as long as this member. The fixture is built before the test
    // body and destroyed after it, so a unit made in a body dies while JUCE is still up.
    juce::ScopedJuceInitialiser_GUI juce;
};

// The expected attributes of one child element of a unit's panel XML. Numbers stay text because
// the comparison is on the text: "649.0" and "649" differ. A null frames stands for an element
// without that attribute.
struct Widget
{
    const char *tag, *id, *x, *y, *w, *h, *image, *frames;
};

struct UnitCase
{
    const char* catalogueName;
    const char* name;
    const char* packName;
    std::function<bool (GearProcessor*)> isExpectedClass;
    std::vector<const char*> parameterIds;
    std::vector<Widget> widgets;
};

// A dynamic_cast of a null pointer yields null, so a null unit also counts as the wrong class.
template <typename T>
bool is (GearProcessor* p) { return dynamic_cast<T*> (p) != nullptr; }

// Must stay above the table: both are built at start-up in order of definition, and the table
// copies this list.
const std::vector<const char*> gainAndTrimIds { "power", "gain", "trim", "dvvolume", "dvrouting", "dvsolo", "dvoversampling" };

const UnitCase units[] = {
    { "Nuvnel", "Nuvnel", "NUVNEL", is<NuvnelProcessor>, gainAndTrimIds,
      { { "background", "FXPanel", "0", "0", "248.5", "649.0", "NuvnelBG.png", nullptr },
        { "knob", "trim", "79.5", "378", "89", "93", "NuvnelKnobTrim.png", nullptr },
        { "knob", "gain", "65", "120.5", "118", "132", "NuvnelKnobGain.png", nullptr },
        { "vu", "vu", "55", "100", "26", "28", "myled.png", "61" } } },
    { "Rotlan", "Rotlan", "ROTLAN", is<RotlanProcessor>, gainAndTrimIds,
      { { "background", "FXPanel", "0", "0", "248.5", "649.0", "RotlanBG.png", nullptr },
        { "knob", "gain", "133", "131.5", "91", "98", "RotlanKnobGain.png", nullptr },
        { "knob", "trim", "134.5", "365", "86", "86", "RotlanKnobTrim.png", nullptr },
        { "vu", "vu", "130", "110", "26", "28", "myled.png", "61" } } },
    { "Kliklis", "Kliklis", "Kliklis", is<KliklisProcessor>, gainAndTrimIds,
      { { "background", "FXPanel", "0", "0", "248.5", "649.0", "KliklisBG.png", nullptr },
        { "knob", "gain", "55.5", "114.5", "136", "134", "KliklisKnobGain.png", nullptr },
        { "knob", "trim", "86.5", "383", "78", "76", "KliklisKnobTrim.png", nullptr },
        { "vu", "vu", "55", "95", "26", "28", "myled.png", "61" } } },
    { "GrorvenTape", "Grorven Tape", "GRORVEN TAPE", is<GrorvenProcessor>,
      { "power", "gain", "trim", "bias", "ips", "dvvolume", "dvrouting", "dvsolo", "dvoversampling" },
      { { "background", "FXPanel", "0", "0", "248.5", "649.0", "GrorvenBG.png", nullptr },
        { "knob", "gain", "87.5", "146.5", "74", "78", "GrorvenKnobGain.png", nullptr },
        { "knob", "trim", "88", "269.5", "74", "78", "GrorvenKnobGain.png", nullptr },
        { "knob", "bias", "88", "515", "74", "78", "GrorvenKnobGain.png", nullptr },
        { "knob", "ips", "79.5", "396", "84", "78", "GrorvenKnobIPS.png", "5" },
        { "vu", "vu", "180", "175", "26", "28", "myled.png", "61" } } },
};

std::unique_ptr<GearProcessor> make (const UnitCase& u)
{
    return RadeRedavuvo2::builtInGearFactory().create (u.catalogueName);
}

// Only for units that derive from TubeChannelUnit: the cast is on a reference, so for another unit
// it throws std::bad_cast. The result belongs to the unit and must not outlive it.
const TubeChannel& tubeOf (GearProcessor& unit)
{
    return dynamic_cast<Mixing::TubeChannelUnit&> (unit).getTubeChannel();
}

std::vector<float> joined (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> out;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
    return out;
}
} // namespace

TEST_F (PreampsAndTapeTest, IdentityParametersAndPanels)
{
    for (const auto& u : units)
    {
        SCOPED_TRACE (u.catalogueName);
        auto unit = make (u);
        ASSERT_TRUE (u.isExpectedClass (unit.get()));
        EXPECT_EQ (unit->getName(), u.name);
        EXPECT_EQ (unit->getPackName(), u.packName);
        EXPECT_TRUE (unit->hasMeter());
        EXPECT_TRUE (unit->hasDrovaskMenu());

        auto& manager = *unit->getDirtManager();
        EXPECT_EQ (manager.parameterState.state.getType().toString(), u.catalogueName);
        for (size_t i = 0; i < u.parameterIds.size(); ++i)
            EXPECT_EQ (manager.parameterIds[(int) i], u.parameterIds[i]);

        juce::PopupMenu menu;
        unit->makeDrovaskMenu (menu);
        juce::PopupMenu::MenuItemIterator it (menu);
        ASSERT_TRUE (it.next());
        EXPECT_TRUE (it.getItem().isSectionHeader);
        EXPECT_EQ (it.getItem().text, u.name);

        const auto xml = juce::parseXML (unit->getGuiXml());
        ASSERT_NE (xml, nullptr);
        ASSERT_EQ (xml->getNumChildElements(), (int) u.widgets.size());
        for (int i = 0; i < xml->getNumChildElements(); ++i)
        {
            const auto& w = u.widgets[(size_t) i];
            const auto* e = xml->getChildElement (i);
            EXPECT_EQ (e->getTagName(), w.tag);
            // Only the first pair spells out its type; the other braces take theirs from it.
            // getStringAttribute returns an empty string for a missing attribute, so "parameter"
            // may be absent or empty.
            for (auto [attribute, value] : { std::pair { "id", w.id }, { "x", w.x }, { "y", w.y }, { "w", w.w }, { "h", w.h }, { "image", w.image }, { "parameter", "" } })
                EXPECT_EQ (e->getStringAttribute (attribute), value) << w.id << " " << attribute;
            EXPECT_EQ (e->getStringAttribute ("frames"), w.frames != nullptr ? w.frames : "") << w.id;
        }
    }

    // The tape unit's own knobs.
    GrorvenProcessor grorven;
    auto& state = grorven.getDirtManager()->parameterState;
    struct Row { const char* id; float min, max, defaultValue; bool isInt; };
    for (const auto r : { Row { "bias", 0, 1, 0, false }, Row { "ips", 0, 3, 2, true } })
    {
        auto* p = state.getParameter (r.id);
        ASSERT_NE (p, nullptr) << r.id;
        EXPECT_EQ (p->getNormalisableRange().start, r.min) << r.id;
        EXPECT_EQ (p->getNormalisableRange().end, r.max) << r.id;
        EXPECT_EQ (p->convertFrom0to1 (p->getDefaultValue()), r.defaultValue) << r.id;
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr, r.isInt) << r.id;
        EXPECT_EQ (grorven.getDirtManager()->parameterLabels[grorven.getDirtManager()->parameterIds.indexOf (r.id)], "Pawerewrameter 2");
    }
}

// Tube units turn the gain knob into 0.75 dB of drive per unit: 32 gives 24 dB, a factor of 15.85,
// and 16 gives 12 dB, 3.98. Rotlan's shapers take 1.5 dB per unit: 32 gives 48 dB, 251.19, and 10
// gives 15 dB, 5.62. At 0 both laws give a factor of 1.
TEST_F (PreampsAndTapeTest, GainDrivesTheTubeOrTheShapers)
{
    struct Case { const char* unit; float gain; float drive; };
    const Case cases[] = {
        { "Nuvnel", 32.0f, 15.848932f }, { "Nuvnel", 0.0f, 1.0f },       { "Kliklis", 16.0f, 3.9810717f },
        { "GrorvenTape", 32.0f, 15.848932f }, { "GrorvenTape", 0.0f, 1.0f },
        { "Rotlan", 32.0f, 251.18864f }, { "Rotlan", 0.0f, 1.0f },       { "Rotlan", 10.0f, 5.6234133f },
    };
    for (const auto& c : cases)
    {
        auto unit = RadeRedavuvo2::builtInGearFactory().create (c.unit);
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 64);
        rig.set ("gain", c.gain);
        unit->deliverPendingParameterChanges();
        // Rotlan keeps its drive in shaper states, the others in tube stages. The tolerance scales
        // with the drive: 0.0025 at 251.19, 0.00001 at 1.
        if (auto* rotlan = dynamic_cast<RotlanProcessor*> (unit.get()))
            for (auto* s : rotlan->getShapers().states)
                EXPECT_NEAR (s->altGain.getTarget(), c.drive, 1e-5f * c.drive) << c.unit << " " << c.gain;
        else
            for (const auto& s : tubeOf (*unit).stages)
                EXPECT_NEAR (s.gainRamp.getTarget(), c.drive, 1e-5f * c.drive) << c.unit << " " << c.gain;
    }

    // Rotlan's drive glides over 20 ms: 882 samples at 44.1 kHz without oversampling.
    RotlanProcessor rotlan;
    GearUnitRig rig (rotlan);
    rig.prepare (44100.0, 441);
    rig.set ("gain", 32.0f);
    // 441 + 440 = 881 samples leave the glide one short of its end, and the single sample after
    // them completes it. The first block also delivers the new gain, so the glide starts with it.
    rig.playNoise (1, 441);
    rig.playNoise (1, 440);
    EXPECT_TRUE (rotlan.getShapers().states[0]->altGain.isRamping());
    rig.playNoise (1, 1);
    EXPECT_FALSE (rotlan.getShapers().states[1]->altGain.isRamping());
    EXPECT_NEAR (rotlan.getShapers().states[1]->altGain.getCurrent(), 251.18864f, 1e-3f);
}

// The one knob moves two values in opposite directions, both linearly: bias = 0.02 + 7.98 * knob
// and grid = 1.5 - 1.3 * knob. At 0.5 that is 4.01 and 0.85.
TEST_F (PreampsAndTapeTest, TapeBiasMovesTheTubeOperatingPoint)
{
    struct Case { float knob, bias, grid; };
    for (const auto c : { Case { 1.0f, 8.0f, 0.2f }, Case { 0.0f, 0.02f, 1.5f }, Case { 0.5f, 4.01f, 0.85f } })
    {
        GrorvenProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 64);
        rig.set ("bias", 0.3f); // away from the default, so that every case is a change
        rig.set ("bias", c.knob);
        unit.deliverPendingParameterChanges();
        for (const auto& s : unit.getTubeChannel().stages)
        {
            EXPECT_NEAR (s.bias, c.bias, 1e-5f) << c.knob;
            EXPECT_NEAR (s.grid, c.grid, 1e-5f) << c.knob;
            EXPECT_NEAR (s.biasRamp.getTarget(), c.bias, 1e-5f) << c.knob;
            EXPECT_TRUE (s.smoothBias);
        }
    }
}

// The setting is delivered before prepare, so the cutoffs read afterwards have been through it.
// One oversampling stage doubles the rate: 48000 Hz becomes 96000 Hz at the filters, while the
// cutoffs stay at the voiced values.
TEST_F (PreampsAndTapeTest, VoicedGridFiltersSurviveThePrepares)
{
    struct Case { const char* unit; float cutoff1, cutoff2; };
    for (const auto c : { Case { "Nuvnel", 5.0f, 5.0f }, Case { "Kliklis", 3.0f, 3.0f }, Case { "GrorvenTape", 10.0f, 5.0f } })
    {
        auto unit = RadeRedavuvo2::builtInGearFactory().create (c.unit);
        GearUnitRig rig (*unit);
        rig.set ("dvoversampling", 1.0f);
        unit->deliverPendingParameterChanges();
        rig.prepare (48000.0, 128);
        for (const auto& s : tubeOf (*unit).stages)
        {
            EXPECT_EQ (s.gridFilter1.cutoff, c.cutoff1) << c.unit;
            EXPECT_EQ (s.gridFilter2.cutoff, c.cutoff2) << c.unit;
            EXPECT_EQ (s.gridFilter1.sampleRate, 96000.0f) << c.unit;
        }
    }
}

// The rows fit 1 - sqrt (0.6 * output / input): 0.5 and 0.5 give 1 - sqrt (0.6) = 0.2254, 1.0 and
// 0.15 give 1 - 0.3 = 0.7, and 0.3 and 0.5 land exactly on 0. An input of 0 reads 0 instead of
// dividing by it.
TEST_F (PreampsAndTapeTest, MeterComparesOutputWithInputPeaks)
{
    struct Case { float input, output, value; };
    for (const auto c : { Case { 0.5f, 0.5f, 0.2254033f }, Case { 0.3f, 0.5f, 0.0f }, Case { 0.6f, 1.0f, 0.0f },
                          Case { 0.4f, 0.0f, 1.0f }, Case { 0.0f, 0.3f, 0.0f }, Case { 1.0f, 0.15f, 0.7f } })
        EXPECT_NEAR (Mixing::outputOverInputMeter (c.input, c.output), c.value, 1e-6f) << c.input << " " << c.output;

    for (const auto& u : units)
    {
        SCOPED_TRACE (u.catalogueName);
        auto unit = make (u);
        auto& frame = dynamic_cast<Mixing::MixingUnit&> (*unit);
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 256);
        auto silence = juce::AudioBuffer<float> (2, 256);
        silence.clear();
        // With no input peak the meter must rest at 0, not at the full reading that an output of 0
        // gives otherwise.
        rig.run (silence);
        EXPECT_EQ (unit->getMeterValue(), 0.0f);

        rig.set ("gain", 20.0f);
        rig.set ("trim", -12.0f); // after the output meter: does not move the lamp
        rig.playNoise (20, 256);
        const float in = frame.getInputMeter().levels[0], out = frame.getOutputMeter().levels[0];
        // An input peak of 0 would let the comparison below pass with a meter that never moved.
        ASSERT_GT (in, 0.0f);
        EXPECT_EQ (unit->getMeterValue(), Mixing::outputOverInputMeter (in, out));

        rig.set ("power", 0.0f);
        rig.playNoise (1, 256);
        EXPECT_EQ (unit->getMeterValue(), 0.0f);
    }
}

// One test per unit, so that ctest can run them side by side: the oversampled runs cost seconds each in the
// sanitizer build.
struct EveryRateTest : ::testing::TestWithParam<int>
{
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_P (EveryRateTest, PlaysTwoSecondsAtEveryRateStageCountAndChannelCount)
{
    const auto& u = units[GetParam()];
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (int stages = 0; stages <= 3; ++stages)
            for (const int channels : { 1, 2 })
            {
                SCOPED_TRACE (juce::String (u.catalogueName) + " " + juce::String (rate) + " Hz, " + juce::String (stages) + " stages, " + juce::String (channels) + " channels");
                auto unit = make (u);
                GearUnitRig rig (*unit);
                rig.set ("dvoversampling", (float) stages);
                rig.set ("gain", 24.0f);
                // Delivered ahead of prepare, so that the unit is prepared with the stage count
                // under test rather than changing over while it plays.
                unit->deliverPendingParameterChanges();
                rig.prepare (rate, 512, channels);

                auto buffer = vandrel::test::noiseBuffer (channels, (int) (2.0 * rate), 0.5f, 3);
                rig.runInBlocks (buffer, { 512 });
                bool finite = true;
                // Folded into one flag: a stereo run at 96 kHz holds 384000 values, and one
                // assertion each would bury the report.
                for (float v : joined (buffer))
                    finite = finite && std::isfinite (v);
                EXPECT_TRUE (finite);
                // Looks only at the last 4096 samples, 93 ms at 44.1 kHz, so the unit must still
                // be sounding after two seconds; a burst at the start is not enough.
                EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples() - 4096, 4096), 0.05f);
            }
}

// The range follows the table's size, so a new row gets its own test. GoogleTest allows no spaces
// in these names, which is why they come from catalogueName and not from the shown name.
INSTANTIATE_TEST_SUITE_P (Units, EveryRateTest, ::testing::Range (0, (int) std::size (units)),
                          [] (const auto& info) { return std::string (units[info.param].catalogueName); });

TEST_F (PreampsAndTapeTest, SameOutputForAnyBlockSplit)
{
    // Bit for bit: nothing in these units depends on where a block ends (a speed change aside, whose set
    // switch waits for the next block).
    for (const auto& u : units)
        for (const int stages : { 0, 2 })
        {
            std::vector<float> outputs[3];
            // The splits ask for one block of 4096, eight times the prepared 512, then single
            // samples, then an uneven cycle. The cycle adds up to 512, so eight rounds fill the
            // 4096 samples.
            const std::initializer_list<int> splits[] = { { 4096 }, { 1 }, { 7, 300, 64, 1, 140 } };
            for (int s = 0; s < 3; ++s)
            {
                auto unit = make (u);
                GearUnitRig rig (*unit);
                rig.set ("dvoversampling", (float) stages);
                rig.set ("gain", 28.0f);
                if (unit->getDirtManager()->parameterState.getParameter ("bias") != nullptr)
                    rig.set ("bias", 0.7f);
                unit->deliverPendingParameterChanges();
                rig.prepare (44100.0, 512);
                auto buffer = vandrel::test::noiseBuffer (2, 4096, 0.7f, 5);
                rig.runInBlocks (buffer, splits[s]);
                outputs[s] = joined (buffer);
            }
            EXPECT_TRUE (outputs[0] == outputs[1]) << u.catalogueName << " " << stages;
            EXPECT_TRUE (outputs[0] == outputs[2]) << u.catalogueName << " " << stages;
        }
}

TEST_F (PreampsAndTapeTest, AudioThreadWorkDoesNotAllocate)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    for (const auto& u : units)
    {
        SCOPED_TRACE (u.catalogueName);
        auto unit = make (u);
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 64);
        auto buffer = vandrel::test::noiseBuffer (2, 64, 0.5f, 3);
        const auto blocks = [&] (int n)
        {
            for (int i = 0; i < n; ++i)
                rig.run (buffer);
        };

        EXPECT_NO_ALLOCATION (blocks (10));
        // The parameters are set outside the counted call, so only what the playing blocks do with
        // them is counted. Units without bias or ips skip those two.
        for (auto [id, value] : { std::pair { "gain", 30.0f }, { "trim", -3.0f }, { "bias", 0.8f }, { "ips", 3.0f } })
            if (unit->getDirtManager()->parameterState.getParameter (id) != nullptr)
                rig.set (id, value);
        // Delivery, the fades of a speed change and its switch.
        EXPECT_NO_ALLOCATION (blocks (2 * 3528 / 64 + 2));

        // A factor change: its fade, the switch at silence and the fade-in.
        rig.set ("dvoversampling", 3.0f);
        // 2 * 8820 samples are two stretches of 200 ms. 17640 / 64 rounds down to 275, and the 2
        // extra blocks bring the run to 17728 samples, past the end of both.
        EXPECT_NO_ALLOCATION (blocks (2 * 8820 / 64 + 2));
        // Shows that the switch fell inside the counted blocks; 3 stages mean a factor of 8.
        EXPECT_EQ (dynamic_cast<Mixing::MixingUnit&> (*unit).getOversampler()->getCurrentStageCount(), 3);

        rig.set ("power", 0.0f);
        EXPECT_NO_ALLOCATION (blocks (3));
        rig.set ("power", 1.0f);
        EXPECT_NO_ALLOCATION (blocks (3));
    }
}
