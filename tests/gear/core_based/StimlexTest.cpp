// Stimlex Velvor and Stimlex Klomban: parameter lists and panels, the knobs as they reach the cores, tone
// stack, power amp, reverb and chorus, and reverb and chorus that do not run at 0.

#include "gear/amps/core_based/Stimlex.h"
#include "tests/gear/core_based/CoreBasedRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using ChorusParam = ModellingDSP::BrastokDSP::ChorusParam;
using PowerAmpSingleParam = ModellingDSP::BrastokDSP::PowerAmpSingleParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::SpringChannel;
using vandrel::test::GearUnitRig;

namespace
{
// Each test gets its own initialiser, which is still alive when the units in the test body are
// destroyed.
struct StimlexTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Both models are probed through channel 0 and the same channel type; a unit whose channel is of
// another type throws here.
const SpringChannel& channelOf (GearProcessor& unit) { return dynamic_cast<const SpringChannel&> (ampUnit (unit).getChannel (0)); }

// A gain of 1 gives 0 dB and 0.001 gives -60 dB. A gain of 0 gives minus infinity, which no
// tolerance below accepts.
float decibels (float gain) { return 20.0f * std::log10 (gain); }
} // namespace

TEST_F (StimlexTest, ParameterListsAndPanels)
{
    struct Case
    {
        // The name passed to make() is not the one in the image files: "StimlexClean" shows images
        // that start with "StimlexVelvor", which is why the model is kept separately.
        const char* name;
        const char* fifth;
        const char* model;
    };
    // The two parameter lists differ in one place, the knob after treble. It is chorus with
    // default 0 on one unit and presence with default 5 on the other.
    const Case cases[] = { { "StimlexClean", "chorus", "StimlexVelvor" }, { "StimlexCrunch", "presence", "StimlexKlomban" } };

    for (const auto& c : cases)
    {
        auto unit = make (c.name);
        // A juce::String, because the expected texts are put together with +, which does not work
        // between two plain literals.
        const juce::String fifth (c.fifth);
        auto& manager = *unit->getDirtManager();
        EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 9).joinIntoString (","),
                   "channel,power,gain,bass,mid,treble," + fifth + ",reverb,master") << c.name;
        EXPECT_EQ (manager.parameterIds.size(), 9 + 20) << c.name;
        const auto& list = ampUnit (*unit).getParameterXml();
        EXPECT_TRUE (list.contains (R"(id="channel" label="Pawerewrameter 2" min="0" max="1" default="1" type="int")")) << c.name;
        EXPECT_TRUE (list.contains (R"(id="gain" label="Pawerewrameter 2" min="0." max="10." default="5.")")) << c.name;
        EXPECT_TRUE (list.contains (R"(id="reverb" label="Pawerewrameter 2" min="0" max="10" default="0")")) << c.name;
        EXPECT_TRUE (list.contains ("id=\"" + fifth + "\" label=\"Pawerewrameter 2\" min=\"0\" max=\"10\" default=\""
                                    + (fifth == "chorus" ? "0" : "5") + "\"")) << c.name;

        auto xml = juce::parseXML (unit->getGuiXml());
        ASSERT_NE (xml, nullptr);
        const juce::String model (c.model);
        juce::StringArray shown;
        for (auto* e : xml->getChildIterator())
        {
            const auto image = e->getStringAttribute ("image");
            if (e->hasTagName ("background"))
                EXPECT_EQ (image, model + "BG.png") << c.name;
            else
            {
                EXPECT_EQ (image, model + (e->hasTagName ("knob") ? "Knob.png" : "Switch.png")) << c.name;
                // Ids are collected in panel order and compared unsorted. "channel" is in the
                // parameter list but must have no widget, so the expected text starts at power.
                shown.add (e->getStringAttribute ("id"));
            }
        }
        EXPECT_EQ (shown.joinIntoString (","), "power,gain,bass,mid,treble," + fifth + ",reverb,master") << c.name;
    }
}

TEST_F (StimlexTest, KnobsReachTheirBlocks)
{
    using Probe = std::function<float (const SpringChannel&)>;
    const Probe inputDb = [] (auto& c) { return decibels (c.getCores().left.gain); };
    // Make-up takes back what the input gains above knob 5. On the Clean unit the input goes from
    // -52 dB at 5 to -36 dB at 10, so make-up at 10 is -16 dB; on Crunch -33.45 dB and -6 dB give
    // -27.45 dB. At 5 it is 0 dB.
    const Probe makeupDb = [] (auto& c) { return decibels (c.getCores().right.makeup); };
    const Probe mid = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::mid); };
    const Probe ampMaster = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::master); };
    const Probe presence = [] (auto& c) { return c.getPowerAmp()[0].getParameter (PowerAmpSingleParam::presence); };
    const Probe depth = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::depth); };
    const Probe compensation = [] (auto& c) { return c.getPowerAmp()[0].getParameter (PowerAmpSingleParam::outputCompensation); };
    const Probe dryLevel = [] (auto& c) { return c.getSpring().getReverb().dryGain; };
    const Probe wetLevel = [] (auto& c) { return c.getSpring().getReverb().wetGain; };
    // Crunch has no chorus and returns a null pointer, which is reported as -1. The mix values
    // expected elsewhere run from 0 to 0.5, so the two cannot be confused.
    const Probe chorusMix = [] (auto& c) { return c.getChorus() != nullptr ? (*c.getChorus())[1].getParameter (ChorusParam::mix) : -1.0f; };
    const Probe chorusAmount = [] (auto& c) { return c.getChorusAmount(); };

    struct Case
    {
        const char* unit;
        const char* id;  // nullptr: constructed state
        float value;
        const char* what;
        Probe probe;
        float expected;
        // The decibel rows set 1e-4 instead. Near 60 neighbouring floats lie almost 4e-6 apart, so
        // the default would demand a bit-exact logarithm.
        float tolerance = 2e-6f;
    };
    // At reverb 5 wet is 0.2 x 0.25 = 0.05, and dry is 1 - 0.4 x 0.25^(4/3), about 0.937. Chorus
    // mix is the knob over 20, so 3 gives 0.15. Master follows the knob up to 5 but reaches only
    // 0.65 at 10. Order matters: knobs keep their values from row to row, so the rows for
    // constructed dry, wet and mix must stay ahead of those that move reverb and chorus.
    const Case cases[] = {
        { "StimlexClean", nullptr, 0, "dry", dryLevel, 1.0f },
        { "StimlexClean", nullptr, 0, "wet", wetLevel, 0.0f },
        { "StimlexClean", nullptr, 0, "chorus mix", chorusMix, 0.0f },
        { "StimlexClean", nullptr, 0, "presence gain", presence, 1.0f },
        { "StimlexClean", nullptr, 0, "depth gain", depth, 1.0f },
        { "StimlexClean", "reverb", 10, "dry", dryLevel, 0.6f },
        { "StimlexClean", "reverb", 10, "wet", wetLevel, 0.2f },
        { "StimlexClean", "reverb", 5, "dry", dryLevel, 1.0f - 0.4f * std::pow (0.25f, 4.0f / 3.0f) },
        { "StimlexClean", "reverb", 5, "wet", wetLevel, 0.05f },
        { "StimlexClean", "chorus", 10, "chorus mix", chorusMix, 0.5f },
        { "StimlexClean", "chorus", 10, "chorus amount", chorusAmount, 10.0f },
        { "StimlexClean", "chorus", 3, "chorus mix", chorusMix, 0.15f },
        { "StimlexClean", "master", 10, "power-amp master", ampMaster, 0.65f },
        { "StimlexClean", "master", 5, "power-amp master", ampMaster, 0.5f },
        { "StimlexClean", "master", 3, "power-amp master", ampMaster, 0.3f },
        { "StimlexClean", "mid", 0, "mid", mid, 0.2f },
        { "StimlexClean", "mid", 5, "mid", mid, 0.5f },
        { "StimlexClean", "gain", 0, "input dB", inputDb, -60.0f, 1e-4f },
        { "StimlexClean", "gain", 5, "input dB", inputDb, -52.0f, 1e-4f },
        { "StimlexClean", "gain", 10, "input dB", inputDb, -36.0f, 1e-4f },
        { "StimlexClean", "gain", 5, "make-up dB", makeupDb, 0.0f, 1e-4f },
        { "StimlexClean", "gain", 10, "make-up dB", makeupDb, -16.0f, 1e-4f },
        { "StimlexClean", nullptr, 0, "compensation", compensation, 1.0f },
        { "StimlexCrunch", nullptr, 0, "chorus", chorusMix, -1.0f },
        { "StimlexCrunch", "reverb", 10, "dry", dryLevel, 0.6f },
        { "StimlexCrunch", "reverb", 10, "wet", wetLevel, 0.2f },
        { "StimlexCrunch", "presence", 2, "presence gain", presence, 0.4f },
        { "StimlexCrunch", "master", 10, "power-amp master", ampMaster, 0.65f },
        { "StimlexCrunch", "gain", 0, "input dB", inputDb, -60.0f, 1e-4f },
        { "StimlexCrunch", "gain", 5, "input dB", inputDb, -33.45f, 1e-4f },
        { "StimlexCrunch", "gain", 10, "input dB", inputDb, -6.0f, 1e-4f },
        { "StimlexCrunch", "gain", 10, "make-up dB", makeupDb, -27.45f, 1e-4f },
        { "StimlexCrunch", nullptr, 0, "compensation", compensation, 0.65f },
    };

    // One unit per model (each is costly to build) takes its cases in order; each probe reads what its own id
    // set, or what nothing before it changed.
    std::unique_ptr<GearProcessor> unit;
    // Names the model that is standing. Rows of one model must stay together, since going back to
    // an earlier one would build it anew and lose the knobs set so far.
    juce::String built;
    for (const auto& c : cases)
    {
        if (built != c.unit)
        {
            unit = make (c.unit);
            built = c.unit;
        }
        if (c.id != nullptr)
        {
            // The rig lives only inside this block, so it is gone before a later row can replace
            // the unit it was made for.
            GearUnitRig rig (*unit);
            rig.set (c.id, c.value);
            unit->deliverPendingParameterChanges();
        }
        EXPECT_NEAR (c.probe (channelOf (*unit)), c.expected, c.tolerance)
            << c.unit << " " << (c.id != nullptr ? c.id : "at construction") << " " << c.value << " " << c.what;
    }
}

// At 0 the reverb and the chorus do not run and keep their state; above 0 they do and are heard. "channel" is
// never heard.
TEST_F (StimlexTest, ReverbAndChorusRunOnlyAboveZero)
{
    auto unit = make ("StimlexClean");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    rig.set ("reverb", 4.0f);
    rig.set ("chorus", 4.0f);
    // Both effects run on noise first, so that they hold some state which the pause can then be
    // shown to keep.
    rig.playNoise (2);

    const auto& channel = channelOf (*unit);
    // Reads the chorus anew on each call, and only its element 0. The pointer is used unchecked,
    // which holds for this model because it has a chorus.
    const auto chorusState = [&] { return (*channel.getChorus())[0].getLastOutput(); };
    rig.set ("reverb", 0.0f);
    rig.set ("chorus", 0.0f);
    // Nothing is delivered by hand in this test, so this block lets the two zeros take effect. The
    // state is copied after it; a copy taken before could still change in this block.
    rig.playNoise (1);
    const auto reverbKept = engineState (channel.getSpring().getReverb());
    const float chorusKept = chorusState();
    // The input is noise, not silence, so an engine that still ran would be expected to show it in
    // its state.
    rig.playNoise (2);
    EXPECT_EQ (engineState (channel.getSpring().getReverb()), reverbKept);
    EXPECT_EQ (chorusState(), chorusKept);

    rig.set ("reverb", 2.0f);
    rig.set ("chorus", 2.0f);
    rig.playNoise (1);
    // The counterpart of the equality above: it shows that the compared state does move when the
    // effects run, so the match at 0 is not empty.
    EXPECT_NE (engineState (channel.getSpring().getReverb()), reverbKept);
    EXPECT_NE (chorusState(), chorusKept);

    // An empty group leaves the defaults, which are 1 for "channel" and 0 for reverb and chorus,
    // so each row changes one parameter only.
    const SettingsPair clean[] = {
        { "channel", { { "channel", 0.0f } }, {}, true },
        { "reverb", { { "reverb", 10.0f } }, {}, false },
        { "chorus", { { "chorus", 10.0f } }, {}, false },
    };
    expectSameOrNot ("StimlexClean", clean);
    // There is no chorus row because this model has no such knob; its presence is covered by the
    // probes instead.
    const SettingsPair crunch[] = {
        { "channel", { { "channel", 0.0f } }, {}, true },
        { "reverb", { { "reverb", 10.0f } }, {}, false },
    };
    expectSameOrNot ("StimlexCrunch", crunch);
}
