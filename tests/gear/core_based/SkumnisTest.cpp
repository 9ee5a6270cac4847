// The Skumnis: parameter list and panel, the start state of its three channels, knob routing (the volume and
// master coupling among it), and switches that belong to a channel other than the one playing.

#include "gear/amps/core_based/Skumnis.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/core_based/CoreBasedRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using PowerAmpSingleParam = ModellingDSP::BrastokDSP::PowerAmpSingleParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::SkumnisChannel;
using CoreBased::SkumnisProcessor;
using vandrel::test::GearUnitRig;

namespace
{
// The initialiser is a member so that it spans the whole test body, including the destruction of
// the units made there.
struct SkumnisTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// A wrong unit type throws here rather than giving a null pointer, so callers can use the result
// without a check.
SkumnisProcessor& skumnis (GearProcessor& unit) { return dynamic_cast<SkumnisProcessor&> (unit); }

// Lead is 0 and rhythm 1 here, the reverse of the Sitli. The same numbers index
// getSkumnisChannel() and serve as values of "channel" in the settings below.
constexpr int lead = 0, rhythm = 1, clean = 2;

} // namespace

TEST_F (SkumnisTest, ParameterListPanelAndStartState)
{
    auto unit = make ("Skumnis");
    auto& manager = *unit->getDirtManager();
    // This comparison depends on order. The panel check further down sorts both sides, so this is
    // the one place where a changed order of ids would show.
    EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 31).joinIntoString (","),
               "power,edgelead,edgerhythm,shiftlead,shiftclean,highgainlead,highgainrhythm,gainlead,gainrhythm,volumelead,"
               "volumerhythm,volumeclean,channel,boostlead,boostclean,bright,presence,depth,master,bass,middle,treble,"
               "bassclean,middleclean,trebleclean,b1,b2,b3,b4,b5,b6");
    EXPECT_EQ (manager.parameterIds.size(), 31 + 20);

    const auto& text = skumnis (*unit).getParameterXml();
    // Numbers are compared as they are spelled: "gainlead" has "5." while "volumeclean" has "4",
    // so writing the list in one uniform format would break these matches.
    for (const char* row : { R"(id="gainlead" label="Pawerewrameter 2" min="0." max="10." default="5.")",
                             R"(id="volumeclean" label="Pawerewrameter 2" min="0." max="10." default="4")",
                             R"(id="channel" label="Pawerewrameter 2" min="0" max="2" default="0" type="int")",
                             R"(id="highgainlead" label="Pawerewrameter 2" min="0" max="1" default="1" type="int")",
                             R"(id="b6" label="Pawerewrameter 2" min="-12" max="12" default="0")" })
        EXPECT_TRUE (text.contains (row)) << row;

    // One widget per parameter; the channel switch is a hot spot with three areas.
    auto xml = juce::parseXML (unit->getGuiXml());
    ASSERT_NE (xml, nullptr);
    juce::StringArray bound;
    // The background binds no parameter, so its missing id must not enter the list that is
    // compared with the parameter ids.
    for (auto* e : xml->getChildIterator())
        if (! e->hasTagName ("background"))
            bound.add (e->getStringAttribute ("id"));
    // Sorting both lists drops the panel's layout order from the comparison but keeps duplicates,
    // so a parameter with two widgets fails as surely as one with none.
    bound.sort (false);
    juce::StringArray ids (manager.parameterIds.begin(), 31);
    ids.sort (false);
    EXPECT_EQ (bound, ids);
    // The loop above collects ids whatever the tag, so it would accept a plain knob for "channel".
    // Only this text match pins the hot spot.
    EXPECT_TRUE (unit->getGuiXml().contains (R"(<hotspot id="channel")"));
    EXPECT_TRUE (unit->getGuiXml().contains (R"(hotspots="8,13,24,24;178,13,24,24;547,13,24,24")"));

    // A fresh unit plays Lead at high gain; its volume and the Clean tone stack wait for their knobs.
    auto& amp = skumnis (*unit);
    EXPECT_EQ (amp.getSelector().getActiveChannel(), lead);
    EXPECT_TRUE (amp.getSkumnisChannel (lead).isHighGain());
    EXPECT_FALSE (amp.getSkumnisChannel (rhythm).isHighGain());
    // Rhythm already starts at the value its volume knob gives at 4, about 0.533. Clean starts at
    // 1, though its knob at 4 gives about 0.927, so delivering that knob changes its level.
    EXPECT_FLOAT_EQ (amp.getSkumnisChannel (lead).getVolumeGain(), 1.0f);
    EXPECT_FLOAT_EQ (amp.getSkumnisChannel (rhythm).getVolumeGain(), 0.4f / 0.75f);
    EXPECT_FLOAT_EQ (amp.getSkumnisChannel (clean).getVolumeGain(), 1.0f);
    // Clean sits at 0.5 on all three controls until a knob is delivered; "bassclean" at 5 then
    // gives 0.8. Lead, checked next, has 0.8 for bass and 0.25 for treble from the start.
    for (auto index : { ToneStackParam::treble, ToneStackParam::bass, ToneStackParam::mid })
        EXPECT_FLOAT_EQ (amp.getSkumnisChannel (clean).getToneStack()[0].getParameter (index), 0.5f) << static_cast<int> (index);
    EXPECT_FLOAT_EQ (amp.getSkumnisChannel (lead).getToneStack()[0].getParameter (ToneStackParam::bass), 0.8f);
    EXPECT_FLOAT_EQ (amp.getSkumnisChannel (lead).getToneStack()[0].getParameter (ToneStackParam::treble), 0.25f);

    // Lead's pre-core convolver holds table 1 (its IR A plays at high gain); Clean has none.
    unit->prepare ({ 44100.0, 256, 2 });
    // The convolver is fetched after prepare(), and the pointer may be null: a channel without one
    // is a valid state, as the Clean check at the end shows.
    const auto* pre = amp.getSkumnisChannel (lead).getPreConvolver();
    ASSERT_NE (pre, nullptr);
    // The comparison is exact, so at 44.1 kHz this sample of the table must arrive without any
    // resampling or scaling.
    EXPECT_EQ (pre->getIrA().getSample (0, 10), vandrel::impulse_tables::Skumnis1[10]);
    EXPECT_EQ (amp.getSkumnisChannel (clean).getPreConvolver(), nullptr);
}

// Knob values as each channel holds them after delivery (0 Lead, 1 Rhythm, 2 Clean).
TEST_F (SkumnisTest, KnobsReachTheirChannels)
{
    using Probe = std::function<float (const SkumnisChannel&)>;
    // On Lead the gain is 1 at knob 4 and 0.5 at knob 2. Rhythm at 4 gives 0.4 / 0.75 instead, so
    // the channels do not share one volume curve.
    const Probe volumeGain = [] (auto& c) { return c.getVolumeGain(); };
    // Post gain depends on volume and master together. With volume 10 it is -12 dB at master 0 and
    // -2 dB at master 10. Lead's volume 7 lies halfway between 4, where the gain is 1, and 10, so
    // at master 10 it takes half of the -2 dB: -1 dB, or about 0.891.
    const Probe postGain = [] (auto& c) { return c.getPostGain(); };
    // Drive is part of the same coupling: volume 10 with master 0 lifts it to 1.1 on Lead and
    // Rhythm, but gives 0.5 on Clean. When only master is set, it is 0.1 at 5 and 0.125 at 9.
    const Probe drive = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::drive); };
    const Probe ampMaster = [] (auto& c) { return c.getPowerAmp()[0].getParameter (PowerAmpSingleParam::master); };
    const Probe positiveScale = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::positiveGain); };
    // "shiftlead" moves Lead and Rhythm together from 0.4 to 0.58, and "shiftclean" moves Clean
    // alone, so there is no separate switch for Rhythm.
    const Probe midWeight = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::midWeight); };
    // Lead and Rhythm share "bass", while Clean listens to "bassclean". The range runs from 0.4 at
    // knob 0 to 1.4 at knob 10, but knob 5 gives 0.8 and not the midpoint 0.9, so the taper is not
    // a straight line.
    const Probe bass = [] (auto& c) { return c.getToneStack()[0].getParameter (ToneStackParam::bass); };
    const Probe middle = [] (auto& c) { return c.getToneStack()[0].getParameter (ToneStackParam::mid); };
    // The expected treble values follow the square of the knob over ten: 4 gives 0.16, and Lead's
    // start value of 0.25 matches knob 5.
    const Probe treble = [] (auto& c) { return c.getToneStack()[0].getParameter (ToneStackParam::treble); };
    // Bands count from 0, so "b3" is index 2. One set of bands knobs serves all channels: the rows
    // find -6 on Lead and on Clean.
    const Probe band3 = [] (auto& c) { return c.getEq().getBand (2)[1].getParameter (FilterParam::gain); };
    // Despite its id, "boostlead" sets the flag on Rhythm and leaves Lead and Clean at 0. Routing
    // it by name would break three rows here and the listening test below.
    const Probe boost = [] (auto& c) { return c.isBoosted() ? 1.0f : 0.0f; };
    const Probe highGain = [] (auto& c) { return c.isHighGain() ? 1.0f : 0.0f; };
    // Two differently named switches end in this flag: "edgerhythm" sets it on Rhythm and "bright"
    // sets it on Clean.
    const Probe bank = [] (auto& c) { return c.isBankOn() ? 1.0f : 0.0f; };
    const Probe gain = [] (auto& c) { return c.getCores().left.gainPosition; };

    struct Case
    {
        // A list rather than a single id, because the volume and master coupling only shows when
        // both knobs are set before one delivery.
        std::vector<std::pair<const char*, float>> settings;
        int channel;
        const char* what;
        Probe probe;
        float expected;
    };
    // Clean adds 4.8 dB to the factor Rhythm has at volume 4: 0.5333 x 1.7378 gives about 0.927.
    const float cleanAtFour = 0.4f / 0.75f * std::pow (10.0f, 4.8f / 20.0f);
    const float minus12Db = std::pow (10.0f, -12.0f / 20.0f);
    // Many rows come in pairs, one on the channel a knob should reach and one on a channel it must
    // leave alone. The second kind expects the constructed value, such as 0.5 for Clean's bass
    // after "bass" goes to 10, so changing a start state means changing those rows too.
    const Case cases[] = {
        { { { "volumelead", 4 } }, lead, "volume gain", volumeGain, 1.0f },
        { { { "volumelead", 2 } }, lead, "volume gain", volumeGain, 0.5f },
        { { { "volumerhythm", 4 } }, rhythm, "volume gain", volumeGain, 0.4f / 0.75f },
        { { { "volumeclean", 4 } }, clean, "volume gain", volumeGain, cleanAtFour },
        { { { "volumelead", 4 } }, lead, "post gain", postGain, 1.0f },
        { { { "volumelead", 10 }, { "master", 0 } }, lead, "post gain", postGain, minus12Db },
        { { { "volumelead", 10 }, { "master", 0 } }, lead, "drive", drive, 1.1f },
        { { { "volumerhythm", 10 }, { "master", 0 } }, rhythm, "post gain", postGain, minus12Db },
        { { { "volumerhythm", 10 }, { "master", 0 } }, rhythm, "drive", drive, 1.1f },
        { { { "volumeclean", 10 }, { "master", 0 } }, clean, "post gain", postGain, minus12Db },
        { { { "volumeclean", 10 }, { "master", 0 } }, clean, "drive", drive, 0.5f },
        { { { "volumeclean", 10 }, { "master", 10 } }, clean, "post gain", postGain, std::pow (10.0f, -2.0f / 20.0f) },
        { { { "volumelead", 7 }, { "master", 10 } }, lead, "post gain", postGain, std::pow (10.0f, -2.0f * 0.5f / 20.0f) },
        { { { "master", 9 } }, rhythm, "power-amp master", ampMaster, 0.75f },
        { { { "master", 10 } }, clean, "power-amp master", ampMaster, 0.75f },
        { { { "master", 9 } }, lead, "positive scale", positiveScale, 0.6f },
        { { { "master", 9 } }, lead, "drive", drive, 0.125f },
        { { { "master", 3 } }, lead, "power-amp master", ampMaster, 0.3f },
        { { { "master", 5 } }, lead, "positive scale", positiveScale, 1.0f },
        { { { "master", 5 } }, lead, "drive", drive, 0.1f },
        { { { "shiftlead", 1 } }, lead, "mid weight", midWeight, 0.58f },
        { { { "shiftlead", 1 } }, rhythm, "mid weight", midWeight, 0.58f },
        { { { "shiftlead", 1 } }, clean, "mid weight", midWeight, 0.4f },
        { { { "shiftclean", 1 } }, clean, "mid weight", midWeight, 0.58f },
        { { { "shiftclean", 1 } }, lead, "mid weight", midWeight, 0.4f },
        { { { "bass", 10 } }, rhythm, "bass", bass, 1.4f },
        { { { "bass", 0 } }, lead, "bass", bass, 0.4f },
        { { { "bass", 10 } }, clean, "bass", bass, 0.5f },
        { { { "bassclean", 5 } }, clean, "bass", bass, 0.8f },
        { { { "bassclean", 10 } }, lead, "bass", bass, 0.8f },
        { { { "middle", 3 } }, lead, "middle", middle, 0.3f },
        { { { "trebleclean", 4 } }, clean, "treble", treble, 0.16f },
        { { { "b3", -6 } }, lead, "band 3", band3, -6.0f },
        { { { "b3", -6 } }, clean, "band 3", band3, -6.0f },
        { { { "boostlead", 1 } }, rhythm, "boost", boost, 1.0f },
        { { { "boostlead", 1 } }, lead, "boost", boost, 0.0f },
        { { { "boostlead", 1 } }, clean, "boost", boost, 0.0f },
        { { { "boostclean", 1 } }, clean, "boost", boost, 1.0f },
        { { { "highgainrhythm", 1 } }, rhythm, "high gain", highGain, 1.0f },
        { { { "highgainlead", 0 } }, lead, "high gain", highGain, 0.0f },
        { { { "edgerhythm", 1 } }, rhythm, "bank", bank, 1.0f },
        { { { "edgerhythm", 1 } }, lead, "bank", bank, 0.0f },
        { { { "bright", 1 } }, clean, "bank", bank, 1.0f },
        { { { "gainrhythm", 8 } }, rhythm, "gain", gain, 0.8f },
        { { { "gainrhythm", 8 } }, lead, "gain", gain, 0.5f },
    };

    for (const auto& c : cases)
    {
        auto unit = make ("Skumnis");
        GearUnitRig rig (*unit);
        // A row may hold several settings, so they are gathered into one text here for the failure
        // message.
        juce::String setting;
        for (const auto& [id, value] : c.settings)
        {
            rig.set (id, value);
            setting << id << "=" << value << " ";
        }
        // One delivery follows after all settings of the row are made. Clean's bass staying at 0.5
        // under "bass" also shows that untouched knobs are not handed over with their defaults.
        unit->deliverPendingParameterChanges();
        // The limit can be far tighter than in the Sitli test because the expected values are
        // short decimals or computed on the spot, not rounded readings.
        EXPECT_NEAR (c.probe (skumnis (*unit).getSkumnisChannel (c.channel)), c.expected, 2e-5f)
            << setting << "-> channel " << c.channel << " " << c.what;
    }
}

// A switch of another channel leaves what plays untouched; on its own channel it is heard.
TEST_F (SkumnisTest, SwitchesActOnlyInTheirChannel)
{
    // Both sides select the same channel, so the last setting is the only difference, and the flag
    // says whether the two must sound alike. "highgainlead" is set to 0 because it starts at 1;
    // setting 1 would compare equal states. "boostlead" is silent on Lead and heard on Rhythm, in
    // line with the routing rows above.
    const SettingsPair cases[] = {
        { "boostlead on Lead", { { "channel", lead } }, { { "channel", lead }, { "boostlead", 1 } }, true },
        { "boostlead on Clean", { { "channel", clean } }, { { "channel", clean }, { "boostlead", 1 } }, true },
        { "boostlead on Rhythm", { { "channel", rhythm } }, { { "channel", rhythm }, { "boostlead", 1 } }, false },
        { "highgainlead on Lead", { { "channel", lead } }, { { "channel", lead }, { "highgainlead", 0 } }, false },
        { "highgainlead on Rhythm", { { "channel", rhythm } }, { { "channel", rhythm }, { "highgainlead", 0 } }, true },
        { "bassclean on Lead", { { "channel", lead } }, { { "channel", lead }, { "bassclean", 10 } }, true },
        { "bass on Clean", { { "channel", clean } }, { { "channel", clean }, { "bass", 10 } }, true },
        { "bright on Clean", { { "channel", clean } }, { { "channel", clean }, { "bright", 1 } }, false },
        { "edgelead on Rhythm", { { "channel", rhythm } }, { { "channel", rhythm }, { "edgelead", 1 } }, true },
    };
    expectSameOrNot ("Skumnis", cases);
}
