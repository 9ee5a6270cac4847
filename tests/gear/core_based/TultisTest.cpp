// The Tultis: parameter list and panel, the knobs as they reach each channel's blocks, the unit as its Lead
// channel x 0.125, and the idle channel that does not run.

#include "gear/amps/core_based/Tultis.h"
#include "tests/gear/core_based/CoreBasedRig.h"
#include "tests/support/AudioCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using PowerAmpSingleParam = ModellingDSP::BrastokDSP::PowerAmpSingleParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::SpringChannel;
using CoreBased::TultisProcessor;
using vandrel::test::GearUnitRig;

namespace
{
// Checks the Tultis unit by setting its parameter ids and then reading its panel, the blocks of
// its two channels, or its audio. Settings enter through a GearUnitRig; tests that read the panel
// or block values call deliverPendingParameterChanges() first, while the audio tests run blocks
// instead. Sound is judged against a separately built Lead channel, and idleness by comparing
// reverb state before and after playing. The fixture keeps JUCE's GUI side alive around each test
// body.
struct TultisTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

TultisProcessor& tultis (GearProcessor& unit) { return dynamic_cast<TultisProcessor&> (unit); }

// Ids come back in panel order, so a joined comparison checks the order of the widgets as well as
// their presence.
juce::StringArray widgetIds (GearProcessor& unit)
{
    juce::StringArray ids;
    auto xml = juce::parseXML (unit.getGuiXml());
    for (auto* e : xml->getChildIterator())
        if (! e->hasTagName ("background"))
            ids.add (e->getStringAttribute ("id"));
    return ids;
}
} // namespace

TEST_F (TultisTest, ParameterListAndPanel)
{
    auto unit = make ("Tultis");
    auto& manager = *unit->getDirtManager();
    // The unit's own 16 ids come first and 20 more follow. The size check fixes the total at 36,
    // so an added id fails even when these still match.
    EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 16).joinIntoString (","),
               "channel,power,leadgain,leadbass,leadmid,leadtreble,leadpresence,leadreverb,leadmaster,"
               "rhythmgain,rhythmbass,rhythmmid,rhythmtreble,rhythmpresence,rhythmmaster,rhythmreverb");
    EXPECT_EQ (manager.parameterIds.size(), 16 + 20);
    const auto& list = tultis (*unit).getParameterXml();
    EXPECT_TRUE (list.contains (R"(id="channel" label="Pawerewrameter 2" min="0" max="1" default="1" type="int")"));
    EXPECT_TRUE (list.contains (R"(id="rhythmgain" label="Pawerewrameter 2" min="0." max="10." default="5.")"));
    EXPECT_TRUE (list.contains (R"(id="leadreverb" label="Pawerewrameter 2" min="0" max="10" default="0")"));

    // The seven knobs show the requested channel's values.
    EXPECT_EQ (widgetIds (*unit).joinIntoString (","),
               "power,channel,leadgain,leadbass,leadmid,leadtreble,leadpresence,leadreverb,leadmaster");
    GearUnitRig rig (*unit);
    // Channel 1 is the default, hence the lead ids above; 0 asks for Rhythm. The panel text
    // follows the delivered value, so it is fetched again after the delivery.
    rig.set ("channel", 0.0f);
    unit->deliverPendingParameterChanges();
    EXPECT_EQ (widgetIds (*unit).joinIntoString (","),
               "power,channel,rhythmgain,rhythmbass,rhythmmid,rhythmtreble,rhythmpresence,rhythmreverb,rhythmmaster");

    auto xml = juce::parseXML (unit->getGuiXml());
    for (auto* e : xml->getChildIterator())
    {
        const auto id = e->getStringAttribute ("id");
        // The first match wins: background, the two switches by exact id, then knobs by ending.
        // Rhythm is chosen here, so rhythmgain and rhythmmaster are big and the other five knobs
        // fall through to small.
        const char* image = e->hasTagName ("background")  ? "TultisBG.png"
                            : id == "power"               ? "TultisSwitchPower.png"
                            : id == "channel"             ? "TultisSwitchChannel.png"
                            : id.endsWith ("gain") || id.endsWith ("master") ? "TultisKnobBig.png"
                                                                             : "TultisKnobSmall.png";
        EXPECT_EQ (e->getStringAttribute ("image"), image) << id;
    }
}

TEST_F (TultisTest, KnobsReachTheirChannel)
{
    using Probe = std::function<float (TultisProcessor&)>;
    // Turns a reader of one channel into a probe of the whole unit. f is captured by copy because
    // the returned probe outlives the parameter.
    const auto lead = [] (std::function<float (const SpringChannel&)> f) { return Probe ([f] (TultisProcessor& u) { return f (u.getLead()); }); };
    const auto rhythm = [] (std::function<float (const SpringChannel&)> f) { return Probe ([f] (TultisProcessor& u) { return f (u.getRhythm()); }); };
    const auto gain = [] (auto& c) { return c.getCores().right.gainPosition; };
    const auto bass = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::bass); };
    const auto mid = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::mid); };
    const auto treble = [] (auto& c) { return c.getToneStack()[0].getParameter (ToneStackParam::treble); };
    const auto dry = [] (auto& c) { return c.getToneStack()[0].getParameter (ToneStackParam::directWeight); };
    const auto ampMaster = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::master); };
    const auto presence = [] (auto& c) { return c.getPowerAmp()[0].getParameter (PowerAmpSingleParam::presence); };
    const auto depth = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::depth); };
    const auto dryLevel = [] (auto& c) { return c.getSpring().getReverb().dryGain; };
    const auto wetLevel = [] (auto& c) { return c.getSpring().getReverb().wetGain; };
    const Probe playing = [] (TultisProcessor& u) { return (float) u.getSelector().getActiveChannel(); };

    struct Case
    {
        const char* id;  // nullptr: constructed state
        float value;
        const char* what;
        Probe probe;
        float expected;
    };
    // Row order matters, since the unit keeps earlier settings: rhythm gain is seen untouched at
    // 0.5 before rhythmgain 2 makes it 0.2, and lead wet at 0 before leadreverb raises it. Master
    // 5 reads 0.5 but 10 reads 0.75, so the upper half is flatter. Mid goes from 0.2 at 0 to 1.0
    // at 10. Reverb 5 gives wet 5 / 50 = 0.1 and dry 1 - 0.5^(4/3), about 0.603; at 10 the dry
    // part is gone.
    const Case cases[] = {
        { nullptr, 0, "playing channel", playing, 1.0f },
        { nullptr, 0, "lead depth gain", lead (depth), 1.0f },
        { nullptr, 0, "rhythm depth gain", rhythm (depth), 1.0f },
        { nullptr, 0, "lead mid", lead (mid), 0.5f },
        { nullptr, 0, "lead wet", lead (wetLevel), 0.0f },
        { nullptr, 0, "rhythm dry", rhythm (dryLevel), 1.0f },
        { "leadgain", 10, "lead gain", lead (gain), 1.0f },
        { "leadgain", 10, "rhythm gain", rhythm (gain), 0.5f },
        { "rhythmgain", 2, "rhythm gain", rhythm (gain), 0.2f },
        { "leadmaster", 5, "lead power-amp master", lead (ampMaster), 0.5f },
        { "leadmaster", 10, "lead power-amp master", lead (ampMaster), 0.75f },
        { "leadmaster", 10, "lead tone-stack dry", lead (dry), 0.0f },
        { "rhythmmaster", 3, "rhythm power-amp master", rhythm (ampMaster), 0.3f },
        { "rhythmmid", 0, "rhythm mid", rhythm (mid), 0.2f },
        { "rhythmmid", 10, "rhythm mid", rhythm (mid), 1.0f },
        { "leadbass", 3, "lead bass", lead (bass), 0.3f },
        { "leadtreble", 7, "lead treble", lead (treble), 0.7f },
        { "rhythmpresence", 2, "rhythm presence gain", rhythm (presence), 0.4f },
        { "rhythmreverb", 10, "lead wet", lead (wetLevel), 0.0f },
        { "rhythmreverb", 10, "rhythm wet", rhythm (wetLevel), 0.2f },
        { "leadreverb", 10, "lead dry", lead (dryLevel), 0.0f },
        { "leadreverb", 10, "lead wet", lead (wetLevel), 0.2f },
        { "leadreverb", 5, "lead dry", lead (dryLevel), 1.0f - std::pow (0.5f, 4.0f / 3.0f) },
        { "leadreverb", 5, "lead wet", lead (wetLevel), 0.1f },
    };

    // One unit (a Tultis is costly to build) takes the cases in order; each probe reads what its own id set.
    auto unit = make ("Tultis");
    GearUnitRig rig (*unit);
    for (const auto& c : cases)
    {
        if (c.id != nullptr)
        {
            // No audio block runs in this test, so the change is delivered by hand; otherwise the
            // probe would read the value from before it.
            rig.set (c.id, c.value);
            unit->deliverPendingParameterChanges();
        }
        EXPECT_NEAR (c.probe (tultis (*unit)), c.expected, 2e-6f)
            << (c.id != nullptr ? c.id : "at construction") << " " << c.value << " " << c.what;
    }
}

// A fresh unit is its Lead channel x 0.125, sample for sample, and a prefixed id reaches that channel as the
// channel's own id.
TEST_F (TultisTest, FreshUnitPlaysTheLeadChannelAtAnEighth)
{
    auto unit = make ("Tultis");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 256);
    rig.set ("leadreverb", 6.0f);
    rig.set ("leadgain", 7.0f);

    // The reference is a bare Lead channel, prepared like the unit and given the same values in
    // the same order, but under the ids without the prefix.
    auto lead = std::make_unique<CoreBased::TultisLead>();
    lead->prepare (48000.0, 256);
    lead->parameterChanged ("reverb", 6.0f);
    lead->parameterChanged ("gain", 7.0f);

    for (int block = 0; block < 12; ++block)
    {
        auto input = vandrel::test::noiseBuffer (2, 256, 0.4f, 70u + (unsigned) block);
        auto fromUnit = input, fromChannel = input;
        rig.run (fromUnit);
        juce::dsp::AudioBlock<float> channelBlock (fromChannel);
        lead->process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
        // 0.125 is a power of two, so this scaling adds no rounding to ordinary float values and
        // the samples can be required to be identical.
        channelBlock.multiplyBy (0.125f);
        ASSERT_TRUE (vandrel::test::sameSamples (fromUnit, fromChannel)) << "block " << block;
    }
}

// The idle channel does not run: Rhythm's reverb keeps its state while Lead plays, and "rhythmreverb" is not
// heard until Rhythm is chosen.
TEST_F (TultisTest, IdleChannelDoesNotRun)
{
    auto unit = make ("Tultis");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    rig.set ("rhythmreverb", 10.0f);
    rig.set ("leadreverb", 10.0f);
    rig.playNoise (2);
    const auto rhythmState = engineState (tultis (*unit).getRhythm().getSpring().getReverb());
    const auto leadState = engineState (tultis (*unit).getLead().getSpring().getReverb());
    rig.playNoise (2);
    // The same two blocks must leave one state equal and change the other. The Lead check gives
    // the Rhythm check its meaning: it shows that the state does move when a reverb runs.
    EXPECT_EQ (engineState (tultis (*unit).getRhythm().getSpring().getReverb()), rhythmState);
    EXPECT_NE (engineState (tultis (*unit).getLead().getSpring().getReverb()), leadState);

    // A row holds two groups of settings and whether their sound must match. The third is the
    // counterpart of the first: both sides choose Rhythm and differ in rhythmreverb alone, so a
    // knob that never worked could not pass.
    const SettingsPair cases[] = {
        { "rhythm reverb while Lead plays", { { "rhythmreverb", 10.0f } }, {}, true },
        { "lead reverb while Lead plays", { { "leadreverb", 10.0f } }, {}, false },
        { "rhythm reverb while Rhythm plays", { { "channel", 0.0f }, { "rhythmreverb", 10.0f } }, { { "channel", 0.0f } }, false },
    };
    expectSameOrNot ("Tultis", cases);
}
