// The Vildar unit: parameter list and panel, routing of the "2" ids to the second channel, knob mapping,
// voice modes, and the unit's own channel switching.

#include "gear/amps/core_based/Vildar.h"
#include "tests/gear/core_based/CoreBasedRig.h"

#include <gtest/gtest.h>

#include <functional>

using PowerAmpSingleParam = ModellingDSP::BrastokDSP::PowerAmpSingleParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::Vildar;
using CoreBased::VildarProcessor;
using vandrel::test::GearUnitRig;

namespace
{
// Checks the Vildar unit, which holds two Vildar channels and plays one at a time, from its ids
// down to its samples. Settings go in through the unit, and getVildar (0) and getVildar (1) then
// expose both channels, so a test can see that the intended one changed and the other did not. The
// switching test keeps two bare Vildar objects in step with the unit as its reference. The fixture
// holds JUCE's GUI side open for each test.
struct VildarTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

VildarProcessor& vildarUnit (GearProcessor& unit) { return dynamic_cast<VildarProcessor&> (unit); }
} // namespace

TEST_F (VildarTest, ParameterListAndPanel)
{
    auto unit = make ("Vildar");
    auto& manager = *unit->getDirtManager();
    EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 20).joinIntoString (","),
               "bold,nochannel,watts,power,gain,bass,mid,treble,presence,depth,master,channelc,"
               "gain2,bass2,mid2,treble2,presence2,depth2,master2,channelc2");
    const auto& text = vildarUnit (*unit).getParameterXml();
    EXPECT_TRUE (text.contains (R"(id="gain2" label="Pawerewrameter 2" min="0." max="10." default="5.")"));
    EXPECT_TRUE (text.contains (R"(id="channelc" label="Pawerewrameter 2" min="0" max="2" default="2" type="int")"));
    EXPECT_TRUE (text.contains (R"(id="watts" label="Pawerewrameter 2" min="0" max="1" default="1" type="int")"));

    auto xml = juce::parseXML (unit->getGuiXml());
    // ASSERT rather than EXPECT, because the loop below dereferences xml and must not be reached
    // when the text does not parse.
    ASSERT_NE (xml, nullptr);
    juce::StringArray knobs, toggles, modes;
    for (auto* e : xml->getChildIterator())
    {
        const auto id = e->getStringAttribute ("id");
        if (e->hasTagName ("background"))
        {
            EXPECT_EQ (id, "bgpanel");
            EXPECT_EQ (e->getStringAttribute ("image"), "VildarBG.png");
            continue;
        }
        // The conditional below picks the list to add to. Whatever is neither knob nor toggle
        // lands in modes, so an unexpected kind of widget shows up as a wrong string there.
        EXPECT_EQ (e->getStringAttribute ("background"), "bgpanel") << id;
        (e->hasTagName ("knob") ? knobs : e->hasTagName ("toggle") ? toggles : modes).add (id);
        if (e->hasTagName ("knob"))
            EXPECT_EQ (e->getStringAttribute ("image"), "VildarKnob.png");
    }
    // Order within each kind is part of the check. depth and depth2 are parameters without a knob,
    // and one appearing here would fail.
    EXPECT_EQ (knobs.joinIntoString (","), "master,presence,bass,mid,treble,gain,master2,presence2,bass2,mid2,treble2,gain2");
    EXPECT_EQ (toggles.joinIntoString (","), "power,bold,watts,nochannel");
    EXPECT_EQ (modes.joinIntoString (","), "channelc,channelc2");
}

// Each change read back in both channels: ids with "2" reach only the second (without the "2"), the others
// only the first.
TEST_F (VildarTest, TwoIdsReachOnlyTheSecondChannel)
{
    using Probe = std::function<float (const Vildar&)>;
    const Probe bass = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::bass); };
    const Probe mid = [] (auto& c) { return c.getToneStack()[0].getParameter (ToneStackParam::mid); };
    const Probe treble = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::treble); };
    const Probe dry = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::directWeight); };
    const Probe ampMaster = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::master); };
    const Probe presence = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::presence); };
    const Probe watts = [] (auto& c) { return c.isWattsOn() ? 1.0f : 0.0f; };
    const Probe bold = [] (auto& c) { return c.isBold() ? 1.0f : 0.0f; };
    const Probe mode = [] (auto& c) { return (float) c.getMode(); };
    const Probe maxGain = [] (auto& c) { return c.getSettings().maxGain; };
    const Probe coreGain = [] (auto& c) { return c.getCores().left.gainPosition; };

    struct Case
    {
        const char* id;  // nullptr: constructed state
        float value;
        const char* what;
        Probe probe;
        float first, second;  // expected in each channel
    };
    // The last two numbers are the first and second channel's readings, and the untouched side
    // shows its constructed value. Max gain follows the mode: 16 in mode 0, 33 in mode 1, 52 in
    // mode 2. The master rows fit two pieces: value / 10 up to 5, then 0.5 + 0.05 x (value - 5),
    // with tone-stack dry at 0.02 x (value - 5). So 7 gives 0.6 and 0.04, and 10 gives 0.75 and
    // 0.1.
    const Case cases[] = {
        { nullptr, 0, "mode", mode, 2, 2 },
        { nullptr, 0, "max gain", maxGain, 52, 52 },
        { nullptr, 0, "watts", watts, 1, 1 },
        { nullptr, 0, "mid", mid, 0.5f, 0.5f },
        { nullptr, 0, "power-amp master", ampMaster, 0.5f, 0.5f },
        { "bass2", 3, "bass", bass, 0.5f, 0.3f },
        { "bass", 3, "bass", bass, 0.3f, 0.5f },
        { "treble2", 10, "treble", treble, 0.5f, 1.0f },
        { "presence", 2, "presence", presence, 0.4f, 1.0f },
        { "mid", 0, "mid", mid, 0.2f, 0.5f },
        { "mid2", 10, "mid", mid, 0.5f, 1.0f },
        { "master", 10, "tone-stack dry", dry, 0.1f, 0.0f },
        { "master", 10, "power-amp master", ampMaster, 0.75f, 0.5f },
        { "master2", 7, "tone-stack dry", dry, 0.0f, 0.04f },
        { "master2", 7, "power-amp master", ampMaster, 0.5f, 0.6f },
        { "master2", 3, "power-amp master", ampMaster, 0.5f, 0.3f },
        { "watts", 0, "watts", watts, 0, 1 },
        { "bold", 1, "bold", bold, 1, 0 },
        { "gain2", 9, "gain", coreGain, 0.5f, 0.9f },
        { "channelc2", 1, "mode", mode, 2, 1 },
        { "channelc2", 1, "max gain", maxGain, 52, 33 },
        { "channelc", 0, "max gain", maxGain, 16, 52 },
    };

    for (const auto& c : cases)
    {
        // A new unit for every row, so nothing is left over: the bass row expects 0.5 in the
        // second channel although the row before it set bass2 to 3.
        auto unit = make ("Vildar");
        GearUnitRig rig (*unit);
        if (c.id != nullptr)
        {
            rig.set (c.id, c.value);
            unit->deliverPendingParameterChanges();
        }
        const auto& vildar = vildarUnit (*unit);
        const std::string what = std::string (c.id != nullptr ? c.id : "at construction") + " -> " + c.what;
        EXPECT_NEAR (c.probe (vildar.getVildar (0)), c.first, 2e-6f) << what << " in the first channel";
        EXPECT_NEAR (c.probe (vildar.getVildar (1)), c.second, 2e-6f) << what << " in the second channel";
    }
}

// A voice mode keeps its gain position and bright cap; mode 1 uses its own pre list and x 0.3.
TEST_F (VildarTest, VoiceModeResetsTheCoreGainAtTheSamePosition)
{
    auto unit = make ("Vildar");
    GearUnitRig rig (*unit);
    // The gain goes in before the mode, so the mode change has a position other than the
    // constructed 0.5 to preserve.
    rig.set ("gain2", 7.0f);
    rig.set ("channelc2", 0.0f);
    unit->deliverPendingParameterChanges();

    const auto& second = vildarUnit (*unit).getVildar (1);
    EXPECT_EQ (second.getMode(), 0);
    EXPECT_FLOAT_EQ (second.getGainPosition(), 0.7f);
    EXPECT_FLOAT_EQ (second.getCores().right.gainPosition, 0.7f);
    // Not the gain position again: this is the mode's trim in dB, which has the same number. It is
    // the lower end of the gain calculation below.
    EXPECT_FLOAT_EQ (second.getSettings().inputTrimDB, 0.7f);
    EXPECT_TRUE (second.getSettings().capEnabled);
    EXPECT_EQ (second.getSettings().capFreq, 4935.0f);
    EXPECT_EQ (second.getCores().left.capFreq, 4935.0f);

    // Input gain at position 0.7: 0.4 of the way from the 0.7 dB trim to the mode's full gain (16 dB in mode 0,
    // 52 dB in the first channel's mode 2).
    rig.set ("gain", 7.0f);
    unit->deliverPendingParameterChanges();
    // The core holds a linear factor, so it is converted first. Mode 0 gives 0.7 + 0.4 x 15.3 =
    // 6.82 dB and mode 2 gives 0.7 + 0.4 x 51.3 = 21.22 dB, both at position 0.7.
    const auto dBOf = [] (const Vildar& c) { return juce::Decibels::gainToDecibels (c.getCores().left.gain); };
    EXPECT_NEAR (dBOf (second), 0.7f + 0.4f * (16.0f - 0.7f), 1e-3f);
    EXPECT_NEAR (dBOf (vildarUnit (*unit).getVildar (0)), 0.7f + 0.4f * (52.0f - 0.7f), 1e-3f);
}

// The unit is the playing channel x 4 sample for sample: "nochannel" switches at the next block without a
// fade, the idle channel resumes from where it stopped, and "channelc2" voices only the second channel.
TEST_F (VildarTest, NochannelPlaysTheOtherChannelFromTheNextBlock)
{
    auto unit = make ("Vildar");
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 256);
    // Mode 1 goes to the second channel and watts 0 to the first, so that the two differ and
    // playing the wrong one shows.
    rig.set ("channelc2", 1.0f);
    rig.set ("watts", 0.0f);

    Vildar first, second;
    for (auto* channel : { &first, &second })
        channel->prepare (44100.0, 256);
    second.parameterChanged ("channelc", 1.0f);
    first.parameterChanged ("watts", 0.0f);

    // A 1 plays the second channel. Switches fall on blocks 3, 5, 6 and 8, counting from 0, so
    // both channels are left and returned to. A reference is processed just for its own blocks and
    // keeps its state in between, as the unit's idle channel must.
    const int sequence[] = { 0, 0, 0, 1, 1, 0, 1, 1, 0 };
    long position = 0;
    int block = 0;
    for (int playing : sequence)
    {
        rig.set ("nochannel", (float) playing);
        juce::AudioBuffer<float> played (2, 256);
        fillSine (played, position, 44100.0, 0.3f);
        position += 256;
        auto expected = played;
        rig.run (played);

        juce::dsp::AudioBlock<float> expectedBlock (expected);
        (playing == 1 ? second : first).process (juce::dsp::ProcessContextReplacing<float> (expectedBlock));
        // 4 is a power of two, so the scaling adds no rounding and exact equality can be asked. A
        // fade would break it in the first block after a switch.
        expectedBlock.multiplyBy (4.0f);

        EXPECT_EQ (vildarUnit (*unit).isSecondChannelPlaying(), playing == 1);
        // Two silent buffers would be equal too, so the output has to be audible as well.
        EXPECT_GT (vandrel::test::peakOf (played), 0.01f) << "block " << block;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (played.getSample (ch, i), expected.getSample (ch, i)) << "block " << block << " sample " << i;
        ++block;
    }
}

TEST_F (VildarTest, PrepareRedesignsEveryListForTheRate)
{
    auto unit = make ("Vildar");
    unit->prepare ({ 96000.0, 64, 2 });
    // No setting was made, so both channels are still in mode 2, yet the lists of modes 0 and 1
    // are checked too. Filters designed for another rate would sit at shifted frequencies once
    // their mode was chosen.
    for (int index : { 0, 1 })
        for (int mode : { 0, 1, 2 })
        {
            const auto& channel = vildarUnit (*unit).getVildar (index);
            const std::string what = "channel " + std::to_string (index) + " mode " + std::to_string (mode);
            expectDesignedAt (channel.getPreList (mode), 96000.0f, what + " pre");
            expectDesignedAt (channel.getPostList (mode), 96000.0f, what + " post");
        }
}
