// The Mutzel amps: identity, parameter list, knob mapping, channel selector and oversampling switches.

#include "gear/GearLayoutTable.h"
#include "gear/amps/core_based/Mutzel.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/core_based/CoreBasedRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using PowerAmpSingleParam = ModellingDSP::BrastokDSP::PowerAmpSingleParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test::core_based;
using CoreBased::MutzelChannel;
using vandrel::test::GearUnitRig;

namespace
{
// Tests three amp units that share one channel class but differ in impulse tables, level laws and
// images. Some tests read the state of the blocks after a parameter is delivered; others play a
// continuing sine and watch two fades, that of the channel selector (4,800 steps each way at 48
// kHz) and that of the oversampling switch (9,600 samples each way). In both the old setting fades
// out, the change happens near silence and the new one fades in, so the block counts of the
// playing tests follow from these lengths.
constexpr const char* mutzelUnits[] = { "Strusnar", "Lutwen", "Slisper" };

struct MutzelTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Both casts are on references, so a wrong unit or channel class throws std::bad_cast. The result
// must not be kept after the unit is gone.
const MutzelChannel& mutzelChannel (GearProcessor& unit, int index)
{
    return dynamic_cast<const MutzelChannel&> (ampUnit (unit).getChannel (index));
}

// Returns the child ids in document order, joined by commas, so one comparison covers content and
// order. Text that does not parse gives an empty string, which fails the comparison rather than
// crashing the test.
juce::String idsOf (const juce::String& layout)
{
    auto xml = juce::parseXML (layout);
    juce::StringArray ids;
    if (xml != nullptr)
        for (auto* e : xml->getChildIterator())
            ids.add (e->getStringAttribute ("id"));
    return ids.joinIntoString (",");
}
} // namespace

TEST_F (MutzelTest, FactoryBuildsEachUnitWithItsNamesAndParameters)
{
    const juce::String ids = "channel,power,leadgain,leadbass,leadmid,leadtreble,leadpresence,leaddepth,leadmaster,"
                             "rhythmgain,rhythmbass,rhythmmid,rhythmtreble,rhythmpresence,rhythmdepth,rhythmmaster";
    for (const char* name : mutzelUnits)
    {
        auto unit = make (name);
        auto& amp = ampUnit (*unit);
        EXPECT_EQ (unit->getName(), name);
        EXPECT_EQ (unit->getPackName(), "MUTZEL AMP") << name;
        EXPECT_FALSE (unit->getStateFlag()) << name;
        EXPECT_EQ (amp.getNumChannels(), 2);
        EXPECT_EQ (amp.getSelector().getActiveChannel(), 0) << name;
        EXPECT_TRUE (amp.isPowered());

        auto& manager = *unit->getDirtManager();
        EXPECT_EQ (manager.parameterState.state.getType().toString(), name);
        ASSERT_EQ (manager.parameterIds.size(), 16 + 20) << name; // the manager adds automation and trims
        EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 16).joinIntoString (","), ids);

        for (int i = 0; i < 16; ++i)
        {
            const auto& id = manager.parameterIds[i];
            auto* parameter = manager.parameterState.getParameter (id);
            // The two switches are int parameters from 0 to 1, channel starting at 0 and power at
            // 1; the other fourteen must not be int and run from 0 to 10 with default 5.
            const bool isSwitch = id == "channel" || id == "power";
            EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr, isSwitch) << id;
            EXPECT_EQ (parameter->getName (100), "Pawerewrameter 2") << id;
            const auto& range = parameter->getNormalisableRange();
            EXPECT_EQ (range.start, 0.0f) << id;
            EXPECT_EQ (range.end, isSwitch ? 1.0f : 10.0f) << id;
            // JUCE reports the default normalised, so it is converted back before the comparison:
            // 0.5 on a linear 0 to 10 range is 5.
            EXPECT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), id == "channel" ? 0.0f : id == "power" ? 1.0f : 5.0f) << id;
        }

        // The gain rows keep their trailing points in the text and read as 0 to 10, default 5.
        const auto& text = amp.getParameterXml();
        EXPECT_TRUE (text.contains (R"(id="leadgain" label="Pawerewrameter 2" min="0." max="10." default="5.")")) << text;
        EXPECT_TRUE (text.contains (R"(id="rhythmgain" label="Pawerewrameter 2" min="0." max="10." default="5.")"));
        EXPECT_TRUE (text.contains (R"(id="leadbass" label="Pawerewrameter 2" min="0" max="10" default="5")"));
    }
}

TEST_F (MutzelTest, EachChannelPlaysItsOwnTable)
{
    using namespace vandrel::impulse_tables;
    // Rows follow the order of mutzelUnits and columns the channel number, since u and ch index
    // straight into it.
    const float* tables[][2] = { { StrusnarA, StrusnarB }, { LutwenA, LutwenB }, { SlisperA, SlisperB } };

    for (size_t u = 0; u < std::size (mutzelUnits); ++u)
    {
        auto unit = make (mutzelUnits[u]);
        unit->prepare ({ 44100.0, 256, 2 });
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* table = tables[u][ch];
            // Entries 0 to 1023 are IR A and 1024 to 2047 are IR B; the entry after them must be
            // zero.
            EXPECT_EQ (table[2048], 0.0f);
            const auto& convolver = mutzelChannel (*unit, ch).getConvolver();
            ASSERT_EQ (convolver.getIrA().getNumSamples(), 1024);
            for (int i = 0; i < 1024; ++i)
            {
                ASSERT_EQ (convolver.getIrA().getSample (0, i), table[i]) << mutzelUnits[u] << " channel " << ch;
                ASSERT_EQ (convolver.getIrB().getSample (0, i), table[1024 + i]) << mutzelUnits[u] << " channel " << ch;
            }
        }
    }

    // Six tables, no two alike.
    const float* all[] = { StrusnarA, StrusnarB, LutwenA, LutwenB, SlisperA, SlisperB };
    // b starts one past a, so each of the fifteen pairs is compared once, over the 2,048 entries
    // that hold the two responses.
    for (size_t a = 0; a < std::size (all); ++a)
        for (size_t b = a + 1; b < std::size (all); ++b)
            EXPECT_FALSE (std::equal (all[a], all[a] + 2048, all[b])) << a << " " << b;
}

// Knob values as they reach the blocks and the level stage, read back after delivery.
TEST_F (MutzelTest, KnobsReachTheBlocks)
{
    using Probe = std::function<float (const MutzelChannel&)>;
    // The pair probes read element 1 and the gain probe the right core, so a row passes only if
    // delivery got as far as the second side of the channel.
    const Probe bass = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::bass); };
    const Probe mid = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::mid); };
    const Probe treble = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::treble); };
    const Probe dry = [] (auto& c) { return c.getToneStack()[1].getParameter (ToneStackParam::directWeight); };
    const Probe ampMaster = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::master); };
    const Probe ampBias = [] (auto& c) { return c.getPowerAmp()[1].getParameter (PowerAmpSingleParam::drive); };
    // Three readings of the level stage, kept apart because they do not move together: Slisper's
    // rhythm master at 10 gives level and gain 4.5 but return 1/3, while Lutwen's lead master at
    // 10 gives gain 14.5 and return 1/14.5. Strusnar's gain stays at 0.5^0.4, about 0.758, when
    // its lead master moves.
    const Probe level = [] (auto& c) { return c.getLevel(); };
    const Probe levelGain = [] (auto& c) { return c.getLevelGain(); };
    const Probe levelReturn = [] (auto& c) { return c.getLevelReturn(); };
    const Probe coreGain = [] (auto& c) { return c.getCores().right.gainPosition; };

    struct Case
    {
        const char* unit;
        const char* id;  // nullptr: constructed state
        float value;
        int channel;
        const char* what;
        Probe probe;
        float expected;
    };
    // Where a master goes depends on the unit. Strusnar's lead master sets the power-amp master, 2
    // giving 0.2 and 10 giving 0.8, and leaves the level stage alone. Slisper's and Lutwen's drive
    // the level stage, and Slisper's power-amp master stays at 0.5. The mid rows follow a floor
    // plus a power curve: for Strusnar 0.5^1.415 is 0.375, and 0.2 + 0.8 x 0.375 = 0.5; on Slisper
    // the ends are the floor 0.2 and 1.
    const Case cases[] = {
        { "Strusnar", nullptr, 0, 0, "bass", bass, 0.5f },
        { "Strusnar", nullptr, 0, 0, "mid", mid, 0.5f }, // 0.2 + 0.8 x 0.5^(1 / 0.70669508)
        { "Strusnar", nullptr, 0, 0, "treble", treble, 0.5f },
        { "Strusnar", nullptr, 0, 1, "power-amp master", ampMaster, 0.5f },
        { "Strusnar", nullptr, 0, 0, "level stage", levelGain, std::pow (0.5f, 0.4f) },
        { "Strusnar", nullptr, 0, 1, "level return", levelReturn, 1.0f },
        { "Strusnar", nullptr, 0, 0, "gain", coreGain, 0.5f },
        { "Lutwen", nullptr, 0, 0, "mid", mid, 0.5f }, // 0.02 + 0.98 x 0.5^(1 / 0.97111195)
        { "Lutwen", nullptr, 0, 0, "level", level, 1.0f },
        { "Strusnar", "leadmaster", 10, 0, "power-amp master", ampMaster, 0.8f },
        { "Strusnar", "leadmaster", 10, 1, "power-amp master", ampMaster, 0.5f },
        { "Strusnar", "leadmaster", 2, 0, "power-amp master", ampMaster, 0.2f },
        { "Strusnar", "leadmaster", 10, 0, "level stage", levelGain, std::pow (0.5f, 0.4f) },
        { "Slisper", "rhythmmaster", 10, 1, "level", level, 4.5f },
        { "Slisper", "rhythmmaster", 10, 1, "level stage", levelGain, 4.5f },
        { "Slisper", "rhythmmaster", 10, 1, "level return", levelReturn, 1.0f / 3.0f },
        { "Slisper", "rhythmmaster", 10, 1, "tone-stack dry", dry, 0.12f },
        { "Slisper", "rhythmmaster", 10, 1, "power-amp master", ampMaster, 0.5f },
        { "Slisper", "rhythmmaster", 10, 0, "level", level, 1.0f },
        { "Lutwen", "leadmaster", 10, 0, "level", level, 14.5f },
        { "Lutwen", "leadmaster", 10, 0, "level stage", levelGain, 14.5f },
        { "Lutwen", "leadmaster", 10, 0, "level return", levelReturn, 1.0f / 14.5f },
        { "Lutwen", "leadmaster", 10, 0, "power-amp bias", ampBias, 0.12f },
        { "Lutwen", "leadmaster", 10, 0, "tone-stack dry", dry, 0.12f },
        { "Lutwen", "leadmaster", 5, 0, "tone-stack dry", dry, 0.0f },
        { "Lutwen", "leadmaster", 0, 0, "level stage", levelGain, 0.0f },
        { "Lutwen", "rhythmmaster", 10, 1, "tone-stack dry", dry, 0.32f },
        { "Lutwen", "rhythmmaster", 10, 1, "level return", levelReturn, 1.0f / 3.0f },
        { "Lutwen", "rhythmmaster", 10, 1, "power-amp bias", ampBias, 0.1f },
        { "Slisper", "leadbass", 2, 0, "bass", bass, 0.2f },
        { "Slisper", "leadtreble", 7, 0, "treble", treble, 0.7f },
        { "Slisper", "leadmid", 10, 0, "mid", mid, 1.0f },
        { "Slisper", "leadmid", 0, 0, "mid", mid, 0.2f },
        { "Lutwen", "rhythmmid", 0, 1, "mid", mid, 0.02f },
        { "Lutwen", "rhythmgain", 8, 1, "gain", coreGain, 0.8f },
        { "Lutwen", "rhythmgain", 8, 0, "gain", coreGain, 0.5f },
    };

    for (const auto& c : cases)
    {
        auto unit = make (c.unit);
        GearUnitRig rig (*unit);
        if (c.id != nullptr)
        {
            rig.set (c.id, c.value);
            unit->deliverPendingParameterChanges();
        }
        // Floats near 14.5, the largest value expected here, are about 1e-6 apart, so 2e-6 allows
        // roughly two rounding steps there.
        EXPECT_NEAR (c.probe (mutzelChannel (*unit, c.channel)), c.expected, 2e-6f)
            << c.unit << " " << (c.id != nullptr ? c.id : "at construction") << " " << c.value << " -> channel "
            << c.channel << " " << c.what;
    }
}

TEST_F (MutzelTest, PresenceAndDepthMoveThePowerAmpBands)
{
    auto unit = make ("Slisper");
    GearUnitRig rig (*unit);
    rig.set ("leadpresence", 2.0f);
    rig.set ("leaddepth", 10.0f);
    unit->deliverPendingParameterChanges();

    const auto& amp = mutzelChannel (*unit, 0).getPowerAmp()[0];
    EXPECT_FLOAT_EQ (amp.getParameter (PowerAmpSingleParam::presence), 0.4f);                   // presence gain 2 v below half
    EXPECT_FLOAT_EQ (amp.getParameter (PowerAmpSingleParam::depth), std::pow (10.0f, 6.0f / 20.0f)); // depth maximum 6 dB at full
    EXPECT_FLOAT_EQ (amp.getParameter (PowerAmpSingleParam::presenceFrequency), 6000.0f);
    EXPECT_FLOAT_EQ (amp.getParameter (PowerAmpSingleParam::depthFrequency), 300.0f);
    EXPECT_FLOAT_EQ (amp.getParameter (PowerAmpSingleParam::maximumMasterBoost), 60.5f);
    // The temporary Strusnar unit lives until the end of this full expression, long enough to read
    // the value, but no reference into it may be kept.
    EXPECT_FLOAT_EQ (mutzelChannel (*make ("Strusnar"), 1).getPowerAmp()[0].getParameter (PowerAmpSingleParam::maximumMasterBoost), 100.5f);
}

// A master at 0 takes the level stage to 0: nothing of the input reaches the power amp or IR B.
TEST_F (MutzelTest, MasterAtZeroIsExactSilence)
{
    // Strusnar has no row: its lead master moves the power-amp master and not the level stage, as
    // KnobsReachTheBlocks shows.
    const std::pair<const char*, const char*> cases[] = { { "Lutwen", "leadmaster" }, { "Lutwen", "rhythmmaster" },
                                                          { "Slisper", "leadmaster" }, { "Slisper", "rhythmmaster" } };
    for (const auto& c : cases)
    {
        const char* name = c.first;
        const char* id = c.second;
        auto unit = make (name);
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 256);
        // The knob at zero has to belong to the channel that plays: the rhythm ids act on channel
        // 1, the lead ids on channel 0.
        rig.set ("channel", juce::String (id).startsWith ("rhythm") ? 1.0f : 0.0f);
        rig.set (id, 0.0f);
        juce::AudioBuffer<float> buffer (2, 256);
        long position = 0;
        // Past the channel fade (0.1 s), then two more blocks of sine through the silent channel.
        playSine (rig, buffer, position, 22, [] (auto&) {});
        // The 22 blocks before this are 5,632 samples, more than the 4,800 steps of a fade-out, so
        // a switch away from channel 0 has already happened. The peak is then compared with
        // exactly 0, since a tolerance would hide a small leak past the level stage.
        playSine (rig, buffer, position, 40, [&] (const juce::AudioBuffer<float>& out)
        {
            EXPECT_EQ (vandrel::test::peakOf (out), 0.0f) << name << " " << id;
        });
    }
}

TEST_F (MutzelTest, ChannelOneRebindsThePanelAndFadesOverATenthOfASecondEachWay)
{
    auto unit = make ("Strusnar");
    auto& amp = ampUnit (*unit);
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    long position = 0;
    playSine (rig, buffer, position, 10, [] (auto&) {});

    const auto leadLayout = unit->getGuiXml();
    EXPECT_EQ (idsOf (leadLayout), "AmpPanel,power,channel,leadgain,leadbass,leadmid,leadtreble,leadpresence,leaddepth,leadmaster");
    EXPECT_EQ (unit->guiRebuildRequest, 0);

    rig.set ("channel", 1.0f);
    unit->deliverPendingParameterChanges();
    // The panel follows the request at delivery, before more audio has run: the layout already
    // names the rhythm knobs while the selector still plays channel 0 and has yet to fade it out.
    EXPECT_EQ (unit->guiRebuildRequest, 1);
    EXPECT_EQ (idsOf (unit->getGuiXml()), "AmpPanel,power,channel,rhythmgain,rhythmbass,rhythmmid,rhythmtreble,rhythmpresence,"
                                          "rhythmdepth,rhythmmaster");

    // Fade-out: one step per sample plus one per block; 4,800 steps at 48 kHz.
    int samples = 0, blocks = 0;
    // The limit of 20,000 samples turns a switch that does not come into a failed check instead of
    // an endless loop.
    while (amp.getSelector().getActiveChannel() == 0 && samples < 20000)
    {
        playSine (rig, buffer, position, 1, [] (auto&) {});
        samples += 64;
        ++blocks;
    }
    // Each block of 64 samples takes 65 steps, so the 4,800 steps end in block 74: 73 blocks make
    // 4,745 steps, 74 make 4,810. That is 4,736 samples, which is why samples alone stay below
    // 4,800 while samples plus blocks reach it.
    EXPECT_LE (samples, 4800);
    EXPECT_GE (samples + blocks, 4800);
    EXPECT_EQ (buffer.getSample (0, 63), 0.0f); // the block of the switch ends in silence

    // Fade-in on the rhythm channel, with the same length.
    samples = blocks = 0;
    float lastPeak = 0.0f;
    while (amp.getSelector().getFadeGain() < 1.0f && samples < 20000)
    {
        // Overwritten by each block, so after the loop it holds the peak of the block in which the
        // fade reached 1.
        playSine (rig, buffer, position, 1, [&] (const juce::AudioBuffer<float>& out) { lastPeak = vandrel::test::peakOf (out); });
        samples += 64;
        ++blocks;
    }
    EXPECT_LE (samples, 4800 + 64);
    EXPECT_GE (samples + blocks, 4800);
    EXPECT_GT (lastPeak, 0.05f);

    // 0.7 is channel 0 (as a host could deliver it): the lead ids come back.
    unit->parameterChanged ("channel", 0.7f);
    // The parameter callback is called directly and no audio follows, so the requested channel is
    // read here, not the active one, which changes after a fade-out.
    EXPECT_EQ (amp.getSelector().getRequestedChannel(), 0);
    EXPECT_EQ (unit->getGuiXml(), leadLayout);
}

// The slot repeats its choice every block: a choice already requested never starts a fade, bit for bit.
TEST_F (MutzelTest, RepeatingTheChoiceNeverFades)
{
    for (int choice : { 0, 2 })
    {
        // Two equal units get the same input; one is told the choice before each block, the other
        // just once, so a fade restarted by a repeat would show as a difference.
        auto repeated = make ("Lutwen"), once = make ("Lutwen");
        for (auto* unit : { repeated.get(), once.get() })
        {
            unit->prepare ({ 48000.0, 256, 2 });
            unit->setOversampling (choice);
        }
        for (int block = 0; block < 120; ++block)
        {
            juce::AudioBuffer<float> a (2, 256);
            fillSine (a, block * 256L, 48000.0);
            auto b = a;
            repeated->setOversampling (choice);
            juce::dsp::AudioBlock<float> blockA (a), blockB (b);
            repeated->process (juce::dsp::ProcessContextReplacing<float> (blockA));
            once->process (juce::dsp::ProcessContextReplacing<float> (blockB));
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "choice " << choice << " block " << block;
        }
        // 120 blocks of 256 is past the fade-out and fade-in of 9,600 samples each: steady now.
        const auto& lambda = lambdaChannel (*repeated, 0).getLambda();
        EXPECT_EQ (lambda.getCurrentFactorIndex(), choice);
        EXPECT_FALSE (lambda.getFade().isRamping());
        EXPECT_EQ (lambda.getFade().getCurrent(), 1.0f);
    }
}

TEST_F (MutzelTest, ChoiceTwoFadesOutSwitchesTheCoresToFourTimesTheRateAndFadesIn)
{
    auto unit = make ("Strusnar");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 64);
    const auto& channel = lambdaChannel (*unit, 0);
    const auto& lambda = channel.getLambda();
    EXPECT_EQ (channel.getCores().left.sampleRate, 48000.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    long position = 0;
    float steadyPeak = 0.0f;
    playSine (rig, buffer, position, 40, [&] (const juce::AudioBuffer<float>& out)
              { steadyPeak = std::max (steadyPeak, vandrel::test::peakOf (out)); });

    rig.oversamplingChoice = 2;
    int samples = 0;
    while (lambda.getCurrentFactorIndex() == 0 && samples < 40000)
    {
        playSine (rig, buffer, position, 1, [] (auto&) {});
        samples += 64;
    }
    // The switch falls in the block holding the 9,600th sample of the fade (9,600 = 150 x 64: its last one).
    EXPECT_EQ (samples, 9600);
    EXPECT_EQ (lambda.getCurrentFactorIndex(), 2);
    EXPECT_EQ (channel.getCores().left.sampleRate, 192000.0f);
    EXPECT_EQ (channel.getCores().right.sampleRate, 192000.0f);
    // The buffer is processed in place and still holds the last block played, here the one in
    // which the factor changed.
    EXPECT_LT (vandrel::test::peakOf (buffer), 0.05f * steadyPeak); // the switch happens near silence

    samples = 0;
    while (lambda.getFade().getCurrent() < 1.0f && samples < 40000)
    {
        playSine (rig, buffer, position, 1, [] (auto&) {});
        samples += 64;
    }
    EXPECT_EQ (samples, 9600);
    EXPECT_GT (vandrel::test::peakOf (buffer), 0.5f * steadyPeak);

    // A new prepare resumes at 1x with the cores at the host rate, then fades over to 4x again.
    rig.prepare (48000.0, 64);
    // Preparing again resets the factor in use but keeps the request, so the fade-out starts over
    // without a new choice.
    EXPECT_EQ (lambda.getCurrentFactorIndex(), 0);
    EXPECT_EQ (lambda.getRequestedFactorIndex(), 2);
    EXPECT_EQ (channel.getCores().left.sampleRate, 48000.0f);
    // 150 blocks of 64 are 9,600 samples, just enough for the fade-out to end and the factor to
    // change in the last block.
    playSine (rig, buffer, position, 150, [] (auto&) {});
    EXPECT_EQ (lambda.getCurrentFactorIndex(), 2);
    EXPECT_EQ (channel.getCores().left.sampleRate, 192000.0f);
}

TEST_F (MutzelTest, ChoicesOutsideTheTablePlayAtItsEnds)
{
    // Pairs of requested choice and index used. Requests above 3 end at 3 and -1 ends at 0; the
    // pair 3, 3 shows the top choice itself passing through unchanged.
    const std::pair<int, int> cases[] = { { 4, 3 }, { 7, 3 }, { -1, 0 }, { 1000, 3 }, { 3, 3 } };
    for (const auto& c : cases)
    {
        const int choice = c.first, index = c.second;
        auto unit = make ("Slisper");
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 512);
        rig.oversamplingChoice = choice;
        juce::AudioBuffer<float> buffer (2, 512);
        long position = 0;
        // 0.5 s: past the fade-out and the fade-in of the switch.
        playSine (rig, buffer, position, 47, [&] (const juce::AudioBuffer<float>& out)
        {
            // A failed ASSERT leaves the lambda only, not the test, so the remaining blocks still
            // play and the checks below still run.
            ASSERT_LT (vandrel::test::peakOf (out), 100.0f) << "choice " << choice;
        });
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& channel = lambdaChannel (*unit, ch);
            // Both channels must take the request, but the factor in use is checked on channel 0
            // alone, since that is the one being played.
            EXPECT_EQ (channel.getLambda().getRequestedFactorIndex(), index) << "choice " << choice;
        }
        const auto& playing = lambdaChannel (*unit, 0);
        EXPECT_EQ (playing.getLambda().getCurrentFactorIndex(), index) << "choice " << choice;
        // The shift turns the index into the factor: 3 gives 8, and the cores run at 384,000 Hz.
        EXPECT_EQ (playing.getCores().left.sampleRate, 48000.0f * (float) (1 << index)) << "choice " << choice;
    }
}

TEST_F (MutzelTest, PanelsShowEachModelsImagesAtItsSizes)
{
    struct Case
    {
        const char* name;
        float knobWidth, knobHeight;
    };
    for (const Case c : { Case { "Strusnar", 52, 54 }, Case { "Slisper", 51, 53 }, Case { "Lutwen", 48, 47 } })
    {
        auto unit = make (c.name);
        auto xml = juce::parseXML (unit->getGuiXml());
        ASSERT_NE (xml, nullptr);
        // Image names are the unit name plus a suffix, so Strusnar's background must be
        // StrusnarBG.png.
        const juce::String model (c.name);
        int knobs = 0;
        for (auto* e : xml->getChildIterator())
        {
            const auto id = e->getStringAttribute ("id");
            const auto image = e->getStringAttribute ("image");
            if (e->hasTagName ("background"))
                EXPECT_EQ (image, model + "BG.png");
            else if (e->hasTagName ("knob"))
            {
                ++knobs;
                EXPECT_EQ (image, model + "Knob.png") << id;
                EXPECT_EQ ((float) e->getDoubleAttribute ("w"), c.knobWidth) << c.name << " " << id;
                EXPECT_EQ ((float) e->getDoubleAttribute ("h"), c.knobHeight) << c.name << " " << id;
            }
            else
            {
                EXPECT_TRUE (e->hasTagName ("toggle")) << id;
                EXPECT_EQ (image, model + (id == "power" ? "Power.png" : "Switch.png")) << id;
            }
        }
        // The unit has fourteen knobs, but the panel shows the seven of one channel, here channel
        // 0, on which a fresh unit starts.
        EXPECT_EQ (knobs, 7);
    }
}
