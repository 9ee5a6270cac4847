// The Spatla: parameter list and panel, the master stage and the reversed bass knob, and the boost stage's
// noise, which must come from the unit alone.

#include "gear/amps/core_based/Spatla.h"
#include "tests/gear/core_based/CoreBasedRig.h"
#include "tests/support/AudioCompare.h"

#include <gtest/gtest.h>

#include <functional>

using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::SpatlaLead;
using CoreBased::SpatlaProcessor;
using vandrel::test::GearUnitRig;

namespace
{
// Holding the initialiser in the fixture keeps JUCE alive until the units local to a test body are
// gone.
struct SpatlaTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// The probes only read, so the channel is handed out as const. A unit of another type throws in
// the cast.
const SpatlaLead& lead (GearProcessor& unit) { return dynamic_cast<SpatlaProcessor&> (unit).getLead(); }

// The comparison is exact, with no noise floor: the smallest residue fails, and so does NaN, which
// compares unequal to 0. Negative zero passes, as does a buffer without samples.
bool allZero (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (ch, i) != 0.0f)
                return false;
    return true;
}
} // namespace

TEST_F (SpatlaTest, ParameterListAndPanel)
{
    auto unit = make ("Spatla");
    auto& manager = *unit->getDirtManager();
    EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 9).joinIntoString (","),
               "power,boost,gain,bass,mid,treble,presence,depth,master");
    // The first nine ids are compared by name; the total also covers the 20 behind them.
    EXPECT_EQ (manager.parameterIds.size(), 9 + 20);
    EXPECT_TRUE (dynamic_cast<SpatlaProcessor&> (*unit).getParameterXml().contains (
        R"(id="gain" label="Pawerewrameter 2" min="0." max="10." default="5.")"));

    auto xml = juce::parseXML (unit->getGuiXml());
    ASSERT_NE (xml, nullptr);
    juce::StringArray bound;
    for (auto* e : xml->getChildIterator())
        if (! e->hasTagName ("background"))
        {
            bound.add (e->getStringAttribute ("id"));
            // Any bound widget that is not a knob must show the switch image, so adding a third
            // kind of widget means widening this check.
            EXPECT_EQ (e->getStringAttribute ("image"), e->hasTagName ("knob") ? "SpatlaKnob.png" : "SpatlaSwitch.png");
        }
    // The list is not sorted, so the panel order is fixed here. It differs from the parameter
    // list: the panel has depth before presence.
    EXPECT_EQ (bound.joinIntoString (","), "power,boost,gain,bass,mid,treble,depth,presence,master");
    EXPECT_TRUE (unit->getGuiXml().contains (R"(image="SpatlaBG.png")"));
}

TEST_F (SpatlaTest, MasterAndBassKnobs)
{
    using Probe = std::function<float (const SpatlaLead&)>;
    const Probe master = [] (auto& c) { return c.getMasterLevel(); };
    // The knob runs backwards as 1 - value / 10, so 3 gives 0.7 and 10 gives 0. Mid runs forwards:
    // 2 gives 0.2.
    const Probe bass = [] (auto& c) { return c.getToneStack()[0].getParameter (ToneStackParam::bass); };
    const Probe mid = [] (auto& c) { return c.getToneStack()[0].getParameter (ToneStackParam::mid); };
    const Probe boost = [] (auto& c) { return c.isBoosted() ? 1.0f : 0.0f; };

    struct Case
    {
        const char* id;  // nullptr: constructed state
        float value;
        const char* what;
        Probe probe;
        float expected;
    };
    // Master follows 10 x (value / 10) to the power 3.3219281, which is log2 of 10. Each halving
    // of the knob thus divides the level by ten: 10 gives 10, 5 gives 1 (the constructed level)
    // and 2.5 gives 0.1.
    const Case cases[] = {
        { nullptr, 0, "master", master, 1.0f },
        { nullptr, 0, "bass", bass, 0.5f },
        { nullptr, 0, "mid", mid, 0.5f },
        { nullptr, 0, "boost", boost, 0.0f },
        { "master", 10, "master", master, 10.0f },
        { "master", 0, "master", master, 0.0f },
        { "master", 2.5f, "master", master, 10.0f * std::pow (0.25f, 3.3219281f) },
        { "bass", 0, "bass", bass, 1.0f },
        { "bass", 10, "bass", bass, 0.0f },
        { "bass", 3, "bass", bass, 0.7f },
        { "mid", 2, "mid", mid, 0.2f },
        { "boost", 1, "boost", boost, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto unit = make ("Spatla");
        GearUnitRig rig (*unit);
        // Without an id nothing is set or delivered, so the row reads the constructed state.
        if (c.id != nullptr)
        {
            rig.set (c.id, c.value);
            unit->deliverPendingParameterChanges();
        }
        EXPECT_NEAR (c.probe (lead (*unit)), c.expected, 1e-4f) << (c.id != nullptr ? c.id : "at construction") << " " << c.value << " " << c.what;
    }

    // Master 0 plays exact silence.
    auto unit = make ("Spatla");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    // The input is a sine, not silence, so the zeros checked below can only come from the master
    // knob.
    rig.set ("master", 0.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    long position = 0;
    playSine (rig, buffer, position, 8, [] (auto& out) { EXPECT_TRUE (allZero (out)); });
}

// Silence in: with the boost off nothing but silence comes out; with it on, its noise plays, the same in two
// fresh units whatever else draws random numbers or runs in between.
TEST_F (SpatlaTest, BoostNoiseBelongsToTheUnit)
{
    const auto play = [] (GearUnitRig& rig)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        // A new juce::AudioBuffer does not zero its samples, so without this the unit would be fed
        // leftover memory instead of silence.
        buffer.clear();
        rig.run (buffer);
        return buffer;
    };

    auto quiet = make ("Spatla");
    GearUnitRig quietRig (*quiet);
    quietRig.prepare (48000.0, 256);
    for (int b = 0; b < 8; ++b)
        EXPECT_TRUE (allZero (play (quietRig))) << "block " << b;

    // The first two units are compared; the third only runs between them, to disturb any state
    // that units might share.
    auto first = make ("Spatla"), second = make ("Spatla"), other = make ("Spatla");
    GearUnitRig firstRig (*first), secondRig (*second), otherRig (*other);
    for (auto* rig : { &firstRig, &secondRig, &otherRig })
    {
        rig->prepare (48000.0, 256);
        rig->set ("boost", 1.0f);
    }

    bool heard = false;
    for (int b = 0; b < 8; ++b)
    {
        // The order is the point of the test. Between the two compared blocks another boosted unit
        // plays and the system generator is advanced, so noise drawn from a shared source would be
        // at a different place when the second unit runs.
        const auto a = play (firstRig);
        play (otherRig);
        juce::Random::getSystemRandom().nextDouble();
        const auto c = play (secondRig);
        EXPECT_TRUE (vandrel::test::sameSamples (a, c)) << "block " << b;
        // Two silent outputs would also be equal, so the test has to see at least one block with
        // sound in it before the match means anything.
        heard = heard || ! allZero (a);
    }
    EXPECT_TRUE (heard);
}
