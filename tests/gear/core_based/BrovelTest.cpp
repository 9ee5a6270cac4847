// The Brovel and Hetlund units: parameter list and panel, knob mapping, the unit's own channel switching
// behind the noise gate, and each brand's filter lists.

#include "gear/amps/core_based/Brovel.h"
#include "dsp/PairRuns.h"
#include "tests/gear/core_based/CoreBasedRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

using OneKnobGateParam = ModellingDSP::BrastokDSP::OneKnobGateParam;
using PowerAmpSingleParam = ModellingDSP::BrastokDSP::PowerAmpSingleParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::BrovelChannel;
using CoreBased::BrovelUnit;
using vandrel::test::GearUnitRig;

namespace
{
// GoogleTest builds a new fixture for each test, so no unit or JUCE state carries over from one
// test to the next.
struct BrovelTest : ::testing::Test
{
    // Keeps JUCE's GUI and message system up for the whole test. Units made in a test body are
    // destroyed before this member, so they are torn down while JUCE is still running.
    juce::ScopedJuceInitialiser_GUI juce;
};

// The cast is to a reference, so a unit of another type throws std::bad_cast and fails the test
// instead of yielding null. The result refers into the unit and must not outlive it.
BrovelUnit& brovelUnit (GearProcessor& unit) { return dynamic_cast<BrovelUnit&> (unit); }

// The channels of each unit by "channel" value.
struct Brand
{
    const char* name;
    // Borrowed pointers to the channels' static data; the keys are the values that the "channel"
    // parameter takes.
    std::map<int, const CoreBased::BrovelChannelData*> channels;
};

// Both rows point at the same clean data, so the brands can differ only in entries 2 and 1.
const Brand brands[] = {
    { "Brovel", { { 2, &CoreBased::brovel::brovelUltra }, { 1, &CoreBased::brovel::brovelCrunch }, { 0, &CoreBased::brovel::clean } } },
    { "HETLUND", { { 2, &CoreBased::brovel::hetlundUltra }, { 1, &CoreBased::brovel::hetlundCrunch }, { 0, &CoreBased::brovel::clean } } },
};
} // namespace

// Checks the ids in their exact order, then sample rows of the XML as literal text, and last the
// state that a new unit takes from its defaults.
TEST_F (BrovelTest, ParameterListHoldsTwentyTwoRowsAsWritten)
{
    auto unit = make ("Brovel");
    auto& manager = *unit->getDirtManager();
    EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 22).joinIntoString (","),
               "channel,power,ultrafat,crunchfat,ultragain,ultrabass,ultramid,ultratreble,crunchgain,crunchbass,crunchmid,"
               "crunchtreble,cleanvolume,cleanbass,cleanmid,cleantreble,presence,depth,master,ultravolume,crunchvolume,gate");
    // Twenty more ids follow the unit's own 22, which is why the tests here cut the list at 22
    // before comparing it.
    EXPECT_EQ (manager.parameterIds.size(), 22 + 20);

    // The rows are matched as raw text, so "0." and "0" count as different and reformatting a
    // number fails the test even when its value stays the same.
    const auto& text = brovelUnit (*unit).getParameterXml();
    for (const char* row : { R"(id="channel" label="Pawerewrameter 2" min="0" max="2" default="2" type="int")",
                             R"(id="ultragain" label="Pawerewrameter 2" min="0." max="10." default="5.")",
                             R"(id="cleanvolume" label="Pawerewrameter 2" min="0." max="10." default="5.")",
                             R"(id="ultravolume" label="Pawerewrameter 2" min="0" max="10" default="5")",
                             R"(id="gate" label="Pawerewrameter 2" min="-100." max="0." default="-100.")" })
        EXPECT_TRUE (text.contains (row)) << row;

    // Both units share the list; a fresh unit plays Ultra with the gate at -100 dB.
    EXPECT_EQ (brovelUnit (*make ("HETLUND")).getParameterXml(), text);
    EXPECT_EQ (brovelUnit (*unit).getChannelChoice(), 2);
    // The threshold is held as a linear gain: -100 dB is 10^(-100/20) = 1e-5.
    EXPECT_FLOAT_EQ (brovelUnit (*unit).getGate()[1].threshold, 1.0e-5f);
}

// Walks the panel's elements, checks each by its kind against the brand's images and sizes, and
// collects the ids to compare them with the parameter list at the end.
TEST_F (BrovelTest, PanelsBindEveryParameterWithTheirBrandsImages)
{
    struct Case
    {
        const char* name;
        const char* images;
        const char* background;
        float knobWidth, knobHeight;
    };
    for (const Case c : { Case { "Brovel", "Brovel", "BrovelBG.png", 46, 50 }, Case { "HETLUND", "Hetlund", "HETLUNDBG.png", 42, 44 } })
    {
        auto unit = make (c.name);
        auto xml = juce::parseXML (unit->getGuiXml());
        // Fatal, because the loop below dereferences the parsed panel.
        ASSERT_NE (xml, nullptr);
        const juce::String images (c.images);

        juce::StringArray ids;
        for (auto* e : xml->getChildIterator())
        {
            const auto id = e->getStringAttribute ("id");
            const auto image = e->getStringAttribute ("image");
            if (e->hasTagName ("background"))
            {
                EXPECT_EQ (id, "AmpPanel");
                EXPECT_EQ (image, c.background);
                // The background is no control: its id must stay out of the list, or the count
                // below would be 23.
                continue;
            }
            ids.add (id);
            if (e->hasTagName ("knob"))
            {
                EXPECT_EQ (image, images + "Knob.png") << id;
                // Sizes are small whole numbers, which float holds exactly, so plain equality
                // works here.
                EXPECT_EQ ((float) e->getDoubleAttribute ("w"), c.knobWidth) << id;
                EXPECT_EQ ((float) e->getDoubleAttribute ("h"), c.knobHeight) << id;
            }
            else if (id == "channel")
            {
                // The channel selector has three positions and carries a second rectangle, x2 to
                // h2, which is pinned here along with its image.
                EXPECT_TRUE (e->hasTagName ("switch3"));
                EXPECT_EQ (image, images + "SwitchChannel.png");
                EXPECT_EQ (e->getStringAttribute ("x2"), "223");
                EXPECT_EQ (e->getStringAttribute ("y2"), "6");
                EXPECT_EQ (e->getStringAttribute ("w2"), "58");
                EXPECT_EQ (e->getStringAttribute ("h2"), "55");
            }
            else
            {
                // Whatever is neither a knob nor the channel selector has to be a toggle: the
                // power switch with its own image, and the two fat switches sharing one.
                EXPECT_TRUE (e->hasTagName ("toggle")) << id;
                EXPECT_EQ (image, images + (id == "power" ? "SwitchPower.png" : "SwitchFat.png")) << id;
            }
        }

        EXPECT_EQ (ids.size(), 22) << c.name;
        // The panel's order differs from the parameter list's, so both are sorted, with case
        // respected. Equal sorted lists of 22 mean that no parameter is missing, bound twice or
        // misspelt.
        ids.sort (false);
        juce::StringArray parameters (unit->getDirtManager()->parameterIds.begin(), 22);
        parameters.sort (false);
        EXPECT_EQ (ids, parameters) << c.name;
    }
    EXPECT_NE (make ("Brovel")->getGuiXml(), make ("HETLUND")->getGuiXml());
}

// Knob values as they reach each channel, read back after delivery; "channel" picks the channel probed
// (2 Ultra, 1 Crunch, 0 Clean).
TEST_F (BrovelTest, KnobsReachTheirChannels)
{
    using Probe = std::function<float (const BrovelChannel&)>;
    // Each probe reads one side of a stereo pair, mostly index 1, straight from the block that
    // plays, so a row checks the value after all mapping.
    const Probe volume = [] (auto& c) { return c.getVolume(); };
    // The return makes up for volume above 1 only. The expected values fit volume^(-2/3): 6 gives
    // 0.302853 and 96 gives 0.0476964, while 1 and 0.4 both leave it at 1.
    const Probe volumeReturn = [] (auto& c) { return c.getVolumeReturn(); };
    // The dry share is 0 up to master 5 and then jumps: 5.1 gives 0.0505 and 10 gives 0.075, which
    // fits 0.025 + 0.005 x master above 5. The 5.1 row pins the jump.
    const Probe toneDry = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::directWeight); };
    // Bass follows knob / 10, so 3 gives 0.3, but at 0 Ultra stops at 0.06 while Clean reaches 0.
    const Probe toneBass = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::bass); };
    // The ends of the mid knob differ by channel: Ultra stays at 0.14 for both 0 and 3, Clean
    // starts at 0.2, and Crunch is already at 1 by 7.
    const Probe toneMid = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::mid); };
    const Probe treble = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::treble); };
    // Master is knob / 10 up to 5, so 2 gives 0.2 and 5 gives 0.5. The upper half climbs more
    // slowly and ends at 0.75, not 1.
    const Probe ampMaster = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::master); };
    const Probe presence = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::presence); };
    const Probe depth = [] (auto& c) { return c.getPowerAmp()[0].getParameter (PowerAmpSingleParam::depth); };
    const Probe coreGain = [] (auto& c) { return c.getCores().right.gainPosition; };
    const Probe fat = [] (auto& c) { return c.isFat() ? 1.0f : 0.0f; };

    struct Case
    {
        const char* id;  // nullptr: constructed state
        float value;
        int channel;
        const char* what;
        Probe probe;
        float expected;
    };
    // Depth at 10 is a gain of +6 dB, about 1.995.
    const float depthAtFull = std::pow (10.0f, 6.0f / 20.0f);
    // Some rows probe a channel that the knob does not belong to and expect its untouched value:
    // "ultravolume" 10 leaves Crunch at volume 1, and "ultragain" 8 leaves Crunch and Clean at
    // 0.5. "master", "presence" and "depth" belong to no single channel.
    const Case cases[] = {
        { nullptr, 0, 2, "volume", volume, 1.0f },
        { nullptr, 0, 0, "mid", toneMid, 0.5f },
        { nullptr, 0, 2, "mid", toneMid, 0.5f },
        { nullptr, 0, 1, "power-amp master", ampMaster, 0.5f },
        { nullptr, 0, 1, "tone-stack dry", toneDry, 0.0f },
        { "ultravolume", 10, 2, "volume", volume, 6.0f },
        { "ultravolume", 10, 2, "return", volumeReturn, 0.302853f },
        { "ultravolume", 10, 1, "volume", volume, 1.0f },
        { "cleanvolume", 10, 0, "volume", volume, 96.0f },
        { "cleanvolume", 10, 0, "return", volumeReturn, 0.0476964f },
        { "crunchvolume", 5, 1, "volume", volume, 1.0f },
        { "crunchvolume", 5, 1, "return", volumeReturn, 1.0f },
        { "crunchvolume", 2, 1, "volume", volume, 0.4f },
        { "crunchvolume", 2, 1, "return", volumeReturn, 1.0f },
        { "master", 10, 2, "tone-stack dry", toneDry, 0.075f },
        { "master", 10, 0, "tone-stack dry", toneDry, 0.075f },
        { "master", 10, 1, "power-amp master", ampMaster, 0.75f },
        { "master", 5, 2, "tone-stack dry", toneDry, 0.0f },
        { "master", 5, 2, "power-amp master", ampMaster, 0.5f },
        { "master", 5.1f, 0, "tone-stack dry", toneDry, 0.0505f },
        { "master", 2, 0, "power-amp master", ampMaster, 0.2f },
        { "ultramid", 3, 2, "mid", toneMid, 0.14f },
        { "ultramid", 0, 2, "mid", toneMid, 0.14f },
        { "ultramid", 10, 2, "mid", toneMid, 1.0f },
        { "crunchmid", 7, 1, "mid", toneMid, 1.0f },
        { "cleanmid", 0, 0, "mid", toneMid, 0.2f },
        { "cleanmid", 10, 0, "mid", toneMid, 1.0f },
        { "ultrabass", 0, 2, "bass", toneBass, 0.06f },
        { "cleanbass", 0, 0, "bass", toneBass, 0.0f },
        { "crunchbass", 3, 1, "bass", toneBass, 0.3f },
        { "crunchtreble", 7, 1, "treble", treble, 0.7f },
        { "crunchtreble", 7, 2, "treble", treble, 0.5f },
        { "presence", 2, 0, "presence", presence, 0.4f },
        { "presence", 2, 1, "presence", presence, 0.4f },
        { "depth", 10, 2, "depth", depth, depthAtFull },
        { "ultragain", 8, 2, "gain", coreGain, 0.8f },
        { "ultragain", 8, 1, "gain", coreGain, 0.5f },
        { "ultragain", 8, 0, "gain", coreGain, 0.5f },
        { "crunchfat", 1, 1, "fat", fat, 1.0f },
        { "crunchfat", 1, 2, "fat", fat, 0.0f },
    };

    for (const auto& c : cases)
    {
        // A new unit for every row keeps one knob's value from leaking into the next row.
        auto unit = make ("Brovel");
        GearUnitRig rig (*unit);
        if (c.id != nullptr)
        {
            rig.set (c.id, c.value);
            // No audio block runs in this test, so the queued change has to be delivered by hand
            // before it can be read back.
            unit->deliverPendingParameterChanges();
        }
        // The "channel" parameter is never set here, so the unit stays on 2, and rows probing 1 or
        // 0 show that knobs also reach channels that are not playing.
        EXPECT_NEAR (c.probe (brovelUnit (*unit).getBrovelChannel (c.channel)), c.expected, 2e-6f)
            << (c.id != nullptr ? c.id : "at construction") << " " << c.value << " -> channel " << c.channel << " " << c.what;
    }
}

// The unit is the gate, the chosen channel and x 3.8 x 1.77, sample for sample: a new channel plays from the
// block after the change without a fade, and a channel that comes back goes on from the state it left.
TEST_F (BrovelTest, ChannelPlaysFromTheNextBlockAndResumesItsOwnState)
{
    // Every channel is left and taken up again: 2 returns at block 7 after four blocks away, 1 at
    // block 9 after four, and 0 at block 10 after three. A reset on switching, or idle channels
    // running on, would show at those blocks.
    const int sequence[] = { 2, 2, 2, 1, 1, 0, 0, 2, 2, 1, 0 };

    for (const auto& brand : brands)
    {
        auto unit = make (brand.name);
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 256);
        rig.set ("ultrafat", 1.0f);

        // One gate serves all channels, so its state runs on across the switches. Its threshold is
        // set to the unit's default because the test never moves the "gate" knob.
        ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::OneKnobGate> gate;
        gate.setParameter (OneKnobGateParam::threshold, -100.0f);
        gate.prepare (48000.0f);
        std::map<int, std::unique_ptr<BrovelChannel>> reference;
        for (const auto& [choice, data] : brand.channels)
        {
            reference[choice] = std::make_unique<BrovelChannel> (*data);
            // Rate and block size must equal the unit's, or the filters would be designed
            // differently and exact equality would be lost.
            reference[choice]->prepare (48000.0, 256);
        }
        // Goes to the Ultra reference alone, since "ultrafat" is Ultra's own switch; the unit
        // receives the same value through the rig.
        reference[2]->parameterChanged ("ultrafat", 1.0f);

        long position = 0;
        int block = 0;
        for (int choice : sequence)
        {
            rig.set ("channel", (float) choice);
            juce::AudioBuffer<float> played (2, 256);
            fillSine (played, position, 48000.0, 0.4f);
            // The position runs on over the blocks, so the sine has no phase jump at a switch and
            // the channel is the only thing that changes.
            position += 256;
            // Copied before the unit runs, because the rig overwrites its buffer with the output.
            auto expected = played;
            rig.run (played);

            juce::dsp::AudioBlock<float> expectedBlock (expected);
            gate.process (expectedBlock);
            // Only the chosen reference runs; the others keep their filter state frozen, which is
            // the behaviour expected of the unit.
            reference[choice]->process (juce::dsp::ProcessContextReplacing<float> (expectedBlock));
            // Two separate multiplications on purpose: one by 6.726 can round differently in the
            // last bit, and the comparison below is exact.
            expectedBlock.multiplyBy (3.8f);
            expectedBlock.multiplyBy (1.77f);

            // Two silent signals would also match, so this makes sure that something is really
            // playing from the fourth block on.
            if (block > 2) // the gate opens over the first blocks
                EXPECT_GT (vandrel::test::peakOf (played), 0.01f) << brand.name << " block " << block;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (played.getSample (ch, i), expected.getSample (ch, i))
                        << brand.name << " block " << block << " channel " << choice << " sample " << i;
            ++block;
        }
    }
}

// The units differ only in the Ultra and Crunch lists; Clean is the same in both.
TEST_F (BrovelTest, EachBrandPlaysItsOwnFilterLists)
{
    struct Case
    {
        const char* unit;
        int channel;
        int pre, fatPre, post;  // filters per list
        float preFrequency;     // of the pre list's second filter
    };
    // Clean has three pre filters and empty fat and post lists under both names; the Ultra and
    // Crunch rows differ between the units.
    const Case cases[] = {
        { "Brovel", 2, 3, 3, 5, 70.25f },  { "Brovel", 1, 2, 2, 7, 55.13f },  { "Brovel", 0, 3, 0, 0, 3844.541f },
        { "HETLUND", 2, 3, 2, 1, 50.25f }, { "HETLUND", 1, 4, 4, 3, 1650.81f }, { "HETLUND", 0, 3, 0, 0, 3844.541f },
    };
    for (const auto& c : cases)
    {
        auto unit = make (c.unit);
        const auto& channel = brovelUnit (*unit).getBrovelChannel (c.channel);
        EXPECT_EQ (channel.getPreList().size(), c.pre) << c.unit << " " << c.channel;
        EXPECT_EQ (channel.getFatPreList().size(), c.fatPre) << c.unit << " " << c.channel;
        EXPECT_EQ (channel.getPostList().size(), c.post) << c.unit << " " << c.channel;
        // Fatal, because the next line reads the second filter.
        ASSERT_GE (channel.getPreList().size(), 2);
        EXPECT_EQ (channel.getPreList()[1]->frequency, c.preFrequency) << c.unit << " " << c.channel;
    }

    // Hetlund's Crunch lists start with a 1180 Hz peak; its post list cuts at 10.4 kHz, Brovel's at 15.4 kHz.
    auto hetlund = make ("HETLUND"), brovel = make ("Brovel");
    const auto& hetlundCrunch = brovelUnit (*hetlund).getBrovelChannel (1);
    EXPECT_EQ (hetlundCrunch.getFatPreList()[0]->frequency, 1180.0f);
    EXPECT_EQ (hetlundCrunch.getFatPreList()[2]->gain, -1.97f);
    EXPECT_EQ (hetlundCrunch.getPostList()[1]->frequency, 10373.948f);
    EXPECT_EQ (brovelUnit (*brovel).getBrovelChannel (1).getPostList()[1]->frequency, 15373.948f);
}

// At 48 kHz every list, the fat lists and the idle channels' included, is designed for 48 kHz at its own
// frequencies.
TEST_F (BrovelTest, PrepareRedesignsEveryListForTheRate)
{
    // Prepare is called without choosing a channel, so 0 and 1 are idle while their lists are
    // checked. A list missed here would play with the wrong filters after a later switch.
    for (const auto& brand : brands)
    {
        auto unit = make (brand.name);
        unit->prepare ({ 48000.0, 128, 2 });
        for (int choice : { 0, 1, 2 })
        {
            const auto& channel = brovelUnit (*unit).getBrovelChannel (choice);
            const std::string what = std::string (brand.name) + " channel " + std::to_string (choice);
            expectDesignedAt (channel.getPreList(), 48000.0f, what + " pre");
            expectDesignedAt (channel.getFatPreList(), 48000.0f, what + " fat pre");
            expectDesignedAt (channel.getPostList(), 48000.0f, what + " post");
        }
    }
}

// First reads the threshold back on both sides, then checks by ear of the output that the gate
// really closes.
TEST_F (BrovelTest, GateThresholdFollowsItsKnob)
{
    auto unit = make ("HETLUND");
    GearUnitRig rig (*unit);
    rig.set ("gate", -60.0f);
    unit->deliverPendingParameterChanges();
    // -60 dB is 10^(-60/20) = 1e-3, and both sides of the stereo gate must get it.
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ (brovelUnit (*unit).getGate()[i].threshold, 1.0e-3f);

    // A gate at -20 dB closes on a -40 dB tone: the unit falls silent once the smoothing has settled.
    rig.set ("gate", -20.0f);
    // The gate now stands at 0.1 linear, ten times the tone's 0.01 peak, so the tone never reaches
    // the threshold.
    rig.prepare (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    long position = 0;
    // Forty blocks of 512 samples are about 0.43 s at 48 kHz, time for the gate to settle. Each
    // pass refills the buffer, since the run before replaced its contents.
    for (int block = 0; block < 40; ++block)
    {
        fillSine (buffer, position, 48000.0, 0.01f);
        position += 512;
        rig.run (buffer);
    }
    // The buffer holds only the last block's output, so the sound let through while the gate was
    // closing does not count. The limit is -80 dB.
    EXPECT_LT (vandrel::test::peakOf (buffer), 1.0e-4f);
}
