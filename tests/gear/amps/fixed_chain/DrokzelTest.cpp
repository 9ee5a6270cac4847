/*
 * Sets Drokzel's parameters by id, has the unit deliver them, and reads the resulting constants
 * back from its two channels. Channel 1 is the drive channel and follows the plain ids, while
 * channel 0 is the clean one and follows the same ids with the "clean" prefix. Most cases run on
 * an unprepared unit and read settings rather than sound. The ramp test prepares the rig first,
 * and the last test plays noise through units of its own.
 */
#include "gear/amps/fixed_chain/Drokzel.h"
#include "tests/gear/amps/fixed_chain/FixedChainChecks.h"

#include <cmath>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace FixedChain;
using namespace vandrel::test;

namespace
{
struct DrokzelTest : ::testing::Test
{
    // Declared first because members are built in this order and destroyed in reverse: JUCE is up
    // before the unit exists and goes down after it. The rig refers to the unit, so it comes last.
    juce::ScopedJuceInitialiser_GUI juce;
    DrokzelProcessor unit;
    GearUnitRig rig { unit };

    DrokzelChannel& clean() { return unit.getDrokzelChannel (0); }
    DrokzelChannel& drive() { return unit.getDrokzelChannel (1); }

    // Delivers the change at once, so a getter on the next line sees it without a block being
    // played.
    void set (const juce::String& id, float value)
    {
        rig.set (id, value);
        unit.deliverPendingParameterChanges();
    }
};

// Reads the first block of a stage only; `stage` counts from 0, so 1 is the second stage.
float tubeValue (const DrokzelChannel& c, int stage, TubeParam index) { return c.getTubes().stages[stage]->processors[0]->getParameter (index); }
} // namespace

TEST_F (DrokzelTest, AnswersAsTheDrokzelUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Drokzel");
    EXPECT_NE (dynamic_cast<DrokzelProcessor*> (made.get()), nullptr);
    EXPECT_EQ (unit.getName(), "Drokzel");
    EXPECT_EQ (unit.getPackName(), "DROKZEL");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_TRUE (unit.getModuleSettings().isEmpty());
    EXPECT_EQ (unit.getDirtManager()->parameterState.state.getType().toString(), "Drokzel");
    EXPECT_EQ (unit.getChannel (0).getName(), "empty");
    EXPECT_FALSE (clean().isHighGain());
    EXPECT_TRUE (drive().isHighGain());
    EXPECT_EQ (unit.getSelector().getActiveChannel(), 1);

    // 22 ids of the model's own list, then 20 that the manager adds after them.
    EXPECT_EQ (unit.getDirtManager()->parameterIds.size(), 22 + 20);
    EXPECT_EQ (listedIds (unit, 22),
               "power,gain,bass,mid,treble,depth,presence,master,shift,bright,boost,"
               "cleangain,cleanbass,cleanmid,cleantreble,cleandepth,cleanpresence,cleanmaster,cleanshift,cleanbright,cleanboost,channel");
    expectListedParameters (unit, { { "power", true, 0, 1, 1 },     { "gain", false, 0, 10, 5 },  { "shift", true, 0, 1, 0 },
                                    { "cleanmaster", false, 0, 10, 5 }, { "cleanboost", true, 0, 1, 0 }, { "channel", true, 0, 1, 1 } });

    // The drive channel's panel has plain ids; with the clean channel requested every knob and switch
    // carries the prefix.
    EXPECT_EQ (panelIds (unit), "AmpPanel,master,gain,bass,mid,treble,depth,presence,power,channel,bright,shift,boost");
    // Requested before any prepare. The panel text has to follow the requested channel, and
    // "power" and "channel" keep their plain ids on both panels.
    set ("channel", 0.0f);
    EXPECT_EQ (panelIds (unit), "AmpPanel,cleanmaster,cleangain,cleanbass,cleanmid,cleantreble,cleandepth,cleanpresence,"
                                "power,channel,cleanbright,cleanshift,cleanboost");
    EXPECT_EQ (unit.guiRebuildRequest, 1);
}

// The gain law of each variant and the second stage's input gain, which both variants share.
TEST_F (DrokzelTest, GainKnobSetsTheSmoothedGainAndTheSecondStage)
{
    struct Case
    {
        float knob, driveTarget, cleanTarget, stageGain;
    };
    // The stage gain is 3 x knob / 10 held within 1 to 2: knob 0 gives 0, raised to 1; 5 gives 1.5
    // as it is; 10 gives 3, cut to 2.
    for (const auto& c : { Case { 0.0f, 0.0f, 0.0f, 1.0f }, Case { 5.0f, 55.65f, 10.44f, 1.5f }, Case { 10.0f, 300.0f, 33.0f, 2.0f } })
    {
        set ("gain", c.knob);
        set ("cleangain", c.knob);
        // The target is compared, not the current value, so the check doesn't depend on a ramp
        // having finished.
        EXPECT_NEAR (drive().getGainStage().getTarget(), c.driveTarget, 0.01f) << c.knob;
        EXPECT_NEAR (clean().getGainStage().getTarget(), c.cleanTarget, 0.01f) << c.knob;
        EXPECT_EQ (tubeValue (drive(), 1, TubeParam::inputGainA), c.stageGain) << c.knob;
        EXPECT_EQ (tubeValue (clean(), 1, TubeParam::inputGainA), c.stageGain) << c.knob;
    }
    // 3 x 0.2 = 0.6 is held up to 1; 3 x 0.6 = 1.8 passes.
    set ("gain", 6.0f);
    EXPECT_FLOAT_EQ (tubeValue (drive(), 1, TubeParam::inputGainA), 1.8f);
    EXPECT_EQ (tubeValue (drive(), 0, TubeParam::inputGainA), 1.5f); // the other stages keep the constant
}

// Not prepared, a new gain takes effect at once; once prepared it ramps over 20 ms.
TEST_F (DrokzelTest, GainRampsOnlyOncePrepared)
{
    // Nothing has been set yet: this is the gain that the default knob position of 5 gives.
    EXPECT_NEAR (drive().getGainStage().getCurrent(), 55.65f, 0.01f);
    EXPECT_FALSE (drive().getGainStage().isRamping());
    rig.prepare (48000.0, 256);
    set ("gain", 10.0f);
    EXPECT_TRUE (drive().getGainStage().isRamping());
    // 48000 x 0.02 = 960 steps. No block has run since the change, so none of them is used up.
    EXPECT_EQ (drive().getGainStage().getRemainingSteps(), 960);
}

// Switches: bright counts as on when its value truncates to non-zero; shift and boost only at exactly 1.
TEST_F (DrokzelTest, SwitchesFollowTheirRules)
{
    // Handed straight to the channel, past the rig and the delivery, so the raw 0.5 reaches the
    // rule and truncates to 0.
    for (auto [value, brightOn] : { std::pair { 0.5f, false }, { 1.0f, true }, { 0.0f, false } })
    {
        drive().parameterChanged ("bright", value);
        EXPECT_EQ (drive().isBright(), brightOn) << value;
    }
    // `gc` is the tone stack's mid weight, which shift lowers from 0.42 to 0.25; `g2` is the
    // second tube stage's input gain B, which boost raises from 1 to 3. A value of 0.5 must read
    // the same as 0.
    for (auto [value, gc, g2] : { std::tuple { 1.0f, 0.25f, 3.0f }, { 0.5f, 0.42f, 1.0f }, { 0.0f, 0.42f, 1.0f } })
    {
        set ("cleanshift", value);
        set ("cleanboost", value);
        EXPECT_EQ (clean().getToneStack()[0].getParameter (ToneStackParam::midWeight), gc) << value;
        EXPECT_EQ (tubeValue (clean(), 1, TubeParam::inputGainB), g2) << value;
        // Boost acts on the second stage; the first keeps its gain of 1.
        EXPECT_EQ (tubeValue (clean(), 0, TubeParam::inputGainB), 1.0f) << value;
        EXPECT_EQ (drive().getToneStack()[1].getParameter (ToneStackParam::midWeight), 0.42f) << "the drive channel keeps its own";
    }
    set ("cleanbright", 1.0f);
    EXPECT_TRUE (clean().isBright());
    EXPECT_FALSE (drive().isBright());
}

// Knob laws of the tone stack and power amp, and the master's drive, level and boost.
TEST_F (DrokzelTest, KnobLawsAndMaster)
{
    EXPECT_NEAR (drive().getToneStack()[0].getParameter (ToneStackParam::treble), 0.15f, 1e-6f); // construction value
    set ("treble", 10.0f);
    EXPECT_NEAR (drive().getToneStack()[0].getParameter (ToneStackParam::treble), 1.0f, 1e-6f);
    set ("treble", 5.0f);
    EXPECT_NEAR (drive().getToneStack()[0].getParameter (ToneStackParam::treble), 0.15f, 1e-5f);
    set ("depth", 10.0f);
    EXPECT_EQ (drive().getPowerAmp()[0].getParameter (PowerAmpParam::depth), 2.0f);
    set ("presence", 3.0f);
    EXPECT_FLOAT_EQ (drive().getPowerAmp()[1].getParameter (PowerAmpParam::presence), 0.3f);

    struct Case
    {
        // A negative `drive` or `level` means that column isn't checked in that row.
        float knob, drive, boostDb, level;
    };
    // The level is the reciprocal of the drive, so the two cancel: 1 / 0.0065 is about 153.8. At
    // knob 0 the drive is 0 and the level stops at 1000 instead of dividing by zero. The boost is
    // still 0 dB at 5 and reaches 7.8 dB at 10.
    for (const auto& c : { Case { 5.0f, 0.0065f, 0.0f, 1.0f / 0.0065f }, Case { 10.0f, 0.045f, 7.8f, 1.0f / 0.045f },
                           Case { 0.0f, 0.0f, 0.0f, 1000.0f }, Case { 3.0f, -1.0f, 0.0f, -1.0f } })
    {
        set ("master", c.knob);
        if (c.drive >= 0.0f)
            EXPECT_NEAR (drive().getDrive(), c.drive, 1e-6f) << c.knob;
        if (c.level > 0.0f)
            EXPECT_NEAR (drive().getPowerAmpLevel(), c.level, c.level * 1e-4f) << c.knob;
        EXPECT_NEAR (20.0f * std::log10 (drive().getLevelBoost()), c.boostDb, 1e-4f) << c.knob;
    }
}

// The clean channel's fixed gain is a tenth of the drive channel's; only the drive channel normalises its
// responses; 7 and 4 tube stages.
TEST_F (DrokzelTest, VariantsDifferInOutputStagesAndNormalising)
{
    EXPECT_FLOAT_EQ (drive().getOutputGain(), 2.352941f * 0.1944f);
    EXPECT_FLOAT_EQ (clean().getOutputGain(), 2.352941f * 0.1944f * 0.1f);
    EXPECT_TRUE (drive().getConvolver().normalise);
    EXPECT_FALSE (clean().getConvolver().normalise);
    EXPECT_EQ (drive().getTubes().getStageCount(), 7);
    EXPECT_EQ (clean().getTubes().getStageCount(), 4);
    EXPECT_EQ (drive().getBrightBank().left[0]->getParameter (FilterParam::gain), 12.66f);
}

// At gain 0 the channel plays silence; at 5 the same noise comes out.
TEST_F (DrokzelTest, GainZeroSilencesEachChannel)
{
    for (int channel : { 1, 0 })
    {
        // A new unit for each channel, so no filter or convolver state from the first pass can
        // leak into the second.
        DrokzelProcessor fresh;
        GearUnitRig r (fresh);
        r.set ("channel", (float) channel);
        r.set (channel == 1 ? "gain" : "cleangain", 0.0f);
        fresh.deliverPendingParameterChanges(); // before prepare: no fade, no ramp
        r.prepare (44100.0, 256);
        // Waits for the impulse responses, so the zero below is measured on the complete chain.
        settleFixedChainUnit (r, 256);
        const auto out = r.playNoise (8, 256);
        EXPECT_EQ (peakOf (out), 0.0f) << channel;

        // The unit is prepared now, so the gain ramps: 20 ms at 44.1 kHz is 882 samples, well
        // inside the 8 x 256 = 2048 played.
        r.set (channel == 1 ? "gain" : "cleangain", 5.0f);
        EXPECT_GT (peakOf (r.playNoise (8, 256)), 1e-4f) << channel;
    }
}
