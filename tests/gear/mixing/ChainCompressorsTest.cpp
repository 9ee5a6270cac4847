// Trekmar, Spura and Savper as their slots play them: identity, parameters and panels, the knob laws that
// reach the compressor chain, the link and its menus, the needle meter, the dry path's alignment, every
// rate, stage count and block size, long blocks, and allocation-free audio work.
#include "gear/GearCatalogue.h"
#include "dsp/SimpleBlockSteps.h"
#include "gear/mixing/Savper.h"
#include "gear/mixing/Spura.h"
#include "gear/mixing/Trekmar.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/MenuRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using CompressorV2Param = ModellingDSP::BrastokDSP::CompressorV2Param;
using DCBlockerParam = ModellingDSP::BrastokDSP::DCBlockerParam;
using FilterParam = ModellingDSP::BrastokDSP::FilterParam;

using vandrel::test::GearUnitRig;
using vandrel::test::MenuRow;
using vandrel::test::expectMenuRows;
using vandrel::test::menuItems;
using ModellingDSP::BrastokDSP::AnalogCompressorV2;
using ModellingDSP::BrastokDSP::CompressorChain;
using ModellingDSP::BrastokDSP::ConsoleEQ;

namespace
{
// The units here use parameters, timers and menus, so each test runs with JUCE's message manager
// set up. The calling thread plays both the message thread and, through the rig, the audio thread.
struct ChainCompressorsTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// What a parameter has to look like from outside. All three numbers are in the knob's own units,
// not JUCE's normalised 0 to 1.
struct Row
{
    const char* id;
    float min, max, defaultValue;
    bool isInt;
};

// One element of a panel's XML, with attributes kept as text so that they are compared exactly as
// written. For parameter only its presence counts: nullptr means the attribute must be missing, ""
// that it must be there. optionName and optionValue hold one further attribute, or nullptr for
// none.
struct Widget
{
    const char *tag, *id, *parameter, *x, *y, *w, *h, *image, *optionName, *optionValue;
};

// Order matters in both lists: rows are matched to the unit's parameter ids by index, and widgets
// to the children of its XML root.
struct UnitCase
{
    const char* name;
    std::vector<Row> rows;
    std::vector<Widget> widgets;
};

// Rows that the three units have in common: power opens each list and the four dv rows close it.
const Row power { "power", 0, 1, 1, true }, dvvolume { "dvvolume", -100, 24, 0, false }, dvrouting { "dvrouting", 0, 4, 0, true },
          dvsolo { "dvsolo", 0, 1, 0, true }, dvoversampling { "dvoversampling", 0, 3, 0, true };

// Several tests loop over this table, and the suite for every rate takes its index range and test
// names from it, so a unit added here is picked up by all of them.
const UnitCase units[] = {
    { "Trekmar",
      { power, { "link", 0, 1, 1, true }, { "input", -50, 0, -35, false }, { "output", -50, 0, -12, false }, { "mix", 0, 100, 100, false },
        { "ratio", 0, 4, 0, true }, { "attack", 1, 7, 4, false }, { "release", 1, 7, 4, false }, dvvolume, dvrouting, dvsolo, dvoversampling },
      { { "background", "FX Panel", nullptr, "0", "0", "248.5", "649.0", "TrekmarBG.png", nullptr, nullptr },
        { "hotspot", "ratio", "", "7", "556.5", "228", "56", "TrekmarButtonRatio.png", "hotspots", "24,28,77,63;107,28,77,63;193,28,77,63;278,28,77,63;361,28,77,63" },
        { "knob", "attack", "", "25.5", "474", "70", "68", "TrekmarKnobAttack.png", nullptr, nullptr },
        { "knob", "release", "", "152.5", "474", "70", "68", "TrekmarKnobAttack.png", nullptr, nullptr },
        { "knob", "input", "", "66.5", "199", "114", "115", "TrekmarKnobInput.png", nullptr, nullptr },
        { "knob", "output", "", "67.5", "345.5", "114", "115", "TrekmarKnobInput.png", nullptr, nullptr },
        { "knob", "mix", "", "96", "478.5", "54", "55", "TrekmarKnobMix.png", nullptr, nullptr },
        { "vu", "vu", "", "11", "25", "225", "138", "TrekmarVU.png", nullptr, nullptr } } },
    { "Spura",
      { power, { "peakreduction", 0, 100, 50, false }, { "gain", 0, 100, 30, false }, { "mix", 0, 100, 100, false }, { "limit", 0, 1, 0, true },
        dvvolume, dvrouting, dvsolo, dvoversampling },
      { { "background", "FX Panel", "", "0", "0", "248.5", "649.0", "SpuraBG.png", nullptr, nullptr },
        { "knob", "gain", "", "54", "195", "145", "139", "SpuraKnob.png", nullptr, nullptr },
        { "knob", "peakreduction", "", "54", "333", "145", "139", "SpuraKnob.png", nullptr, nullptr },
        { "toggle", "limit", "", "72.5", "490", "55", "86", "SpuraSwitch.png", nullptr, nullptr },
        { "vu", "vu", "", "10.5", "24.5", "225", "138", "SpuraVU.png", nullptr, nullptr },
        { "knob", "mix", "", "147.5", "508.5", "54", "55", "SpuraMix.png", nullptr, nullptr } } },
    { "Savper",
      { power, { "output", -24, 24, 0, false }, { "threshold", -50, 0, 0, false }, { "mix", 0, 100, 100, false }, { "compression", 1, 24, 4.5f, false },
        dvvolume, dvrouting, dvsolo, dvoversampling },
      { { "background", "AmpPanel", "", "0", "0", "248.5", "649.0", "savperBG.png", nullptr, nullptr },
        { "knob", "threshold", "", "88", "246.5", "73", "77", "savperKnobGain.png", "text", "db" },
        { "knob", "mix", "", "141.5", "491", "73", "77", "savperKnobGain.png", "text", "%" },
        { "knob", "output", "", "35.5", "491", "73", "77", "savperKnobGain.png", "text", "db" },
        { "knob", "compression", "", "72.5", "353.5", "103", "108", "savperKnobCompression.png", nullptr, nullptr },
        { "vu", "vu", "", "25", "106.5", "196", "127", "savperVU.png", nullptr, nullptr } } },
};

// Units come from the catalogue by name, as a slot would get them, and the caller owns the result.
// The type is the general GearProcessor, which is why frameOf and leftCompressor cast.
std::unique_ptr<GearProcessor> make (const char* name)
{
    return RadeRedavuvo2::builtInGearFactory().create (name);
}

// The cast is to a reference, so a unit of another type throws std::bad_cast here instead of
// handing on a null pointer.
Mixing::ChainCompressor& frameOf (GearProcessor& unit)
{
    return dynamic_cast<Mixing::ChainCompressor&> (unit);
}

// Compressor 0 of the pair, for checks where one side is enough; tests of both sides loop over
// compressors themselves. The reference is good only while the unit lives.
const AnalogCompressorV2& leftCompressor (const GearProcessor& unit)
{
    return *dynamic_cast<const Mixing::ChainCompressor&> (unit).getChain().compressor.compressors[0];
}

// The raw value of a JUCE parameter is in its own units, so this is decibels and needs no
// conversion. It shows the parameter, which can be ahead of the gain the unit is using.
float outputDb (GearProcessor& unit)
{
    return unit.getDirtManager()->parameterState.getRawParameterValue ("output")->load();
}

// Counts the change gestures a parameter raises.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // JUCE passes true when a gesture begins and false when it ends. One complete gesture leaves
    // both counters at 1, and unequal counters would reveal one left open.
    void parameterGestureChanged (int, bool starting) override { starts += starting ? 1 : 0; ends += starting ? 0 : 1; }
    int starts = 0, ends = 0;
};

// Stops at the first NaN or infinity. A buffer without samples counts as finite.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

juce::AudioBuffer<float> silence (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // A new AudioBuffer holds whatever was in memory, so without this the silence would be random.
    buffer.clear();
    return buffer;
}
} // namespace

TEST_F (ChainCompressorsTest, IdentityParametersAndPanels)
{
    for (const auto& u : units)
    {
        SCOPED_TRACE (u.name);
        auto unit = make (u.name);
        // The pointer form of the cast gives null for a wrong type and for an empty result alike.
        // Asserting here ends the test before the lines below use the unit.
        ASSERT_NE (dynamic_cast<Mixing::ChainCompressor*> (unit.get()), nullptr);
        EXPECT_EQ (unit->getName(), u.name);
        EXPECT_EQ (unit->getPackName(), u.name);
        EXPECT_TRUE (unit->hasMeter());
        EXPECT_TRUE (unit->hasDrovaskMenu());

        auto& manager = *unit->getDirtManager();
        EXPECT_EQ (manager.parameterState.state.getType().toString(), u.name);
        // Goes by the expected rows, so it fixes the order of the ids as well as their names:
        // "power" has to be at index 0.
        for (size_t i = 0; i < u.rows.size(); ++i)
        {
            const auto& r = u.rows[i];
            EXPECT_EQ (manager.parameterIds[(int) i], r.id);
            auto* p = manager.parameterState.getParameter (r.id);
            ASSERT_NE (p, nullptr) << r.id;
            EXPECT_EQ (p->getNormalisableRange().start, r.min) << r.id;
            EXPECT_EQ (p->getNormalisableRange().end, r.max) << r.id;
            // The default is stored normalised and goes through the range on its way back, so it
            // is compared with float tolerance, while the ends of the range are compared exactly.
            EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), r.defaultValue) << r.id;
            // Whether a parameter is a JUCE integer parameter is part of the contract: Trekmar's
            // "ratio" must be one, its "attack" must not.
            EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr, r.isInt) << r.id;
        }

        const auto xml = juce::parseXML (unit->getGuiXml());
        ASSERT_NE (xml, nullptr);
        // Has to be an assertion, since the loop uses the child's index to read u.widgets.
        ASSERT_EQ (xml->getNumChildElements(), (int) u.widgets.size());
        for (int i = 0; i < xml->getNumChildElements(); ++i)
        {
            const auto& w = u.widgets[(size_t) i];
            const auto* e = xml->getChildElement (i);
            EXPECT_EQ (e->getTagName(), w.tag);
            // Every attribute in this list is required with its exact text, so "649.0" would not
            // match "649". "parameter" is left out because only its presence is checked, just
            // below.
            for (auto [attribute, value] : { std::pair { "id", w.id }, { "x", w.x }, { "y", w.y }, { "w", w.w }, { "h", w.h }, { "image", w.image } })
                EXPECT_EQ (e->getStringAttribute (attribute), value) << w.id << " " << attribute;
            EXPECT_EQ (e->hasAttribute ("parameter"), w.parameter != nullptr) << w.id;
            // Trekmar's hotspot list and the "text" of three Savper knobs are checked here; the
            // other widgets name no option.
            if (w.optionName != nullptr)
                EXPECT_EQ (e->getStringAttribute (w.optionName), w.optionValue) << w.id;
        }
    }
}

TEST_F (ChainCompressorsTest, NeedleMeter)
{
    struct Case { float reductionDb, value, tolerance; };
    // The argument is the share of level removed, 1 - 10^(-dB / 20). At 6 dB that is 1 - 0.501 =
    // 0.499, and the needle stands at 0.431. At 20 dB it is 0.9 and the needle reaches 0.1, where
    // it stays for 40 dB.
    for (const auto c : { Case { 0.0f, 0.7f, 1e-6f }, Case { 6.0f, 0.431f, 1e-3f }, Case { 10.0f, 0.289f, 1e-3f }, Case { 3.0f, 0.558f, 1e-3f },
                          Case { 20.0f, 0.1f, 1e-6f }, Case { 40.0f, 0.1f, 1e-6f } })
        EXPECT_NEAR (Mixing::compressorNeedle (1.0f - std::pow (10.0f, -c.reductionDb / 20.0f)), c.value, c.tolerance) << c.reductionDb;
    EXPECT_FLOAT_EQ (Mixing::compressorNeedle (-0.5f), 0.7f); // no reading below zero reduction
    EXPECT_FLOAT_EQ (Mixing::compressorNeedle (1.5f), 0.1f);

    // Each unit goes through rest, compression and power off. Savper alone has a "threshold", with
    // a default of 0 dB, so it is lowered before the loud noise.
    for (const auto& u : units)
    {
        SCOPED_TRACE (u.name);
        auto unit = make (u.name);
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 256);
        auto quiet = silence (2, 256);
        rig.run (quiet);
        EXPECT_FLOAT_EQ (unit->getMeterValue(), 0.7f);

        // Loud noise: the needle follows the chain's reading.
        if (unit->getDirtManager()->hasParameter ("threshold"))
            rig.set ("threshold", -30.0f);
        auto loud = vandrel::test::noiseBuffer (2, 8192, 0.9f, 4);
        rig.runInBlocks (loud, { 256 });
        // Read after the last block, with nothing played in between, so the needle can be compared
        // exactly. The check that the reading exceeds 0.05 keeps a chain that does not compress
        // from passing with its needle at rest.
        const float reading = frameOf (*unit).getChain().getMeter();
        EXPECT_GT (reading, 0.05f);
        EXPECT_EQ (unit->getMeterValue(), Mixing::compressorNeedle (reading));

        // Off and idle are different readings: without power the meter gives 0, while a powered
        // unit in silence rests at 0.7. A block has to run before the meter shows it.
        rig.set ("power", 0.0f);
        rig.run (quiet);
        EXPECT_EQ (unit->getMeterValue(), 0.0f);
    }
}

// The unit is neither prepared nor sent a change, so these values are what the constructor alone
// leaves behind.
TEST_F (ChainCompressorsTest, TrekmarStartsOnChoiceZero)
{
    TrekmarProcessor unit;
    const auto& chain = unit.getChain();
    EXPECT_FALSE (chain.enabled);
    EXPECT_TRUE (chain.compressor.linked);
    EXPECT_EQ (unit.getRatioChoice(), 0);
    // The gains are the knob defaults in linear form: 10^(-35 / 20) = 0.01778 for "input" and
    // 10^(-12 / 20) = 0.2512 for "output".
    EXPECT_FLOAT_EQ (unit.getInputGain().getTarget(), 0.017782794f);
    EXPECT_FLOAT_EQ (unit.getUnitOutputGain().getTarget(), 0.25118864f);

    struct Case { CompressorV2Param index; float value; };
    // Both compressors are checked, since a setting that reached only one of them would make the
    // two sides compress differently.
    for (const auto* comp : chain.compressor.compressors)
        for (const auto c : { Case { CompressorV2Param::threshold, -48.0f }, Case { CompressorV2Param::ratio, 3.5f },
                              Case { CompressorV2Param::attack, 0.8f }, Case { CompressorV2Param::release, 200.0f },
                              Case { CompressorV2Param::kneeWidth, 3.0f }, Case { CompressorV2Param::mix, 1.0f },
                              Case { CompressorV2Param::secondStageOn, 1.0f }, Case { CompressorV2Param::attack2, 60.0f },
                              Case { CompressorV2Param::gainExponent, 1.0f }, Case { CompressorV2Param::releaseModulationScale, -0.2f },
                              Case { CompressorV2Param::adaptiveBlendOn, 1.0f }, Case { CompressorV2Param::blendScale, 0.61f },
                              Case { CompressorV2Param::stored28, 0.2f }, Case { CompressorV2Param::keyGainShaping, 1.0f },
                              Case { CompressorV2Param::stage2TimesStage1, 0.0f } })
            EXPECT_NEAR (comp->getParameter (c.index), c.value, 1e-5f) << static_cast<int> (c.index);
}

TEST_F (ChainCompressorsTest, TrekmarKnobLaws)
{
    // {ratio choice, attack knob, release knob} -> attack ms, release ms, "autoMax".
    struct Case { int choice; float attack, release, attackMs, releaseMs, autoMax; };
    // Turning the knobs up shortens the times. At release 7 the time is 0.15 of that at 4, so 200
    // ms becomes 30 ms in choice 0 and 70 ms becomes 10.5 ms in choice 4. "autoMax" drops to nine
    // tenths there, 0.61 to 0.549 and 0.21 to 0.189. A release of -1 means that the time is not
    // checked.
    const Case cases[] = {
        { 0, 1.0f, 1.0f, 1.0f, 5000.0f, 0.61f },  { 0, 4.0f, 4.0f, 0.8f, 200.0f, 0.61f }, { 0, 7.0f, 7.0f, 0.03f, 30.0f, 0.549f },
        { 1, 4.0f, 7.0f, 0.8f, 30.0f, 0.549f },   { 2, 4.0f, 2.0f, 0.8f, -1.0f, 0.61f },  { 3, 4.0f, 7.0f, 0.8f, 30.0f, 0.549f },
        { 3, 4.0f, 3.0f, 0.8f, -1.0f, 0.61f },    { 4, 4.0f, 7.0f, 2.0f, 10.5f, 0.189f }, { 4, 4.0f, 4.0f, 2.0f, 70.0f, 0.21f },
    };
    for (const auto& c : cases)
    {
        // A new unit for each case, so that no knob or ratio from the case before can affect the
        // result.
        TrekmarProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 64);
        rig.set ("ratio", (float) c.choice);
        rig.set ("attack", c.attack);
        rig.set ("release", c.release);
        // No block is played here, so the changes are delivered by hand before the compressors are
        // read.
        unit.deliverPendingParameterChanges();
        const auto what = juce::String (c.choice) + " " + juce::String (c.attack) + " " + juce::String (c.release);
        for (const auto* comp : unit.getChain().compressor.compressors)
        {
            // The tolerance grows with the value, because the times run from 0.03 ms to 5000 ms
            // and one fixed margin could not suit both ends.
            EXPECT_NEAR (comp->getParameter (CompressorV2Param::attack), c.attackMs, 1e-4f * c.attackMs) << what;
            if (c.releaseMs > 0.0f)
                EXPECT_NEAR (comp->getParameter (CompressorV2Param::release), c.releaseMs, 1e-4f * c.releaseMs) << what;
            EXPECT_NEAR (comp->getParameter (CompressorV2Param::blendScale), c.autoMax, 1e-6f) << what;
        }
    }

    // Choosing a configuration re-applies the stored knobs: choice 4, then back to 0.
    TrekmarProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    // "release" is moved before "ratio", so the configuration arrives when the knob already stands
    // at 7 and has to take it into account.
    rig.set ("release", 7.0f);
    rig.set ("ratio", 4.0f);
    unit.deliverPendingParameterChanges();
    // 10.5 ms is choice 4's time for release 7. If the stored knob were ignored, the release would
    // not match it; at knob 4, for instance, this choice gives 70 ms.
    EXPECT_NEAR (leftCompressor (unit).getParameter (CompressorV2Param::release), 10.5f, 1e-4f);
    EXPECT_NEAR (leftCompressor (unit).getParameter (CompressorV2Param::threshold), -55.0f, 1e-6f);
    rig.set ("ratio", 0.0f);
    unit.deliverPendingParameterChanges();
    // Back in choice 0 the same knob means 30 ms again, and the attack and threshold of choice 4
    // must be gone too.
    EXPECT_NEAR (leftCompressor (unit).getParameter (CompressorV2Param::release), 30.0f, 1e-4f);
    EXPECT_NEAR (leftCompressor (unit).getParameter (CompressorV2Param::attack), 0.8f, 1e-5f);
    EXPECT_NEAR (leftCompressor (unit).getParameter (CompressorV2Param::threshold), -48.0f, 1e-6f);
}

TEST_F (ChainCompressorsTest, TrekmarLinkMovesOutputOnTheMessageThread)
{
    // While linked, "output" becomes -(input + 50) / 2: an input of -20 gives -15 and one of 0
    // gives -25. The unlinked case has to keep the -12 that the setup leaves.
    struct Case { bool link; float input, output; };
    for (const auto c : { Case { true, -50.0f, 0.0f }, Case { true, -35.0f, -7.5f }, Case { true, -20.0f, -15.0f }, Case { true, 0.0f, -25.0f },
                          Case { false, -20.0f, -12.0f } })
    {
        TrekmarProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 64);
        rig.set ("link", c.link ? 1.0f : 0.0f);
        rig.set ("input", -10.0f); // away from the default, so that every case is a change
        auto block = silence (2, 64);
        rig.run (block);
        // Uses up the link work caused by the -10 above, which would otherwise mix with the change
        // under test. While linked this moves "output" to -20, so it is put back to -12 next.
        unit.applyLinkedOutput();
        rig.set ("output", -12.0f);
        rig.run (block);

        GestureCounter gestures;
        int notifications = 0;
        auto* output = unit.getDirtManager()->parameterState.getParameter ("output");
        // Added only after the setup, so that the counters see nothing but the change under test.
        output->addListener (&gestures);
        unit.getDirtManager()->hostProcessor = &unit;
        unit.getDirtManager()->onParameterChanged = [&] { ++notifications; };

        rig.set ("input", c.input);
        EXPECT_EQ (outputDb (unit), -12.0f); // nothing moves on the thread of the change
        rig.run (block);
        EXPECT_EQ (outputDb (unit), -12.0f); // nor on the audio thread
        unit.applyLinkedOutput();            // the unit's timer on the message thread
        EXPECT_NEAR (outputDb (unit), c.output, 1e-4f) << c.input;
        EXPECT_EQ (gestures.starts, c.link ? 1 : 0);
        EXPECT_EQ (gestures.ends, c.link ? 1 : 0);
        // An "output" that already stood at its linked value would not change and so would not
        // notify: an "input" of -26 would give exactly -12. No linked case in the list does that,
        // so they all expect 2.
        EXPECT_EQ (notifications, c.link && c.output != -12.0f ? 2 : 1); // "input", then "output"
        // The parameter has moved, but the gain used for audio is read only after another block.
        rig.run (block);
        EXPECT_FLOAT_EQ (unit.getUnitOutputGain().getTarget(), std::pow (10.0f, c.output / 20.0f));
        // The listener and the counter are declared after the unit and so are destroyed before it.
        // The unit would be left with a pointer and a lambda that refer to dead locals.
        output->removeListener (&gestures);
        unit.getDirtManager()->onParameterChanged = nullptr;
    }

    // The timer does it unasked.
    TrekmarProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    rig.set ("input", -20.0f);
    auto block = silence (2, 64);
    rig.run (block);
    // Runs the message loop for 100 ms so that the unit's timer can fire. Nothing here calls
    // applyLinkedOutput, so only the timer can have moved the parameter to -(-20 + 50) / 2 = -15.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_NEAR (outputDb (unit), -15.0f, 1e-4f);
}

TEST_F (ChainCompressorsTest, TrekmarRestoredStateKeepsItsOutput)
{
    // Restored while linked: "input" -20 would link "output" to -15; the state's -30 stands.
    for (const bool freshUnit : { true, false })
    {
        TrekmarProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 64);
        auto block = silence (2, 64);
        // The restored state must hold both for a unit that has not played yet and for one that
        // has already run a block with its defaults.
        if (! freshUnit)
            rig.run (block);

        // Builds the state by hand in the layout of a JUCE parameter tree: the root has the unit's
        // state type, and each PARAM child carries an id and a value in the knob's units.
        juce::ValueTree state ("Trekmar");
        for (auto [id, value] : { std::pair { "input", -20.0f }, { "output", -30.0f }, { "link", 1.0f } })
            state.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
        unit.getDirtManager()->replaceState (state);

        // A block, then time for the timer, then another block: this gives the link every step it
        // needs to overwrite "output", so a -30 that survives was really left alone.
        rig.run (block);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        rig.run (block);
        EXPECT_FLOAT_EQ (outputDb (unit), -30.0f) << freshUnit;
        // The gains have to follow the restored knobs too: 10^(-30 / 20) for "output" and 10^(-20
        // / 20) = 0.1 for "input".
        EXPECT_FLOAT_EQ (unit.getUnitOutputGain().getTarget(), std::pow (10.0f, -1.5f)) << freshUnit;
        EXPECT_FLOAT_EQ (unit.getInputGain().getTarget(), 0.1f) << freshUnit;

        // The user's hand still links.
        rig.set ("input", -35.0f);
        // Holding back the link after a restore must not last. The next move of "input" to -35
        // takes "output" to -(-35 + 50) / 2 = -7.5.
        rig.run (block);
        unit.applyLinkedOutput();
        EXPECT_NEAR (outputDb (unit), -7.5f, 1e-4f) << freshUnit;
    }
}

TEST_F (ChainCompressorsTest, TrekmarMenus)
{
    TrekmarProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    EXPECT_TRUE (unit.hasVandrelMenu());

    // The first flag marks a heading, the second a separator and the last a tick. With
    // "dvoversampling" at 0 the first oversampling item is ticked, and "link" starts on, so its
    // item is ticked as well.
    const MenuRow drovaskRows[] = {
        { true, false, "Trekmar", false },          { false, true, "", false },
        { true, false, "Oversampling", false },     { false, false, "No Oversampling", true },
        { false, false, "2x Linear Phase", false }, { false, false, "4x Linear Phase", false },
        { false, false, "8x Linear Phase", false }, { true, false, "Tools", false },
        { false, false, "Input/Output Link", true },
    };
    // The same menu without the oversampling section. The link item is last in both, which lets
    // the test reach it with back().
    const MenuRow vandrelRows[] = {
        { true, false, "Trekmar", false }, { false, true, "", false }, { true, false, "Tools", false }, { false, false, "Input/Output Link", true },
    };

    juce::PopupMenu menu, amp;
    unit.makeDrovaskMenu (menu);
    unit.makeVandrelMenu (amp);
    const auto drovaskItems = menuItems (menu), ampItems = menuItems (amp);
    expectMenuRows (drovaskItems, drovaskRows);
    expectMenuRows (ampItems, vandrelRows);

    GestureCounter gestures;
    auto* link = unit.getDirtManager()->parameterState.getParameter ("link");
    link->addListener (&gestures);
    // Calls the item's action directly, as choosing it in the menu would. The parameter changes at
    // once, inside a single gesture, while the unit's own link flag is read after a block.
    ampItems.back().action();
    EXPECT_EQ (link->convertFrom0to1 (link->getValue()), 0.0f);
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
    auto block = silence (2, 64);
    rig.run (block);
    EXPECT_FALSE (unit.isLinked());

    // Unticked now; the item switches it back on.
    juce::PopupMenu again;
    // A menu is built from the state at that moment, so a new one is needed to see the changed
    // tick.
    unit.makeDrovaskMenu (again);
    const auto items = menuItems (again);
    EXPECT_FALSE (items.back().isTicked);
    items.back().action();
    rig.run (block);
    EXPECT_TRUE (unit.isLinked());
    // The counter is destroyed before the unit, so the parameter must not keep a pointer to it.
    link->removeListener (&gestures);
}

TEST_F (ChainCompressorsTest, SpuraLaws)
{
    // Nothing is delivered to this unit, so its values come from the constructor. They have to
    // equal what the cases below expect for the knob defaults, "peakreduction" 50 and "gain" 30,
    // or the sound would jump when a knob is first touched.
    SpuraProcessor fresh;
    EXPECT_NEAR (leftCompressor (fresh).getParameter (CompressorV2Param::threshold), -34.115f, 1e-3f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (fresh.getMakeUpGain().getTarget()), -30.34f, 1e-2f);
    EXPECT_NEAR (leftCompressor (fresh).getParameter (CompressorV2Param::ratio), 3.3f, 1e-6f);
    EXPECT_NEAR (leftCompressor (fresh).getParameter (CompressorV2Param::kneeWidth), 8.0f, 1e-6f);
    EXPECT_TRUE (fresh.getChain().enabled);
    EXPECT_TRUE (fresh.getChain().compressor.linked);

    // index: the compressors' parameter the knob sets, or none for the make-up gain (dB).
    struct Case { const char* id; float value; std::optional<CompressorV2Param> index; float expected; };
    const Case cases[] = {
        { "peakreduction", 0.0f, CompressorV2Param::threshold, 0.0f },
        { "peakreduction", 50.0f, CompressorV2Param::threshold, -34.115f },
        { "peakreduction", 100.0f, CompressorV2Param::threshold, -50.0f },
        { "gain", 30.0f, std::nullopt, -30.34f },
        { "gain", 50.0f, std::nullopt, -18.79f },
        { "gain", 100.0f, std::nullopt, 0.0f },
        { "limit", 1.0f, CompressorV2Param::ratio, 4.0f },
        { "limit", 1.0f, CompressorV2Param::kneeWidth, 7.5f },
        { "limit", 0.0f, CompressorV2Param::ratio, 3.3f },
        { "limit", 0.0f, CompressorV2Param::kneeWidth, 8.0f },
    };
    for (const auto& c : cases)
    {
        SpuraProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 64);
        rig.set (c.id, 70.0f < c.value ? 1.0f : 71.0f); // away from the case's value, so that it is a change
        unit.deliverPendingParameterChanges();
        rig.set (c.id, c.value);
        unit.deliverPendingParameterChanges();
        // With an index the value is read from both compressors. Without one it is the make-up
        // gain in decibels, where a floor of -200 keeps very small gains from being cut off at
        // JUCE's usual -100.
        if (c.index.has_value())
            for (const auto* comp : unit.getChain().compressor.compressors)
                EXPECT_NEAR (comp->getParameter (*c.index), c.expected, 1e-3f) << c.id << " " << c.value;
        else
            EXPECT_NEAR (juce::Decibels::gainToDecibels (unit.getMakeUpGain().getTarget(), -200.0f), c.expected, 1e-2f) << c.value;
    }

    // "gain" 0 silences the processed path: with "mix" 100 nothing plays.
    SpuraProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 256);
    rig.set ("gain", 0.0f);
    // Exactly zero, not merely a very low gain, so the bottom of the knob really mutes the
    // processed path.
    EXPECT_EQ (unit.makeUpFor (0.0f), 0.0f);
    auto noise = vandrel::test::noiseBuffer (2, 16384, 0.5f, 9);
    // The unit gets 12288 samples to settle before the peak is taken, and only what follows is
    // judged.
    rig.runInBlocks (noise, { 256 });
    EXPECT_LT (vandrel::test::peakOf (noise, 12288), 1e-6f); // the tube channel's DC blocker settling, -120 dB
}

TEST_F (ChainCompressorsTest, SavperLaws)
{
    struct Case { float compression, ratio; };
    // The knob's ends keep their size and change sign, 1 to -1 and 24 to -24, while values between
    // are pushed outwards, as 4.5 to -6.2611.
    for (const auto c : { Case { 1.0f, -1.0f }, Case { 2.0f, -2.9715f }, Case { 4.5f, -6.2611f }, Case { 12.0f, -13.9045f }, Case { 24.0f, -24.0f } })
        EXPECT_NEAR (SavperProcessor::chainRatioFor (c.compression), c.ratio, 1e-3f) << c.compression;

    // A fresh unit compresses at 4.5 until "compression" arrives; then the chain takes it negative.
    SavperProcessor unit;
    EXPECT_NEAR (leftCompressor (unit).getParameter (CompressorV2Param::ratio), 4.5f, 1e-6f);
    // The slope is 1 / ratio - 1, here 1 / 4.5 - 1 = -0.778. At 0 the level is left alone, and at
    // -1 the output stays level above the threshold.
    EXPECT_NEAR (leftCompressor (unit).getSlope(), 1.0f / 4.5f - 1.0f, 1e-6f);
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    // The second field now holds the expected slope, not a ratio. "compression" 1 gives 0 and so
    // no compression, 4.5 gives 1 / 6.2611 - 1 = -0.840, and 24 goes past -1, where a louder input
    // comes out quieter.
    for (const auto c : { Case { 24.0f, -1.09205f }, Case { 1.0f, 0.0f }, Case { 4.5f, 1.0f / 6.2611f - 1.0f } })
    {
        rig.set ("compression", c.compression);
        unit.deliverPendingParameterChanges();
        EXPECT_NEAR (leftCompressor (unit).getSlope(), c.ratio, 1e-4f) << c.compression;
    }

    // The equaliser pair around the compressor, and the chain linked.
    const auto& chain = unit.getChain();
    // The input equaliser's gain for each band. The output equaliser must have the opposite, so
    // the high shelf's -8 dB before the compressor is met by +8 dB after it. Change one side alone
    // and the unit colours the sound even when it is not compressing.
    struct Band { ConsoleEQ::Band band; float frequency, before; };
    for (const auto b : { Band { ConsoleEQ::bell1, 80.0f, -3.0f }, Band { ConsoleEQ::highShelf, 7578.9497f, -8.0f }, Band { ConsoleEQ::bell2, 600.0f, 0.0f } })
        for (int filter = 0; filter < 2; ++filter)
        {
            EXPECT_EQ (chain.inputEQ.band (b.band)[filter].getParameter (FilterParam::gain), b.before);
            EXPECT_EQ (chain.outputEQ.band (b.band)[filter].getParameter (FilterParam::gain), -b.before);
            EXPECT_EQ (chain.outputEQ.band (b.band)[filter].getParameter (FilterParam::frequency), b.frequency);
        }
    EXPECT_TRUE (chain.compressor.linked);

    // DC blockers: time 5 from the first prepare, R = 0.999 at 44.1 kHz.
    for (const auto* blocker : unit.getDcBlockers().processors)
    {
        // The time factor and R belong together at this rate, so both are checked: the first shows
        // that the setting arrived, the second that the coefficient was worked out from it.
        EXPECT_EQ (blocker->getParameter (DCBlockerParam::timeFactor), 5.0f);
        EXPECT_NEAR (blocker->getR(), 0.999, 1e-7);
    }

    // "mix" 0: the compressor's own blend reaches dry once its 20 ms ramp ends.
    rig.set ("mix", 0.0f);
    auto noise = vandrel::test::noiseBuffer (2, 64, 0.9f, 2);
    rig.run (noise);
    EXPECT_TRUE (leftCompressor (unit).getMixRamp().isRamping());
    // The ramp lasts 882 samples at 44.1 kHz. One block of 64 leaves it running, and 14 more make
    // 960 samples, which is past its end.
    for (int i = 0; i < 14; ++i)
        rig.run (noise);
    EXPECT_FALSE (leftCompressor (unit).getMixRamp().isRamping());
    EXPECT_EQ (leftCompressor (unit).getMixRamp().getCurrent(), 0.0f);
}

// Savper is not among the units here: its "mix" goes to the compressor's own blend, which
// SavperLaws checks.
TEST_F (ChainCompressorsTest, DryPathAlignsWithThePowerOffPath)
{
    // "mix" 0 at 4x: the dry signal alone plays, delayed as the power-off path delays it.
    for (const char* name : { "Trekmar", "Spura" })
    {
        int peaks[2] = {};
        for (const bool powered : { true, false })
        {
            auto unit = make (name);
            GearUnitRig rig (*unit);
            rig.set ("dvoversampling", 2.0f);
            rig.set ("mix", 0.0f);
            rig.set ("power", powered ? 1.0f : 0.0f);
            // Delivered before prepare, so that the unit is prepared with these settings already
            // in place and the impulse does not meet a change of oversampling.
            unit->deliverPendingParameterChanges();
            rig.prepare (44100.0, 512);
            // With a latency of only a sample or so, a dry path without any delay could still pass
            // the comparison below. More than 4 samples makes a missing delay show.
            ASSERT_GT (frameOf (*unit).getOversampler()->getLatency(), 4.0f);

            auto quiet = silence (2, 512);
            // Eight blocks of 512 are 4096 samples, about 93 ms, well beyond the glide.
            for (int i = 0; i < 8; ++i) // past the mixer's 0.05 s glide
                rig.run (quiet);
            auto impulse = silence (2, 1024);
            impulse.setSample (0, 100, 1.0f);
            impulse.setSample (1, 100, 1.0f);
            rig.runInBlocks (impulse, { 512 });

            int peak = 0;
            for (int i = 0; i < impulse.getNumSamples(); ++i)
                if (std::abs (impulse.getSample (0, i)) > std::abs (impulse.getSample (0, peak)))
                    peak = i;
            peaks[powered ? 0 : 1] = peak;
            // The delay may spread the impulse over several samples, so the peak need not be 1. It
            // must still stand out, or its position would mean nothing.
            EXPECT_GT (std::abs (impulse.getSample (0, peak)), 0.4f) << name << " " << powered;
        }
        // One sample of difference is allowed, because a fractional latency can put the largest
        // sample on either side.
        EXPECT_LE (std::abs (peaks[0] - peaks[1]), 1) << name;
        // The impulse goes in at 100, so a peak beyond 104 shows that the power-off path really is
        // delayed. Without this, two paths with no delay at all would agree as well.
        EXPECT_GT (peaks[1], 104) << name;
    }
}

TEST_F (ChainCompressorsTest, LongBlocksRunInPieces)
{
    // Prepared for 64 samples, handed 1000 at once: the same output as in blocks of 64.
    for (const auto& u : units)
        for (const float stages : { 0.0f, 1.0f })
        {
            std::vector<juce::AudioBuffer<float>> outputs;
            // outputs[0] is the run with long blocks and outputs[1] the one with blocks of the
            // prepared size. Both start from a new unit and noise of the same seed, so the block
            // size is the only difference.
            for (const int block : { 1000, 64 })
            {
                auto unit = make (u.name);
                GearUnitRig rig (*unit);
                rig.set ("dvoversampling", stages);
                rig.set ("mix", 60.0f);
                unit->deliverPendingParameterChanges();
                rig.prepare (44100.0, 64);
                auto buffer = vandrel::test::noiseBuffer (2, 3000, 0.6f, 7);
                // 3000 samples are three blocks of 1000, or 46 of 64 and a last one of 56, so a
                // short final block is covered too.
                rig.runInBlocks (buffer, { block });
                outputs.push_back (buffer);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 3000; ++i)
                    ASSERT_NEAR (outputs[0].getSample (ch, i), outputs[1].getSample (ch, i), 1e-6f) << u.name << " " << stages << " " << i;
        }
}

// One test per unit, so that ctest can run them side by side.
struct ChainCompressorEveryRateTest : ::testing::TestWithParam<int>
{
    // Parameterised tests need a fixture of their own, so JUCE's set-up is repeated here.
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_P (ChainCompressorEveryRateTest, FiniteAtEveryRateStageCountChannelCountAndBlockSize)
{
    const auto& u = units[GetParam()];
    // 3 rates, 4 stage counts, 2 channel counts and 3 block sizes make 72 runs for each unit,
    // every one on a new unit.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (int stages = 0; stages <= 3; ++stages)
            for (const int channels : { 1, 2 })
                for (const int block : { 1, 64, 512 })
                {
                    SCOPED_TRACE (juce::String (u.name) + " " + juce::String (rate) + " Hz, " + juce::String (stages) + " stages, "
                                  + juce::String (channels) + " channels, blocks of " + juce::String (block));
                    auto unit = make (u.name);
                    GearUnitRig rig (*unit);
                    rig.set ("dvoversampling", (float) stages);
                    rig.set ("mix", 70.0f);
                    unit->deliverPendingParameterChanges();
                    // Prepared for 512 samples whatever the block size, so the runs with blocks of
                    // 1 and 64 hand over less than was announced, as a host may do.
                    rig.prepare (rate, 512, channels);

                    auto buffer = vandrel::test::noiseBuffer (channels, 2048, 0.8f, 3);
                    rig.runInBlocks (buffer, { block });
                    EXPECT_TRUE (allFinite (buffer));
                    // Silence would pass as finite, so the second half must also carry signal. The
                    // first half is left out because latency and ramps can still affect it.
                    EXPECT_GT (buffer.getMagnitude (0, 1024, 1024), 0.01f);
                }
}

// The end of Range is exclusive, so the values are exactly the indices of units. GoogleTest needs
// names that are unique and made of plain letters and digits, which unit names have to respect.
INSTANTIATE_TEST_SUITE_P (Units, ChainCompressorEveryRateTest, ::testing::Range (0, (int) std::size (units)),
                          [] (const auto& info) { return std::string (units[info.param].name); });

TEST_F (ChainCompressorsTest, AudioThreadWorkDoesNotAllocate)
{
    // Without the counting build nothing would be counted and the checks would mean nothing, so
    // the test reports itself as skipped and not as passed.
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    struct Change { const char* id; float value; };
    struct Case { const char* name; std::vector<Change> changes; };
    const Case cases[] = {
        { "Trekmar", { { "ratio", 4.0f }, { "input", -20.0f }, { "attack", 6.0f }, { "release", 2.0f }, { "mix", 50.0f }, { "output", -3.0f } } },
        { "Spura", { { "limit", 1.0f }, { "gain", 60.0f }, { "peakreduction", 80.0f }, { "mix", 40.0f } } },
        { "Savper", { { "compression", 12.0f }, { "threshold", -20.0f }, { "mix", 50.0f }, { "output", 6.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto unit = make (c.name);
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 64);
        auto buffer = vandrel::test::noiseBuffer (2, 64, 0.5f, 3);
        // Plays the same buffer over and over, in place, so the loop itself needs no new memory
        // and whatever is counted comes from playing the unit.
        const auto blocks = [&] (int n)
        {
            for (int i = 0; i < n; ++i)
                rig.run (buffer);
        };

        EXPECT_NO_ALLOCATION (blocks (10));
        for (const auto& change : c.changes)
        {
            // The change is made outside the counted part, since only the block that takes it up
            // has to be free of allocations. One block per change ties a failure to a single knob.
            rig.set (change.id, change.value);
            EXPECT_NO_ALLOCATION (blocks (1));
        }

        // A factor change: its fade, the switch at silence and the fade-in.
        rig.set ("dvoversampling", 3.0f);
        // 8820 samples are 0.2 s at 44.1 kHz. Two such stretches are 275 full blocks of 64 and a
        // remainder; the 2 extra blocks cover that and bring the count to 277.
        EXPECT_NO_ALLOCATION (blocks (2 * 8820 / 64 + 2));
        // Shows that the switch took place within the counted blocks. If it came later, the check
        // above would have missed the work it is meant to cover.
        EXPECT_EQ (frameOf (*unit).getOversampler()->getCurrentStageCount(), 3);

        // Turning the power off and on again moves the unit between its two paths, and both
        // changes have to work without new memory.
        rig.set ("power", 0.0f);
        EXPECT_NO_ALLOCATION (blocks (3));
        rig.set ("power", 1.0f);
        EXPECT_NO_ALLOCATION (blocks (3));
    }
}
