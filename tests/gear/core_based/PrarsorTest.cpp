// The Prarsor and Stimlex Permun units: parameter lists and panels, and the knobs as they reach the tone stack
// and the power amp.

#include "gear/amps/core_based/Prarsor.h"
#include "tests/gear/core_based/CoreBasedRig.h"

#include <gtest/gtest.h>

#include <functional>

using PowerAmpSingleParam = ModellingDSP::BrastokDSP::PowerAmpSingleParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::PrarsorChannel;
using vandrel::test::GearUnitRig;

namespace
{
// The fixture is built before each test body and destroyed after it, so the JUCE GUI and
// message-thread state outlives every unit a test creates.
struct PrarsorTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Casting to a reference makes a channel of another type throw std::bad_cast instead of yielding a
// null pointer. Both units must therefore have a PrarsorChannel as channel 0. The result refers
// into the unit, so keep the unit alive while using it.
const PrarsorChannel& prarsorChannel (GearProcessor& unit) { return dynamic_cast<const PrarsorChannel&> (ampUnit (unit).getChannel (0)); }
} // namespace

TEST_F (PrarsorTest, ParameterListsAndPanels)
{
    struct Case
    {
        const char* name;
        const char* ids;
        // Matched as literal text, so number spelling counts: these gain rows need "10." with the
        // dot, while the master row checked at the end has a plain "10".
        const char* gainRow;
        const char* knobImage;
        const char* background;
        // Smaller than the number of ids, because "channel" has no knob and "power" is a different
        // element: 5 ids give 3 knobs, 9 give 7.
        int knobs;
    };
    const Case cases[] = {
        { "Prarsor", "channel,power,gain,mid,master", R"(id="gain" label="Pawerewrameter 2" min="0." max="10." default="2.")",
          "PrarsorKnob.png", "PrarsorBG.png", 3 },
        { "StimlexHeavy", "channel,power,gain,bass,mid,treble,presence,depth,master",
          R"(id="gain" label="Pawerewrameter 2" min="0." max="10." default="5.")", "StimlexPermunKnob.png", "1StimlexPermunBG.png", 7 },
    };
    for (const auto& c : cases)
    {
        auto unit = make (c.name);
        const juce::StringArray ids = juce::StringArray::fromTokens (c.ids, ",", "");
        auto& manager = *unit->getDirtManager();
        // Order matters here: the listed ids must come first in the manager, in this sequence. A
        // further 20 ids follow them, making 25 for Prarsor and 29 for StimlexHeavy.
        EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), ids.size()), ids) << c.name;
        EXPECT_EQ (manager.parameterIds.size(), ids.size() + 20) << c.name;
        EXPECT_TRUE (ampUnit (*unit).getParameterXml().contains (c.gainRow)) << c.name;

        auto xml = juce::parseXML (unit->getGuiXml());
        // ASSERT rather than EXPECT, because the loop below dereferences the parsed XML. A failure
        // leaves the whole test, so later cases don't run.
        ASSERT_NE (xml, nullptr);
        juce::StringArray shown;
        // An element that is neither a background nor a knob must carry the id "power", so adding
        // another kind of control to a panel fails here.
        for (auto* e : xml->getChildIterator())
        {
            if (e->hasTagName ("background"))
                EXPECT_EQ (e->getStringAttribute ("image"), c.background);
            else if (e->hasTagName ("knob"))
            {
                EXPECT_EQ (e->getStringAttribute ("image"), c.knobImage);
                shown.add (e->getStringAttribute ("id"));
            }
            else
                EXPECT_EQ (e->getStringAttribute ("id"), "power");
        }
        EXPECT_EQ (shown.size(), c.knobs) << c.name;
        for (auto& id : shown)
            EXPECT_TRUE (ids.contains (id)) << c.name << " " << id;
    }
    // The temporary unit lives until the end of the full expression, long enough for the text
    // search.
    EXPECT_TRUE (ampUnit (*make ("Prarsor")).getParameterXml().contains (R"(id="master" label="Pawerewrameter 2" min="0" max="10" default="7")"));
}

TEST_F (PrarsorTest, KnobsReachTheToneStackAndPowerAmp)
{
    using Probe = std::function<float (const PrarsorChannel&)>;
    // The probes deliberately read different entries, some [0] and some [1], so between them they
    // touch both entries of the tone stack and of the power amp.
    const Probe bass = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::bass); };
    const Probe mid = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::mid); };
    const Probe treble = [] (auto& c) { return c.getToneStack()[0].getParameter (ToneStackParam::treble); };
    const Probe dry = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::directWeight); };
    const Probe ampMaster = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::master); };
    const Probe compensation = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::outputCompensation); };
    const Probe boost = [] (auto& c) { return c.getPowerAmp()[0].getParameter (PowerAmpSingleParam::maximumMasterBoost); };
    const Probe depth = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::depth); };
    const Probe coreGain = [] (auto& c) { return c.getCores().left.gainPosition; };

    struct Case
    {
        const char* unit;
        const char* id;  // nullptr: constructed state
        // Ignored when id is nullptr; it then appears only in the failure message.
        float value;
        const char* what;
        Probe probe;
        float expected;
    };
    // Construction rows follow from the default knobs: Prarsor's master of 7 gives 0.56, on the
    // line from 0.5 at 5 to 0.65 at 10 (0.5 + 2 x 0.03). Its mid knob also moves treble, from 0.3
    // to 3.0, whereas StimlexHeavy's mid at 0 leaves treble at 0.5.
    const Case cases[] = {
        { "Prarsor", nullptr, 0, "gain", coreGain, 0.2f },
        { "Prarsor", nullptr, 0, "power-amp master", ampMaster, 0.56f },
        { "Prarsor", nullptr, 0, "bass", bass, 0.5f },
        { "Prarsor", nullptr, 0, "depth", depth, 1.0f },
        { "Prarsor", nullptr, 0, "compensation", compensation, 0.65f },
        { "Prarsor", nullptr, 0, "master boost", boost, 203.5f },
        { "Prarsor", "mid", 0, "mid", mid, 0.0f },
        { "Prarsor", "mid", 0, "treble", treble, 0.3f },
        { "Prarsor", "mid", 10, "mid", mid, 0.75f },
        { "Prarsor", "mid", 10, "treble", treble, 3.0f },
        { "Prarsor", "master", 10, "power-amp master", ampMaster, 0.65f },
        { "Prarsor", "master", 5, "power-amp master", ampMaster, 0.5f },
        { "Prarsor", "master", 10, "tone-stack dry", dry, 0.0f },
        { "Prarsor", "gain", 10, "gain", coreGain, 1.0f },
        { "StimlexHeavy", nullptr, 0, "gain", coreGain, 0.5f },
        { "StimlexHeavy", nullptr, 0, "compensation", compensation, 1.0f },
        { "StimlexHeavy", nullptr, 0, "master boost", boost, 33.5f },
        { "StimlexHeavy", "master", 10, "power-amp master", ampMaster, 0.75f },
        { "StimlexHeavy", "master", 5, "power-amp master", ampMaster, 0.5f },
        { "StimlexHeavy", "master", 10, "tone-stack dry", dry, 0.0f },
        { "StimlexHeavy", "mid", 0, "mid", mid, 0.2f },
        { "StimlexHeavy", "mid", 0, "treble", treble, 0.5f },
        { "StimlexHeavy", "treble", 10, "treble", treble, 1.0f },
        { "StimlexHeavy", "bass", 3, "bass", bass, 0.3f },
        { "StimlexHeavy", "depth", 2, "depth", depth, 0.4f },
    };

    for (const auto& c : cases)
    {
        // A new unit per row keeps the other knobs at their defaults, so rows don't depend on
        // order.
        auto unit = make (c.unit);
        GearUnitRig rig (*unit);
        if (c.id != nullptr)
        {
            rig.set (c.id, c.value);
            // No audio block runs in this test, so the pending change is delivered explicitly
            // before the probe reads the channel.
            unit->deliverPendingParameterChanges();
        }
        // The tolerance is absolute. It absorbs rounding near 0.5, but floats near 33.5 and 203.5
        // are spaced wider than 2e-6, so the master boost rows must match exactly.
        EXPECT_NEAR (c.probe (prarsorChannel (*unit)), c.expected, 2e-6f)
            << c.unit << " " << (c.id != nullptr ? c.id : "at construction") << " " << c.value << " " << c.what;
    }
}
