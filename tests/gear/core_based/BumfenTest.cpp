// The Bumfen: parameter list and panel, knob routing into its two channels, the shared switches and the
// impulse responses each of them plays.

#include "gear/amps/core_based/Bumfen.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/core_based/CoreBasedRig.h"

#include <gtest/gtest.h>

#include <functional>

using PowerAmpSingleParam = ModellingDSP::BrastokDSP::PowerAmpSingleParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::BumfenChannel;
using CoreBased::BumfenProcessor;
using vandrel::test::GearUnitRig;

namespace
{
// Tests one two-channel amp unit, made by its catalogue name, at three depths: what a fresh unit
// declares and loads, what a knob leaves inside each channel once delivered, and what can be
// heard. The first two read the channel objects through bumfen(), and the last compares played
// samples by way of expectSameOrNot. Each case builds its own units, so a setting made in one
// cannot leak into the next. The fixture keeps JUCE running while those units exist.
struct BumfenTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// The cast is on a reference, so a unit of another class throws std::bad_cast instead of giving a
// null to check. The result is valid only as long as the unit.
BumfenProcessor& bumfen (GearProcessor& unit) { return dynamic_cast<BumfenProcessor&> (unit); }

constexpr int vntg = 0, mdrn = 1;

} // namespace

TEST_F (BumfenTest, ParameterListPanelAndTables)
{
    auto unit = make ("Bumfen");
    auto& manager = *unit->getDirtManager();
    EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 20).joinIntoString (","),
               "power,aggr,react,cap,channel,_LD_gain,_LD_presence,_LD_resonance,_LD_master,_LD_bass,_LD_mid,_LD_treble,"
               "_CR_gain,_CR_presence,_CR_resonance,_CR_master,_CR_bass,_CR_mid,_CR_treble,impedance");
    EXPECT_EQ (manager.parameterIds.size(), 20 + 20);

    // Every parameter but "_LD_presence", "_LD_resonance" and "impedance" has its widget.
    auto xml = juce::parseXML (unit->getGuiXml());
    ASSERT_NE (xml, nullptr);
    juce::StringArray bound;
    for (auto* e : xml->getChildIterator())
        if (! e->hasTagName ("background"))
            bound.add (e->getStringAttribute ("id"));
    juce::StringArray expected (manager.parameterIds.begin(), 20);
    expected.removeString ("_LD_presence");
    expected.removeString ("_LD_resonance");
    expected.removeString ("impedance");
    // Widget order is not under test, so both lists are sorted first. A missing, extra or doubled
    // widget still makes them differ.
    bound.sort (false);
    expected.sort (false);
    EXPECT_EQ (bound, expected);

    // A fresh unit plays MDRN. T2 feeds both channels' cap path: VNTG plays its IR B, MDRN its IR A.
    auto& amp = bumfen (*unit);
    EXPECT_EQ (amp.getSelector().getActiveChannel(), mdrn);
    unit->prepare ({ 44100.0, 256, 2 }); // the responses as the table holds them
    using namespace vandrel::impulse_tables;
    const auto& v = amp.getBumfenChannel (vntg);
    const auto& m = amp.getBumfenChannel (mdrn);
    // The table holds two responses of 1,024 samples end to end: sample 3 of IR A is entry 3,
    // sample 3 of IR B is entry 1,027.
    EXPECT_EQ (v.getConvolver().getIrA().getSample (0, 3), BumfenT1[3]);
    EXPECT_EQ (v.getConvolver().getIrB().getSample (0, 3), BumfenT1[1024 + 3]);
    EXPECT_EQ (v.getCapConvolver().getIrB().getSample (0, 3), BumfenT2[1024 + 3]);
    EXPECT_EQ (m.getCapConvolver().getIrA().getSample (0, 3), BumfenT2[3]);
    EXPECT_EQ (m.getConvolver().getIrA().getSample (0, 3), BumfenT3[3]);
    EXPECT_TRUE (v.getData().capUsesIrB);
    EXPECT_FLOAT_EQ (v.getData().capLevel, 3.0f);
    EXPECT_FALSE (m.getData().capUsesIrB);
}

// Knob values as each channel holds them after delivery (0 VNTG, 1 MDRN).
TEST_F (BumfenTest, KnobsReachTheirChannels)
{
    using Probe = std::function<float (const BumfenChannel&)>;
    // The index is captured by copy because the returned probe outlives this call. Tone-stack
    // values are read from the second element of the pair and power-amp values from the first, so
    // the rows look at both sides.
    const auto tone = [] (ToneStackParam index) { return Probe ([index] (auto& c) { return c.getToneStack()[1].getParameter (index); }); };
    const auto amp = [] (PowerAmpSingleParam index) { return Probe ([index] (auto& c) { return c.getPowerAmp()[0].getParameter (index); }); };
    const Probe gain = [] (auto& c) { return c.getCores().right.gainPosition; };
    // Packs the three switches into one number, 1 for aggr, 2 for react and 4 for cap, so a row
    // also fails when a switch it did not touch is on: cap alone must read 4.
    const Probe switches = [] (auto& c) { return (c.isAggr() ? 1.0f : 0.0f) + (c.isReact() ? 2.0f : 0.0f) + (c.isCap() ? 4.0f : 0.0f); };

    struct Case
    {
        const char* id;  // nullptr: constructed state
        float value;
        int channel;
        const char* what;
        Probe probe;
        float expected;
    };
    // Rows that turn a knob of one channel and probe the other show that the knob stays on its own
    // side. The VNTG treble follows a square, 5 giving 0.5 x 0.5 = 0.25, and its corner moves from
    // 1375.22 to 3675.22 once the knob is delivered, whether at 0 or at 10.
    const Case cases[] = {
        { nullptr, 0, vntg, "treble corner", tone (ToneStackParam::trebleFrequency), 1375.22f },
        { nullptr, 0, mdrn, "treble corner", tone (ToneStackParam::trebleFrequency), 1821.65f },
        { nullptr, 0, vntg, "mid", tone (ToneStackParam::mid), 0.4f },
        { nullptr, 0, mdrn, "mid", tone (ToneStackParam::mid), 0.5f },
        { nullptr, 0, vntg, "master", amp (PowerAmpSingleParam::master), 0.5f },
        { nullptr, 0, vntg, "presence split", amp (PowerAmpSingleParam::presenceFrequency), 12000.0f },
        { nullptr, 0, mdrn, "presence split", amp (PowerAmpSingleParam::presenceFrequency), 6000.0f },
        { "_LD_treble", 0, vntg, "treble corner", tone (ToneStackParam::trebleFrequency), 3675.22f },
        { "_LD_treble", 10, vntg, "treble corner", tone (ToneStackParam::trebleFrequency), 3675.22f },
        { "_LD_treble", 0, vntg, "treble", tone (ToneStackParam::treble), 0.0f },
        { "_LD_treble", 10, vntg, "treble", tone (ToneStackParam::treble), 1.0f },
        { "_LD_treble", 5, vntg, "treble", tone (ToneStackParam::treble), 0.25f },
        { "_LD_treble", 10, mdrn, "treble", tone (ToneStackParam::treble), 0.5f },
        { "_CR_treble", 10, mdrn, "treble corner", tone (ToneStackParam::trebleFrequency), 1821.65f },
        { "_CR_master", 10, mdrn, "drive", amp (PowerAmpSingleParam::drive), 0.15f },
        { "_CR_master", 10, mdrn, "positive scale", amp (PowerAmpSingleParam::positiveGain), 0.2f },
        { "_CR_master", 10, vntg, "positive scale", amp (PowerAmpSingleParam::positiveGain), 1.0f },
        { "_LD_master", 3, vntg, "master", amp (PowerAmpSingleParam::master), 0.3f },
        { "_LD_master", 3, vntg, "drive", amp (PowerAmpSingleParam::drive), 0.1f },
        { "_CR_presence", 2, mdrn, "presence", amp (PowerAmpSingleParam::presence), 0.4f },
        { "_CR_resonance", 0, mdrn, "depth", amp (PowerAmpSingleParam::depth), 0.0f },
        { "_LD_presence", 10, vntg, "presence", amp (PowerAmpSingleParam::presence), 1.0f },
        { "_LD_resonance", 10, vntg, "depth", amp (PowerAmpSingleParam::depth), 1.0f },
        { "_LD_bass", 2, vntg, "bass", tone (ToneStackParam::bass), 0.2f },
        { "_LD_gain", 8, vntg, "gain", gain, 0.8f },
        { "_LD_gain", 8, mdrn, "gain", gain, 0.5f },
        { "aggr", 1, vntg, "switches", switches, 1.0f },
        { "aggr", 1, mdrn, "switches", switches, 1.0f },
        { "react", 1, mdrn, "switches", switches, 2.0f },
        { "cap", 1, vntg, "switches", switches, 4.0f },
    };

    for (const auto& c : cases)
    {
        auto unit = make ("Bumfen");
        GearUnitRig rig (*unit);
        if (c.id != nullptr)
        {
            rig.set (c.id, c.value);
            unit->deliverPendingParameterChanges();
        }
        // Neighbouring floats near 3675 lie about 0.00024 apart, so 1e-4 would ask for an exact
        // match there; the corner and split frequencies get 0.01 instead.
        const float tolerance = c.expected > 100.0f ? 0.01f : 1e-4f;
        EXPECT_NEAR (c.probe (bumfen (*unit).getBumfenChannel (c.channel)), c.expected, tolerance)
            << (c.id != nullptr ? c.id : "at construction") << " " << c.value << " -> channel " << c.channel << " " << c.what;
    }
}

// What plays: the shared switches are heard on both channels, VNTG's presence and resonance on neither.
TEST_F (BumfenTest, SharedSwitchesAndSilentKnobs)
{
    // An empty list leaves the fresh unit on MDRN. The VNTG rows set channel 0 on both sides, so
    // the named switch or knobs are the only difference; the last field says whether the samples
    // must match.
    const SettingsPair cases[] = {
        { "cap on MDRN", {}, { { "cap", 1 } }, false },
        { "cap on VNTG", { { "channel", 0 } }, { { "channel", 0 }, { "cap", 1 } }, false },
        { "aggr on VNTG", { { "channel", 0 } }, { { "channel", 0 }, { "aggr", 1 } }, false },
        { "react on MDRN", {}, { { "react", 1 } }, false },
        { "_LD_presence and _LD_resonance on VNTG", { { "channel", 0 } },
          { { "channel", 0 }, { "_LD_presence", 0 }, { "_LD_resonance", 10 } }, true },
        { "_LD_gain on MDRN", {}, { { "_LD_gain", 10 } }, true },
        { "impedance", {}, { { "impedance", 10 } }, true },
    };

    // Each side plays 24 blocks of 512 samples at 48 kHz, 0.256 s, and only the last block is
    // compared.
    expectSameOrNot ("Bumfen", cases);
}
