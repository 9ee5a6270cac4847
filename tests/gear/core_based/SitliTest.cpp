// The Sitli: parameter list and panel, knob routing into its two channels, the equaliser switches and faders,
// and the parameters that change nothing.

#include "gear/amps/core_based/Sitli.h"
#include "tests/gear/core_based/CoreBasedRig.h"

#include <gtest/gtest.h>

#include <functional>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using PowerAmpSingleParam = ModellingDSP::BrastokDSP::PowerAmpSingleParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::SitliChannel;
using CoreBased::SitliProcessor;
using vandrel::test::GearUnitRig;

namespace
{
// A new fixture is built for each test, and its member outlives the test body. The units made
// inside the body are therefore destroyed while JUCE is still initialised.
struct SitliTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// The cast is to a reference, so a unit of another type throws std::bad_cast instead of handing
// back a null pointer to read through.
SitliProcessor& sitli (GearProcessor& unit) { return dynamic_cast<SitliProcessor&> (unit); }

// These are the indices getSitliChannel() takes and also the values of the "channel" parameter, so
// they must keep the processor's own order.
constexpr int rhythm = 0, lead = 1;

} // namespace

TEST_F (SitliTest, ParameterListAndPanel)
{
    auto unit = make ("Sitli");
    auto& manager = *unit->getDirtManager();
    // Joining the ids into one string makes their order part of the check: two swapped ids fail
    // just as a renamed one does.
    EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 31).joinIntoString (","),
               "power,eq,eq2,aggr,react,cap,britelead,shiftbasslead,shifttreblelead,shiftbassrhythm,shifttreblerhythm,"
               "midband,lowmidband,lowband,himidband,hiband,channel,gain1lead,gain2lead,presence,depth,master,basslead,"
               "midlead,treblelead,gain1rhythm,gain2rhythm,bassrhythm,midrhythm,treblerhythm,impedance");
    // The join above reads the first 31 ids only. The total catches an id added or lost among the
    // 20 that follow them.
    EXPECT_EQ (manager.parameterIds.size(), 31 + 20);
    const auto& text = sitli (*unit).getParameterXml();
    // The rows are matched as raw text, so attribute order, spacing and the spelling of a number
    // count: "-12.0" in place of "-12" would fail.
    for (const char* row : { R"(id="midband" label="Pawerewrameter 2" min="-12" max="12" default="-4")",
                             R"(id="gain1rhythm" label="Pawerewrameter 2" min="0" max="10" default="3")",
                             R"(id="impedance" label="Pawerewrameter 2" min="0" max="200" default="100")",
                             R"(id="channel" label="Pawerewrameter 2" min="0" max="1" default="1" type="int")" })
        EXPECT_TRUE (text.contains (row)) << row;

    // 18 knobs (the five faders fat) and 9 toggles; "aggr", "react", "cap" and "impedance" have none.
    auto xml = juce::parseXML (unit->getGuiXml());
    // The loop below reads through this pointer, so a panel that does not parse has to end the
    // test here.
    ASSERT_NE (xml, nullptr);
    // The counts tie up with the parameter list: 31 ids less the four without a widget leave 27,
    // which is 18 knobs plus 9 toggles. The faders are counted a second time within the 18.
    int knobs = 0, toggles = 0, faders = 0;
    for (auto* e : xml->getChildIterator())
    {
        knobs += e->hasTagName ("knob") ? 1 : 0;
        toggles += e->hasTagName ("toggle") ? 1 : 0;
        // The && binds before the ?:, so an element counts only when it has both the fader image
        // and the fat flag. Its tag is not looked at here.
        faders += e->getStringAttribute ("image") == "FaderbSitli.png" && e->getBoolAttribute ("fat") ? 1 : 0;
        for (const char* unbound : { "aggr", "react", "cap", "impedance" })
            EXPECT_NE (e->getStringAttribute ("id"), unbound);
    }
    EXPECT_EQ (knobs, 18);
    EXPECT_EQ (toggles, 9);
    EXPECT_EQ (faders, 5);

    // A fresh unit plays lead, with its equaliser; the rhythm channel's is off.
    EXPECT_EQ (sitli (*unit).getSelector().getActiveChannel(), lead);
    // "eq" belongs to lead and "eq2" to rhythm, so these two lines pin the start state of both
    // switches.
    EXPECT_TRUE (sitli (*unit).getSitliChannel (lead).isEqOn());
    EXPECT_FALSE (sitli (*unit).getSitliChannel (rhythm).isEqOn());
}

// Knob values as each channel holds them after delivery (0 rhythm, 1 lead).
TEST_F (SitliTest, KnobsReachTheirChannels)
{
    using Probe = std::function<float (const SitliChannel&)>;
    // The parameter index is captured by value, which lets one lambda serve each tone stack row.
    // It reads element 1, while the power amp probe below reads element 0, so a row vouches for
    // that one element alone.
    const auto tone = [] (ToneStackParam index) { return Probe ([index] (auto& c) { return c.getToneStack()[1].getParameter (index); }); };
    const auto amp = [] (PowerAmpSingleParam index) { return Probe ([index] (auto& c) { return c.getPowerAmp()[0].getParameter (index); }); };
    const Probe gain = [] (auto& c) { return c.getCores().right.gainPosition; };
    // Flags are turned into 1 or 0 so that they fit the same float signature as the knobs. The
    // switch works in reverse here: lead starts at 1, and "britelead" at 1 takes it to 0.
    const Probe bright = [] (auto& c) { return c.getCores().left.capEnabled ? 1.0f : 0.0f; };
    const Probe eq = [] (auto& c) { return c.isEqOn() ? 1.0f : 0.0f; };
    // "lowband" is band index 0, although it comes third among the faders in the parameter list.
    const Probe lowBand = [] (auto& c) { return c.getBand (0)[1].getParameter (FilterParam::gain); };
    const Probe highBand = [] (auto& c) { return c.getBand (4)[0].getParameter (FilterParam::gain); };

    struct Case
    {
        const char* id;  // nullptr: constructed state
        float value;
        // The channel that is probed, which need not be the one the knob belongs to. Rows with the
        // same knob and the other channel prove that it stayed put: "gain2rhythm" at 10 gives
        // rhythm 0.879 and leaves lead at 0.5.
        int channel;
        const char* what;
        Probe probe;
        float expected;
    };
    // Master shows the bends in its curve. At 3 the power-amp master is 0.3 with a positive scale
    // of 1, and at 5 the drive is 0.1. At 7.5 the drive is 0.125 and the scale 0.6, and 10 gives
    // the same two values with the master held at 0.75. The equaliser faders are shared, so
    // "lowband" at -12 reaches both channels, while the tone knobs and shift switches reach one.
    const Case cases[] = {
        { nullptr, 0, rhythm, "gain", gain, 0.671f },
        { nullptr, 0, lead, "gain", gain, 0.5f },
        { nullptr, 0, rhythm, "mid weight", tone (ToneStackParam::midWeight), 0.0299794f }, // knob 3 on the 0..4 taper centred at 0.9, / 10
        { nullptr, 0, lead, "mid weight", tone (ToneStackParam::midWeight), 0.22f },
        { nullptr, 0, lead, "bright", bright, 1.0f },
        { nullptr, 0, rhythm, "bright", bright, 0.0f },
        { nullptr, 0, rhythm, "low band", lowBand, 5.0f },
        { nullptr, 0, lead, "high band", highBand, -1.0f },
        { "gain2rhythm", 10, rhythm, "gain", gain, 0.879f },
        { "gain2rhythm", 10, lead, "gain", gain, 0.5f },
        { "gain2lead", 10, lead, "gain", gain, 1.0f },
        { "gain1rhythm", 10, rhythm, "mid weight", tone (ToneStackParam::midWeight), 0.4f },
        { "gain1lead", 10, lead, "mid weight", tone (ToneStackParam::midWeight), 1.0f },
        { "master", 7.5f, lead, "drive", amp (PowerAmpSingleParam::drive), 0.125f },
        { "master", 7.5f, rhythm, "positive scale", amp (PowerAmpSingleParam::positiveGain), 0.6f },
        { "master", 10, lead, "drive", amp (PowerAmpSingleParam::drive), 0.125f },
        { "master", 10, lead, "positive scale", amp (PowerAmpSingleParam::positiveGain), 0.6f },
        { "master", 10, lead, "master", amp (PowerAmpSingleParam::master), 0.75f },
        { "master", 5, rhythm, "drive", amp (PowerAmpSingleParam::drive), 0.1f },
        { "master", 3, rhythm, "positive scale", amp (PowerAmpSingleParam::positiveGain), 1.0f },
        { "master", 3, rhythm, "master", amp (PowerAmpSingleParam::master), 0.3f },
        { "presence", 2, rhythm, "presence", amp (PowerAmpSingleParam::presence), 0.4f },
        { "shifttreblelead", 1, lead, "treble corner", tone (ToneStackParam::trebleFrequency), 480.0f },
        { "shifttreblelead", 1, rhythm, "treble corner", tone (ToneStackParam::trebleFrequency), 1877.09f },
        { "shiftbassrhythm", 1, rhythm, "bass corner", tone (ToneStackParam::bassFrequency), 33.1f },
        { "shiftbassrhythm", 1, rhythm, "bass q", tone (ToneStackParam::bassQ), 0.3f },
        { "shiftbassrhythm", 1, lead, "bass corner", tone (ToneStackParam::bassFrequency), 55.91f },
        { "britelead", 1, lead, "bright", bright, 0.0f },
        { "britelead", 0, rhythm, "bright", bright, 0.0f },
        { "basslead", 3, lead, "bass", tone (ToneStackParam::bass), 0.3f },
        { "basslead", 3, rhythm, "bass", tone (ToneStackParam::bass), 0.5f },
        { "treblerhythm", 8, rhythm, "treble", tone (ToneStackParam::treble), 0.8f },
        { "eq", 0, lead, "eq", eq, 0.0f },
        { "eq2", 1, rhythm, "eq", eq, 1.0f },
        { "eq2", 1, lead, "eq", eq, 1.0f },
        { "eq", 0, rhythm, "eq", eq, 0.0f },
        { "lowband", -12, rhythm, "low band", lowBand, -12.0f },
        { "lowband", -12, lead, "low band", lowBand, -12.0f },
    };

    for (const auto& c : cases)
    {
        // Each row gets its own unit, so no value set by an earlier row can leak into a later one
        // and rows may be reordered freely.
        auto unit = make ("Sitli");
        GearUnitRig rig (*unit);
        // Rows without an id skip the delivery as well, so they read what construction left in the
        // channel.
        if (c.id != nullptr)
        {
            rig.set (c.id, c.value);
            // No audio is played in this test, so the pending change has to be delivered by hand
            // before the probe reads the channel.
            unit->deliverPendingParameterChanges();
        }
        // Corner frequencies are written with two decimals, so 1877.09 may lie up to 0.005 from
        // the unrounded value, which 1e-3 would reject. Values of three decimals such as 0.671 are
        // at most 0.0005 off and fit the tighter limit.
        const float tolerance = c.expected > 100.0f ? 0.01f : 1e-3f;
        EXPECT_NEAR (c.probe (sitli (*unit).getSitliChannel (c.channel)), c.expected, tolerance)
            << (c.id != nullptr ? c.id : "at construction") << " " << c.value << " -> channel " << c.channel << " " << c.what;
    }
}

// What plays: the equaliser switches each act on their own channel; the faders move a switched-off equaliser
// that is heard once it is switched on; master 7.5 and 10 sound alike; four parameters change nothing.
TEST_F (SitliTest, EqualiserSwitchesAndInertParameters)
{
    // Each row holds two groups of settings and whether they must sound the same; an empty group
    // leaves the unit as made. The two "midband" rows belong together: at 9 it changes nothing
    // while rhythm's equaliser is off, but differs once "eq2" is 1 on both sides. Impedance starts
    // at 100, so 30 and 200 try it on either side of its default.
    const SettingsPair cases[] = {
        { "eq2 with lead playing", {}, { { "eq2", 1 } }, true },
        { "eq with lead playing", {}, { { "eq", 0 } }, false },
        { "eq with rhythm playing", { { "channel", 0 } }, { { "channel", 0 }, { "eq", 0 } }, true },
        { "eq2 with rhythm playing", { { "channel", 0 } }, { { "channel", 0 }, { "eq2", 1 } }, false },
        { "a fader under a switched-off equaliser", { { "channel", 0 } }, { { "channel", 0 }, { "midband", 9 } }, true },
        { "that fader once switched on", { { "channel", 0 }, { "eq2", 1 } }, { { "channel", 0 }, { "midband", 9 }, { "eq2", 1 } }, false },
        { "master 7.5 and 10", { { "master", 7.5f } }, { { "master", 10 } }, true },
        { "master 5 and 7.5", { { "master", 5 } }, { { "master", 7.5f } }, false },
        { "aggr, react, cap, impedance on lead", {}, { { "aggr", 1 }, { "react", 1 }, { "cap", 1 }, { "impedance", 30 } }, true },
        { "aggr, react, cap, impedance on rhythm", { { "channel", 0 } },
          { { "channel", 0 }, { "aggr", 1 }, { "react", 1 }, { "cap", 1 }, { "impedance", 200 } }, true },
    };

    expectSameOrNot ("Sitli", cases);
}
