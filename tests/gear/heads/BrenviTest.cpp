/*
 * Checks the Brenvi unit from its factory id down to the sound it plays. Knob tests call
 * parameterChanged() straight on the unit and read the fields the channels derive from it. Playing
 * tests move parameters through the manager instead, so a value reaches the channels at the next
 * deliverPendingParameterChanges(), which play() calls before each block. Sound is judged by
 * comparing a second unit given the same input, or by peak and finiteness, and the steps of the
 * audio side are also run under an allocation check.
 */
#include "gear/GearCatalogue.h"
#include "gear/amps/heads/Brenvi.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/heads/HeadUnitHarness.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ModellingDSP::BrastokDSP;
using namespace vandrel::test::heads;

namespace
{
// GoogleTest builds a new fixture for each test, so a unit starts from its constructor's state and
// nothing a test sets reaches the next one.
struct BrenviTest : ::testing::Test
{
    // Declared before the unit because members are built in order and destroyed in reverse: JUCE's
    // message manager must exist before the unit is constructed and outlive it.
    juce::ScopedJuceInitialiser_GUI juce;
    BrenviProcessor unit;

    RedChannelBrenvi& red() { return unit.getRedChannel(); }
    GreenChannelBrenvi& green() { return unit.getGreenChannel(); }

    // Reads the value a power-amp block holds now. Blocks 0 and 1 are separate processors, so a
    // knob has to reach both.
    static float powerAmp (const BrenviChannelParts& channel, int block, PowerAmpParam index)
    {
        return channel.powerAmp.processors[block]->getParameter (index);
    }

    // Waits until the lamps' timer has run on the message thread.
    void runMessageThread() { juce::MessageManager::getInstance()->runDispatchLoopUntil (200); }

    // The manager's value in natural units. It shows a change at once, even while the channels
    // still hold the old value because nothing has been delivered yet.
    float parameter (const char* id) { return unit.getDirtManager()->parameterState.getRawParameterValue (id)->load(); }

    static float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        return buffer.getMagnitude (0, buffer.getNumSamples());
    }
};

// Magnitude of a bank at a frequency, from its first filter list, by a steady sine.
float bankGainAt (FilterBank& bank, float frequency, float rate)
{
    // Clears what an earlier measurement left in the filters, so two calls on one bank can be
    // compared.
    bank.reset();
    // As many samples as the rate, so one second of signal.
    juce::AudioBuffer<float> sine (1, (int) rate);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / rate));
    juce::dsp::AudioBlock<float> block (sine);
    bank.process (block);
    // The first half second holds the filters' onset and is skipped. The sine has amplitude 1, so
    // the peak that remains is the gain itself. At 11000 Hz and 48 kHz the samples fall 7.5
    // degrees apart, so the peak found is at most about 0.02 dB low.
    return sine.getMagnitude (0, sine.getNumSamples() / 2, sine.getNumSamples() / 2);
}
} // namespace

TEST_F (BrenviTest, IdentityParametersAndLayout)
{
    // The factory key and the state type are "_Brenvi", while the name shown is "Brenvi+". The
    // three are checked separately because they are not interchangeable.
    auto made = RadeRedavuvo2::builtInGearFactory().create ("_Brenvi");
    ASSERT_NE (dynamic_cast<BrenviProcessor*> (made.get()), nullptr);
    EXPECT_EQ (made->getName(), "Brenvi+");

    auto* manager = unit.getDirtManager();
    EXPECT_EQ (manager->parameterState.state.getType().toString(), "_Brenvi");
    const juce::StringArray ids { "preRed", "lowRed", "midRed", "highRed", "postRed", "resonanceRed", "presenceRed",
                                  "preGreen", "lowGreen", "midGreen", "highGreen", "postGreen", "resonanceGreen",
                                  "presenceGreen", "power", "ch", "crunch", "bright", "preGreenPower", "preRedPower",
                                  "impedance", "legacy", "betaImpedance", "post" };
    // The manager appends 20 ids of its own after the unit's 24, so 44 in all. The loop below
    // fixes the order of the unit's ids, not just their presence.
    ASSERT_EQ (manager->parameterIds.size(), ids.size() + 20);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ (manager->parameterIds[i], ids[i]);

    const auto list = juce::parseXML (unit.getParameterXml());
    ASSERT_NE (list, nullptr);
    for (auto* row : list->getChildIterator())
    {
        const auto id = row->getStringAttribute ("id");
        EXPECT_EQ (row->getStringAttribute ("label"), "Pawerewrameter 2") << id;
        // An interval of 0.0 here means that the row must carry no interval attribute. The numeric
        // check still holds for such rows, since JUCE returns 0.0 for a missing attribute.
        const double interval = id == "postRed" || id == "postGreen" ? 0.00001 : id == "legacy" ? 0.0001 : 0.0;
        EXPECT_EQ (row->hasAttribute ("interval"), interval > 0.0) << id;
        EXPECT_EQ ((float) row->getDoubleAttribute ("interval"), (float) interval) << id;
        EXPECT_FALSE (row->hasAttribute ("centre")) << id;
    }
    auto* impedance = manager->parameterState.getParameter ("impedance");
    EXPECT_EQ (impedance->getNormalisableRange().end, 200.0f);
    // JUCE keeps defaults normalised to 0..1, so the default is converted back to natural units
    // before it is compared with 100.
    EXPECT_EQ (impedance->convertFrom0to1 (impedance->getDefaultValue()), 100.0f);

    const auto text = unit.getGuiXml();
    // The three newlines before the declaration are part of the expected text, so trimming the
    // layout string would fail here.
    EXPECT_TRUE (text.startsWith ("\n\n\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto layout = juce::parseXML (text);
    ASSERT_NE (layout, nullptr);
    ASSERT_EQ (layout->getNumChildElements(), 21);
    for (auto* e : layout->getChildIterator())
    {
        const auto id = e->getStringAttribute ("id");
        EXPECT_TRUE (e->hasAttribute ("parameter")) << id;
        EXPECT_TRUE (e->getStringAttribute ("image").startsWith ("@Graphics/Amps/Brenvi/")) << id;
        // A missing attribute reads as an empty string, so the background element must name no
        // background while the other widgets name "AmpPanel".
        EXPECT_EQ (e->getStringAttribute ("background"), e->getTagName() == "background" ? "" : "AmpPanel") << id;
        // The comparison is case-sensitive: it picks the lamps preGreenPower and preRedPower, but
        // not the "power" switch.
        EXPECT_EQ (e->getStringAttribute ("ignore"), id.endsWith ("Power") ? "1" : "") << id;
        EXPECT_TRUE (ids.contains (id) || id == "AmpPanel") << id;
    }
    // Index 20 is the last of the 21 children, which pins the end of the document order.
    EXPECT_EQ (layout->getChildElement (20)->getStringAttribute ("id"), "presenceRed");
}

TEST_F (BrenviTest, StartsWithTheConstructorsDriveAndFlatPreBanks)
{
    // No knob has been delivered yet, so these are the constructor's values. For red they differ
    // from what the knob gives at 5, which is a drive of 0.62852 and a bank factor of 0.2005 in
    // KnobMappings.
    EXPECT_TRUE (unit.playsRedChannel());
    EXPECT_EQ (red().preDrive, 0.58f);
    EXPECT_EQ (green().preDrive, 0.58f);
    EXPECT_EQ (red().preBank.getFactor(), 0.0f);
    EXPECT_EQ (green().preBank.getFactor(), 0.0f);
    EXPECT_EQ (powerAmp (red(), 0, PowerAmpParam::depth), 1.77f);
    EXPECT_EQ (powerAmp (green(), 1, PowerAmpParam::presence), 0.159776f);
}

TEST_F (BrenviTest, KnobMappings)
{
    // One knob position and the field it must produce. The readers capture nothing, so they
    // convert to plain function pointers, and a tolerance of 0.0 asks for an exact match.
    struct Case
    {
        const char* id;
        float value;
        float (*read) (BrenviProcessor&);
        double expected, tolerance;
    };
    const auto redDrive = [] (BrenviProcessor& u) { return u.getRedChannel().preDrive; };
    const auto redPreBank = [] (BrenviProcessor& u) { return u.getRedChannel().preBank.getFactor(); };
    const auto greenDrive = [] (BrenviProcessor& u) { return u.getGreenChannel().preDrive; };
    const auto greenPreBank = [] (BrenviProcessor& u) { return u.getGreenChannel().preBank.getFactor(); };
    const auto redLevel = [] (BrenviProcessor& u) { return u.getRedChannel().postLevel; };
    const auto redCompensation = [] (BrenviProcessor& u) { return u.getRedChannel().postCompensation; };
    const auto greenLevel = [] (BrenviProcessor& u) { return u.getGreenChannel().postLevel; };
    // Depth is read from block 1 and presence from block 0, so the table touches both power-amp
    // blocks.
    const auto redDepth = [] (BrenviProcessor& u) { return u.getRedChannel().powerAmp.processors[1]->getParameter (PowerAmpParam::depth); };
    const auto greenPresence = [] (BrenviProcessor& u) { return u.getGreenChannel().powerAmp.processors[0]->getParameter (PowerAmpParam::presence); };
    const auto redHigh = [] (BrenviProcessor& u) { return u.getRedChannel().highValue; };

    // The post rows at 1.5 and 3 fit value / 3, giving 0.5 and 1. At 10 the level is 1000, but the
    // compensation falls to 0.02655, so their product is about 26.6. Zero is not the same for all
    // knobs: green drive becomes exactly 0, red drive keeps 0.00137 and the high value stops at
    // 0.01.
    const Case cases[] = {
        { "postRed", 3.0f, redLevel, 1.0, 1e-6 },
        { "postRed", 3.0f, redCompensation, 1.0, 0.0 },
        { "postRed", 10.0f, redLevel, 1000.0, 1e-2 },
        { "postRed", 10.0f, redCompensation, 0.02655, 2e-4 },
        { "postRed", 1.5f, redLevel, 0.5, 1e-6 },
        { "postGreen", 10.0f, greenLevel, 1000.0, 1e-2 },
        { "preRed", 5.0f, redDrive, 0.62852, 1e-4 },
        { "preRed", 5.0f, redPreBank, 0.20050, 1e-4 },
        { "preRed", 0.0f, redDrive, 0.0013705442, 1e-9 },
        { "preRed", 0.0f, redPreBank, 0.0, 0.0 },
        { "preRed", 10.0f, redDrive, 1.0, 1e-6 },
        { "preGreen", 5.0f, greenDrive, 0.58, 1e-4 },
        { "preGreen", 5.0f, greenPreBank, 0.1248, 1e-4 },
        { "preGreen", 0.0f, greenDrive, 0.0, 0.0 },
        { "resonanceRed", 5.0f, redDepth, 1.77, 1e-4 },
        { "resonanceRed", 0.0f, redDepth, 0.0, 0.0 },
        { "presenceGreen", 5.0f, greenPresence, 0.159776, 1e-5 },
        { "presenceGreen", 0.0f, greenPresence, 0.0, 0.0 },
        { "highRed", 0.0f, redHigh, 0.01, 1e-9 },
    };
    for (const auto& c : cases)
    {
        // A new unit for each row, so a result depends on that one knob and not on the rows before
        // it. The direct call needs neither prepare() nor a delivery.
        BrenviProcessor fresh;
        fresh.parameterChanged (c.id, c.value);
        EXPECT_NEAR (c.read (fresh), c.expected, c.tolerance) << c.id << " at " << c.value;
    }

    // Both power-amp blocks take the knob.
    unit.parameterChanged ("presenceRed", 5.0f);
    EXPECT_EQ (powerAmp (red(), 0, PowerAmpParam::presence), powerAmp (red(), 1, PowerAmpParam::presence));
}

TEST_F (BrenviTest, MidAndHighShareTheToneBank)
{
    // The bank has one factor fed by two knobs, so it is read after both are set: high at 0 with
    // mid at 10 gives 0.2. With both at 5 the factor is 1 and the two tone amounts are 0.
    unit.parameterChanged ("highRed", 0.0f);
    unit.parameterChanged ("midRed", 10.0f);
    EXPECT_FLOAT_EQ (red().toneBank.getFactor(), 0.2f);

    unit.parameterChanged ("highRed", 5.0f);
    unit.parameterChanged ("midRed", 5.0f);
    EXPECT_FLOAT_EQ (red().toneBank.getFactor(), 1.0f);
    EXPECT_FLOAT_EQ (red().midTone.getAmount(), 0.0f);
    EXPECT_FLOAT_EQ (red().highTone.getAmount(), 0.0f);
    // The green channel is untouched by the red knobs.
    unit.parameterChanged ("midRed", 10.0f);
    EXPECT_FLOAT_EQ (green().toneBank.getFactor(), 1.0f);
}

TEST_F (BrenviTest, ImpedanceScalesTheRedBanks)
{
    // The filters depend on the sample rate, so the unit is prepared at the same 48 kHz the sine
    // is generated for.
    unit.prepare ({ 48000.0, 512, 2 });
    auto& bank = red().normalImpedanceBank;
    unit.parameterChanged ("impedance", 0.0f);
    // At 0 the bank's factor is 0 and the bank must be flat, so the sine comes out with gain 1.
    EXPECT_NEAR (bankGainAt (bank, 121.332f, 48000.0f), 1.0f, 1e-3f);

    unit.parameterChanged ("impedance", 100.0f);
    const float dB100 = juce::Decibels::gainToDecibels (bankGainAt (bank, 11000.0f, 48000.0f));
    unit.parameterChanged ("impedance", 200.0f);
    EXPECT_EQ (red().betaImpedanceBank.getFactor(), 2.0f);
    const float dB200 = juce::Decibels::gainToDecibels (bankGainAt (bank, 11000.0f, 48000.0f));
    // The factor is the knob divided by 100, so going from 100 to 200 takes it from 1 to 2. It
    // scales the filters in decibels, not in linear gain, which is why the decibel figure doubles.
    EXPECT_NEAR (dB200, 2.0f * dB100, 0.05f);
}

// The beta bank runs at the host rate, so it is designed there whatever the factor at prepare time.
TEST_F (BrenviTest, BetaBankIsDesignedForTheHostRate)
{
    unit.prepare ({ 48000.0, 512, 2 });
    unit.setOversampling (2);
    juce::AudioBuffer<float> buffer (2, 512);
    // Twenty blocks of 512 are 10240 samples, about 213 ms, which gives the requested factor time
    // to come into use.
    for (int i = 0; i < 20; ++i)
    {
        buffer.clear();
        play (unit, buffer, 2);
    }
    // The second prepare() tests something only if the higher factor is really running by then,
    // hence the assertion.
    ASSERT_EQ (red().oversampling.getIndexInUse(), 2);
    unit.prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (red().betaImpedanceBank.getSampleRate(), 48000.0f);
    EXPECT_EQ (red().normalImpedanceBank.getSampleRate(), 48000.0f);
}

TEST_F (BrenviTest, ChannelSwitchLightsTheLampsOnTheMessageThread)
{
    unit.prepare ({ 48000.0, 256, 2 });
    juce::AudioBuffer<float> buffer (2, 256);
    juce::dsp::AudioBlock<float> block (buffer);

    // The unit starts on red, so each of the three values is a real switch: to green, back to red
    // and to green again.
    for (float ch : { 0.0f, 1.0f, 0.0f })
    {
        setParameter (unit, "ch", ch);
        buffer.clear();
        // Delivery and processing belong to the audio side and must not allocate. setParameter()
        // above is the message side's work and stays outside the check.
        EXPECT_NO_ALLOCATION (unit.deliverPendingParameterChanges());
        EXPECT_NO_ALLOCATION (unit.process (juce::dsp::ProcessContextReplacing<float> (block)));
        EXPECT_EQ (unit.playsRedChannel(), ch == 1.0f);

        // The lamps are parameters written from a timer, so they can be read only after the
        // message loop has run. Exactly one is lit: ch 1 gives red 1 and green 0.
        runMessageThread();
        EXPECT_EQ (parameter ("preRedPower"), ch);
        EXPECT_EQ (parameter ("preGreenPower"), 1.0f - ch);
    }
}

// The lamps and "legacy" are ids the sound never reads.
TEST_F (BrenviTest, LampsAndLegacyChangeNothing)
{
    const auto input = stereoNoise (44100.0, 0.2, 3);
    auto reference = input;
    {
        BrenviProcessor plain;
        plain.prepare ({ 44100.0, 512, 2 });
        play (plain, reference);
    }
    unit.prepare ({ 44100.0, 512, 2 });
    // The lamps are set to contradict the red channel that is playing. The test does not run the
    // message loop before playing, so the timer cannot put them back first.
    setParameter (unit, "legacy", 9.0f);
    setParameter (unit, "preRedPower", 0.0f);
    setParameter (unit, "preGreenPower", 1.0f);
    auto output = input;
    play (unit, output);
    EXPECT_TRUE (sameSamples (output, reference));
}

TEST_F (BrenviTest, ModuleSettingsAreBoundToTheirParameters)
{
    auto items = unit.getModuleSettings();
    ASSERT_EQ (items.size(), 5);
    // Names and types are parallel arrays in display order. The indexes used further down rely on
    // it: 1 is the impedance slider, 3 the impedance type and 4 the load box.
    const char* names[] = { "Power Amp Settings", "Impedance", "Extra", "Impedance Type", "Load Box" };
    const char* types[] = { "Label", "Slider", "Label", "Option", "Option" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (items[i].name, names[i]);
        EXPECT_EQ (items[i].type, types[i]);
    }
    EXPECT_EQ (items[1].minimum, 0.0);
    EXPECT_EQ (items[1].maximum, 200.0);
    EXPECT_EQ (items[1].interval, 1.0f);
    EXPECT_EQ (items[1].extraText, "%");
    EXPECT_EQ (items[1].defaultValue, 100.0f);
    EXPECT_EQ (items[3].choices, juce::StringArray ({ "Normal", "Beta Version" }));
    EXPECT_EQ (items[4].choices, juce::StringArray ({ "Normal", "Overload" }));
    EXPECT_TRUE (items[0].choices.isEmpty() && items[2].maximum == 0.0);

    // Assigning an item's value writes its parameter at once, but the channel follows only after
    // the delivery: 40 then becomes a factor of 0.4. For the two options the value is the index of
    // the choice, so 1 selects "Beta Version" and "Overload".
    items.getReference (1).value = 40.0f;
    items.getReference (3).value = 1.0f;
    items.getReference (4).value = 1.0f;
    EXPECT_EQ (parameter ("impedance"), 40.0f);
    unit.deliverPendingParameterChanges();
    EXPECT_FLOAT_EQ (red().normalImpedanceBank.getFactor(), 0.4f);
    EXPECT_TRUE (red().betaImpedance);
    EXPECT_TRUE (red().overload);
}

TEST_F (BrenviTest, TablesMeetTheirFigures)
{
    using namespace vandrel::impulse_tables;
    // The taps are the first three entries of a table. The precision is one unit of the figure's
    // last digit, and half of it is allowed: 0.126 accepts 0.1255 to 0.1265.
    struct Case
    {
        const float* table;
        float taps[3];
        double rootSumSquare, precision;
    };
    const Case cases[] = {
        { BrenviRed, { 0.0194f, 0.04642f, 0.057f }, 0.126, 0.001 },
        { BrenviCrunch, { 0.04325f, 0.05079f, 0.00963f }, 0.077, 0.001 },
        { BrenviClean, { 0.00662f, 0.00281f, -0.00328f }, 0.0083, 0.0001 },
    };
    for (const auto& c : cases)
    {
        double squares = 0.0;
        // The sum stops at 512, the length the convolvers report below. The tables go on past
        // that, and entries such as the 1.0 at index 2048 would swamp a figure of 0.0083.
        for (int i = 0; i < 512; ++i)
            squares += (double) c.table[i] * c.table[i];
        EXPECT_NEAR (std::sqrt (squares), c.rootSumSquare, c.precision / 2);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (c.table[i], c.taps[i]);
        EXPECT_EQ (c.table[1024], 0.966f);
        EXPECT_EQ (c.table[2048], 1.0f);
    }
    EXPECT_EQ (red().convolver.getIrALength(), 512);
    EXPECT_EQ (green().cleanConvolver.getIrALength(), 512);
}

TEST_F (BrenviTest, GreenWithoutCrunchRunsTwoStagesAndPreZeroIsSilent)
{
    unit.prepare ({ 48000.0, 512, 2 });
    setParameter (unit, "ch", 0.0f);
    setParameter (unit, "crunch", 0.0f);
    auto buffer = stereoNoise (48000.0, 0.05, 2);
    play (unit, buffer);
    // Read after play(), because the crunch setting reaches the channel only when a block delivers
    // it. The cascade runs 2 stages without crunch and 8 with it.
    EXPECT_EQ (green().cascade.stagesInUse, 2);
    EXPECT_GT (peakOf (buffer), 1e-4f);

    setParameter (unit, "crunch", 1.0f);
    play (unit, buffer);
    EXPECT_EQ (green().cascade.stagesInUse, 8);

    setParameter (unit, "preGreen", 0.0f);
    auto silent = stereoNoise (48000.0, 0.5, 4);
    play (unit, silent);
    // Only the second half, from 0.25 s on, is measured, since the start can still carry the tail
    // of the crunch signal played before. Green drive is exactly 0 at this setting.
    EXPECT_LT (silent.getMagnitude (silent.getNumSamples() / 2, silent.getNumSamples() / 2), 1e-5f); // below -100 dB
}

// Power off leaves the block as it is and the channels where they stopped; a mono block plays channel 0.
TEST_F (BrenviTest, PowerOffAndMonoBlocks)
{
    const auto input = stereoNoise (48000.0, 0.1, 6);
    unit.prepare ({ 48000.0, 512, 2 });
    // The warm-up fills the filters and convolvers. Without it, a unit that was reset by the power
    // switch could not be told from one that kept its state.
    auto warm = input;
    play (unit, warm);

    setParameter (unit, "power", 0.0f);
    auto bypassed = input;
    play (unit, bypassed);
    EXPECT_TRUE (sameSamples (bypassed, input));

    // This unit hears the same warm-up but not the bypassed stretch. Had the switched unit gone on
    // processing while off, its state would have moved and the two outputs would part.
    BrenviProcessor neverOff;
    neverOff.prepare ({ 48000.0, 512, 2 });
    auto warmToo = input;
    play (neverOff, warmToo);

    setParameter (unit, "power", 1.0f);
    auto resumed = input, continued = input;
    play (unit, resumed);
    play (neverOff, continued);
    EXPECT_TRUE (sameSamples (resumed, continued));

    // One run without oversampling and one with it, as the mono path has to hold in both.
    for (int choice : { 0, 2 })
    {
        BrenviProcessor mono;
        mono.prepare ({ 48000.0, 512, 1 });
        juce::AudioBuffer<float> one (1, input.getNumSamples());
        one.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
        play (mono, one, choice);
        EXPECT_GT (peakOf (one), 1e-4f) << choice;
        EXPECT_TRUE (std::isfinite (one.getSample (0, 100)));
    }
}

// Every choice at 48 kHz, the extremes at 44.1 and 96 kHz: finite and audible on both channels.
TEST_F (BrenviTest, EveryChoiceAndRateIsFiniteAndBlockSplitsAgree)
{
    struct Case
    {
        double rate;
        int choice;
    };
    // Five choices at 48 kHz plus two at each of the other rates make nine cases, and each is
    // played on both channels.
    std::vector<Case> cases;
    for (int choice = 0; choice <= 4; ++choice)
        cases.push_back ({ 48000.0, choice });
    for (double rate : { 44100.0, 96000.0 })
        for (int choice : { 0, 4 })
            cases.push_back ({ rate, choice });

    for (const auto& c : cases)
        for (float ch : { 1.0f, 0.0f })
        {
            SCOPED_TRACE (juce::String (c.rate) + " Hz, ch " + juce::String (ch) + ", choice " + juce::String (c.choice));
            BrenviProcessor u;
            u.prepare ({ c.rate, 512, 2 });
            setParameter (u, "ch", ch);
            // Both pre knobs are raised although one channel plays, so the same setup serves red
            // and green.
            setParameter (u, "preRed", 8.0f);
            setParameter (u, "preGreen", 8.0f);
            auto buffer = stereoNoise (c.rate, 0.25, 7);
            play (u, buffer, c.choice);
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (k, i))) << i;
            EXPECT_GT (peakOf (buffer), 1e-3f);
        }

    // Convolution partitions round differently per block length, so the outputs agree closely, not bit
    // for bit.
    for (float ch : { 1.0f, 0.0f })
        for (int choice : { 0, 2 })
            vandrel::test::expectSameOutputForEveryBlockSplit (
                [ch]
                {
                    // The helper gets a function that builds a unit, not a unit, so runs can start
                    // from equal state. The channel is set directly, before anything plays.
                    auto u = std::make_unique<BrenviProcessor>();
                    u->parameterChanged ("ch", ch);
                    return u;
                },
                choice, { .sampleRate = 48000.0, .tolerance = 1e-4f }, ch == 1.0f ? "red" : "green");
}

TEST_F (BrenviTest, AudioWorkNeverAllocates)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    unit.prepare ({ 48000.0, 512, 2 });
    juce::AudioBuffer<float> buffer (2, 512);
    juce::dsp::AudioBlock<float> block (buffer);
    for (int i = 0; i < 30; ++i)
    {
        // The value alternates between 0 and 1, so from the second pass on the channel, the crunch
        // stages and the banks change before each block.
        for (const auto* id : { "preRed", "midGreen", "postRed", "ch", "crunch", "impedance" })
            setParameter (unit, id, (float) (i % 2));
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        // Passes 0 to 9 ask for index 1, 10 to 19 for 2 and 20 to 29 for 3, so factor switches
        // happen in the middle of the run under the check.
        EXPECT_NO_ALLOCATION (unit.setOversampling (i / 10 + 1));
        EXPECT_NO_ALLOCATION (unit.deliverPendingParameterChanges());
        EXPECT_NO_ALLOCATION (unit.process (juce::dsp::ProcessContextReplacing<float> (block)));
    }
    EXPECT_EQ (red().oversampling.getFactorIndex(), 3);
    // Choices outside the range are clamped to 0 and 4. No block runs in between, so
    // getFactorIndex() reports the request, unlike getIndexInUse(), which is read after playing.
    unit.setOversampling (-4);
    EXPECT_EQ (red().oversampling.getFactorIndex(), 0);
    unit.setOversampling (9);
    EXPECT_EQ (green().oversampling.getFactorIndex(), 4);
}
