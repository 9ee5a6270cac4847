/*
 * Checks the three-channel StatvakProcessor from its ids and settings menu down to the sound of
 * single switches. Most tests set knobs through the fixture, which delivers them to the channel at
 * once, so values can be read without playing a block. Sound checks compare two renders, either
 * from two units or from one channel's data built twice, and let the convolution settle before
 * comparing. The tone-stack order is tested on a bare StandardChannel with altered data, where the
 * chain can be made linear.
 */
#include "gear/amps/fixed_chain/Statvak.h"
#include "tests/gear/amps/fixed_chain/FixedChainChecks.h"

#include <array>
#include <cmath>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace FixedChain;
using namespace vandrel::test;

namespace
{
struct StatvakTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Built after the JUCE initialiser and before the rig that refers to it; the declaration order
    // keeps this so in both construction and destruction.
    StatvakProcessor unit;
    GearUnitRig rig { unit };

    StandardChannel& channel (int index) { return channelOf (unit, index); }

    // Sets and delivers in one step, so the channel has the new value when the call returns and no
    // audio is needed.
    void set (const juce::String& id, float value)
    {
        rig.set (id, value);
        unit.deliverPendingParameterChanges();
    }
};

float dB (float gain) { return 20.0f * std::log10 (gain); }
// In channel order, so prefixes[index] belongs to channel (index): lead, crunch, clean.
const char* const prefixes[] = { "_LD_", "_CR_", "_CL_" };
} // namespace

TEST_F (StatvakTest, AnswersAsTheStatvakUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Statvak");
    EXPECT_NE (dynamic_cast<StatvakProcessor*> (made.get()), nullptr);
    EXPECT_EQ (unit.getName(), "Statvak");
    EXPECT_EQ (unit.getPackName(), "STATVAK");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_EQ (unit.getDirtManager()->parameterState.state.getType().toString(), "Statvak");
    EXPECT_EQ (unit.getChannel (0).getName(), "StatvakLead");
    EXPECT_EQ (unit.getChannel (1).getName(), "StatvakCrunch");
    EXPECT_EQ (unit.getChannel (2).getName(), "StatvakClean");

    // The first 40 ids are compared by name and order below, the other 20 only by their number.
    EXPECT_EQ (unit.getDirtManager()->parameterIds.size(), 40 + 20);
    EXPECT_EQ (listedIds (unit, 40),
               "power,channel,el34,_LD_gain,_LD_presence,_LD_depth,_LD_master,_LD_bass,_LD_mid,_LD_treble,"
               "_CR_gain,_CR_presence,_CR_depth,_CR_master,_CR_bass,_CR_mid,_CR_treble,"
               "_CL_gain,_CL_presence,_CL_depth,_CL_master,_CL_bass,_CL_mid,_CL_treble,"
               "_LD_low,_LD_high,_CR_low,_CR_high,_CL_low,_CL_high,_LD_focus,_CR_focus,_CL_focus,"
               "_LD_prepost,_CR_prepost,_CL_prepost,_LD_tight,_CR_tight,_CL_tight,impedance");
    // "el34" runs up to 2 although the menu offers two choices, and the master starts at 3, which
    // the channels later show as 0.3.
    expectListedParameters (unit, { { "el34", true, 0, 2, 0 },          { "_CR_master", false, 0, 10, 3 },
                                    { "_CL_tight", true, 0, 1, 0 },      { "_LD_prepost", true, 0, 1, 0 },
                                    { "impedance", false, 0, 200, 100 } });
    EXPECT_EQ (panelIds (unit), "AmpPanel,_LD_gain,_LD_bass,_LD_mid,_LD_treble,_LD_presence,_LD_depth,_LD_focus,_LD_master,"
                                "channel,power,_LD_tight,_LD_prepost");
}

// The settings menu: a label, then the power-tube choice bound both ways to "el34".
TEST_F (StatvakTest, TubeSettingsBindThePowerTube)
{
    auto settings = unit.getModuleSettings();
    // Stops the test here if an entry is missing, because the lines below index both entries.
    ASSERT_EQ (settings.size(), 2);
    EXPECT_EQ (settings[0].type, "Label");
    EXPECT_EQ (settings[0].name, "Tube Settings");
    EXPECT_TRUE (settings[0].choices.isEmpty());
    EXPECT_EQ (settings[1].type, "Option");
    EXPECT_EQ (settings[1].name, "Power Tube");
    EXPECT_EQ (settings[1].choices, juce::StringArray ({ "6L6", "EL34" }));

    // getReference reaches the entry in the array itself, where settings[1] would give a copy. The
    // written value arrives at the parameter and takes effect on the unit once the changes are
    // delivered.
    settings.getReference (1).value = 1;
    unit.deliverPendingParameterChanges();
    EXPECT_TRUE (unit.isEl34());
    settings.getReference (1).value = 0;
    unit.deliverPendingParameterChanges();
    EXPECT_FALSE (unit.isEl34());
    // Reads the stored parameter as well, so both the unit's state and the value that would be
    // saved have followed the menu back to 0.
    EXPECT_EQ (unit.getDirtManager()->parameterState.getRawParameterValue ("el34")->load(), 0.0f);
}

// Only exactly 1 puts the EL34 bank in front: 2, which the parameter allows, plays like 0 to the bit.
TEST_F (StatvakTest, OnlyEl34OneChangesTheSound)
{
    expectUnheard (factoryOf ("Statvak"), { { "el34", 2.0f } }, "el34 2");
    // Goes from 2 to 1 on the same unit: the first value is accepted by the parameter but leaves
    // the other tubes in front.
    set ("el34", 2.0f);
    EXPECT_FALSE (unit.isEl34());
    set ("el34", 1.0f);
    EXPECT_TRUE (unit.isEl34());

    // This unit stays at the default, 0, and is the comparison for the one with "el34" at 1.
    auto plain = factoryOf ("Statvak")();
    GearUnitRig plainRig (*plain);
    rig.prepare (44100.0, 256);
    plainRig.prepare (44100.0, 256);
    // Both units are settled the same way before the noise, so that what remains between them is
    // the tube choice and not a start-up effect.
    settleFixedChainUnit (rig, 256);
    settleFixedChainUnit (plainRig, 256);
    auto a = rig.playNoise (6, 256), b = plainRig.playNoise (6, 256);
    // Takes the largest difference over the block and holds it against the peak of the plain
    // render, so the limit scales with the output level.
    float difference = 0.0f;
    for (int i = 0; i < 256; ++i)
        difference = std::max (difference, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    EXPECT_GT (difference, 1e-4f * peakOf (b));
}

// Focus sweeps the 923.5 Hz peak from -2.52 dB through 0 to +2.52 dB, with no ramp.
TEST_F (StatvakTest, FocusSweepsTheMidPeak)
{
    for (int index = 0; index < 3; ++index)
    {
        EXPECT_EQ (channel (index).getKnobBank()->left[0]->getParameter (FilterParam::gain), 0.0f); // flat after construction
        // The gain follows (knob - 5) x 0.504 dB, so knob 0 gives -2.52 and knob 10 gives 2.52.
        for (auto [knob, gain] : { std::pair { 0.0f, -2.52f }, { 5.0f, 0.0f }, { 10.0f, 2.52f } })
        {
            set (juce::String (prefixes[index]) + "focus", knob);
            // Goes through both sides, since a peak moved on only one of them would leave left and
            // right with a different sound.
            for (const auto* list : { &channel (index).getKnobBank()->left, &channel (index).getKnobBank()->right })
            {
                const auto* peak = list->getFirst();
                EXPECT_EQ (peak->getParameter (FilterParam::frequency), 923.5f);
                EXPECT_EQ (peak->getParameter (FilterParam::type), 6.0f);
                EXPECT_NEAR (peak->getParameter (FilterParam::gain), gain, 1e-6f) << index << " focus " << knob;
                EXPECT_FALSE (peak->getSmoothGain());
            }
        }
    }
}

// "tight" and "prepost" count as on only at exactly 1.
TEST_F (StatvakTest, SwitchesAreOnOnlyAtOne)
{
    for (int index = 0; index < 3; ++index)
    {
        auto& c = channel (index);
        EXPECT_FALSE (c.isTight());
        EXPECT_FALSE (c.isToneStackAhead());
        // 0.5 must not count as on, 1 turns the switch on, and the closing 0 shows that it also
        // goes off again.
        for (float value : { 0.5f, 1.0f, 0.0f })
        {
            c.parameterChanged ("tight", value);
            c.parameterChanged ("prepost", value);
            EXPECT_EQ (c.isTight(), value == 1.0f);
            EXPECT_EQ (c.isToneStackAhead(), value == 1.0f);
        }
        // The loop above spoke to the channel directly; this goes through the prefixed id and so
        // covers the way from the unit to the right channel.
        set (juce::String (prefixes[index]) + "tight", 1.0f);
        EXPECT_TRUE (c.isTight());
    }
}

// With the cascade, the input stage and the power amp out of the way and a unit impulse pair, the chain is
// linear: the tone stack ahead of the cascade (x 3.44 into it, x 0.57 behind the cascade) gives the output with
// it behind, times 3.44 x 0.57.
TEST (StatvakChannel, PrePostMovesTheToneStackWithItsGains)
{
    // data.table only points to this array, so the array has to outlive every channel built from
    // the data; being static, it does.
    static std::array<float, 2049> pair {};
    pair[0] = 1.0f;
    pair[1024] = 1.0f;

    // A copy, so the changes below leave the lead model as it is for the other tests.
    auto data = statvak::lead;
    data.table = pair.data();
    // No tube stages means nothing that bends the signal, and only then can moving the tone stack
    // amount to a plain change of gain.
    data.stageCount = 0;
    data.powerAmpEnabled = false;
    data.gainRange = { 0.0f, 2.0f, 1.0f }; // 1 at knob 5
    data.inputGain = 1.0f;
    data.outputGain = 1.0f;
    data.tightBands = {};

    // Renders the same noise through a new channel with the tone stack in either place and returns
    // the last block.
    auto outputWith = [&] (float prepost)
    {
        StandardChannel c (data);
        c.parameterChanged ("prepost", prepost);
        c.prepare (44100.0, 256);
        juce::AudioBuffer<float> out (2, 256);
        // Keeps the channel running on silence while the impulse responses are being installed,
        // and clears the buffer each time because the output is written into it.
        auto playSilence = [&]
        {
            out.clear();
            juce::dsp::AudioBlock<float> b (out);
            c.process (juce::dsp::ProcessContextReplacing<float> (b));
        };
        // Both responses must be playing; with only one in place the two renders could be compared
        // in different states.
        auto installed = [&] { return c.getConvolver().getPlayingLengthA() > 0 && c.getConvolver().getPlayingLengthB() > 0; };
        EXPECT_TRUE (waitForImpulseResponse (playSilence, installed, convolutionCrossfadeBlocks (44100.0, 256)));
        // Eight blocks are played but each overwrites the one before, so the result is the eighth.
        // The seeds depend on the block alone and are the same for both renders.
        for (int block = 0; block < 8; ++block)
        {
            out = noiseBuffer (2, 256, 0.3f, (unsigned) block + 1);
            juce::dsp::AudioBlock<float> b (out);
            c.process (juce::dsp::ProcessContextReplacing<float> (b));
        }
        return out;
    };
    const auto behind = outputWith (0.0f), ahead = outputWith (1.0f);
    // A floor on the level, as two near-silent renders would pass the comparison below.
    ASSERT_GT (peakOf (behind), 1e-2f);
    // 3.44 x 0.57 = 1.9608, so a sample of 0.1 with the stack behind must read about 0.19608 with
    // it ahead. The tolerance follows the peak because float rounding grows with the level.
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (ahead.getSample (0, i), behind.getSample (0, i) * 3.44f * 0.57f, 1e-5f * peakOf (behind)) << i;
}

// The boost and the tone stack's dry amount above knob 5: +2, +4, +8 dB and 0.2 at 10.
TEST_F (StatvakTest, MasterBoostsAndDryAmount)
{
    // Indexed by channel: lead 2 dB, crunch 4 dB, clean 8 dB.
    const float boosts[] = { 2.0f, 4.0f, 8.0f };
    for (int index = 0; index < 3; ++index)
    {
        EXPECT_FLOAT_EQ (channel (index).getMaster(), 0.3f); // the constructor's 3
        // Knob 10 comes first, so the cases at 5 and 2 also show that the boost and the dry amount
        // go back to nothing when the knob is turned down.
        for (auto [knob, boost, dry] : { std::tuple { 10.0f, boosts[index], 0.2f }, { 5.0f, 0.0f, 0.0f }, { 2.0f, 0.0f, 0.0f } })
        {
            set (juce::String (prefixes[index]) + "master", knob);
            EXPECT_NEAR (dB (channel (index).getLevelBoost()), boost, 1e-4f) << index << " " << knob;
            EXPECT_NEAR (channel (index).getToneStack()[0].getParameter (ToneStackParam::directWeight), dry, 1e-7f) << index << " " << knob;
        }
        auto& c = channel (index);
        EXPECT_NEAR (c.getPowerAmp()[0].getParameter (PowerAmpParam::presence), 0.0f, 1e-5f) << index;
        EXPECT_NEAR (c.getToneStack()[0].getParameter (ToneStackParam::mid), 0.5f, 1e-6f) << index;
        // Depth is moved to 5 before it is read, whereas presence and mid are read without having
        // been touched by this test.
        c.parameterChanged ("depth", 5.0f);
        EXPECT_NEAR (c.getPowerAmp()[0].getParameter (PowerAmpParam::depth), 0.0f, 1e-5f) << index;
    }
    // The input gains with the gain knob left alone, one for each channel in index order.
    const float gains[] = { 599.219f, 1799.219f, 2943.066f };
    for (int index = 0; index < 3; ++index)
        EXPECT_NEAR (channel (index).getInputCap()[1].getParameter (InputCapParam::gain), gains[index], 0.01f) << index;
}

// Power off passes the block untouched, input shelf included; the ids that nothing reads are unheard.
TEST_F (StatvakTest, PowerOffAndUnreadIdsLeaveTheBlock)
{
    rig.prepare (44100.0, 256);
    expectPowerOffLeavesTheBlock (rig);

    // Includes values at the end of a range as well as ordinary ones, spread over two channels and
    // the shared "impedance".
    expectUnheard (factoryOf ("Statvak"), { { "_LD_low", 9.0f }, { "_CR_high", 1.0f }, { "_LD_high", 0.0f }, { "impedance", 12.0f } },
                   "low, high and impedance");
}
