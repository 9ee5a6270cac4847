// Klukra: the high-gain channel's own steps and knobs, the stageless clean channel, and the radio toggles
// that choose between them.

#include "gear/amps/fixed_chain/Klukra.h"
#include "tests/gear/amps/fixed_chain/FixedChainChecks.h"

#include <cmath>
#include <variant>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace FixedChain;
using namespace vandrel::test;

namespace
{
// Keeps a unit and its rig together, with JUCE built first and torn down last. Channel 0 is the
// high-gain channel, channel 1 the clean one that the green knobs act on.
struct KlukraTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    KlukraProcessor unit;
    GearUnitRig rig { unit };

    // A cast to a reference throws std::bad_cast on the wrong type instead of giving null, so a
    // swapped channel order fails at the call.
    Klukra& crunch() { return dynamic_cast<Klukra&> (unit.getChannel (0)); }
    StandardChannel& clean() { return channelOf (unit, 1); }

    // Delivers straight away, so getters can be checked without preparing the unit or playing a
    // block.
    void set (const juce::String& id, float value)
    {
        rig.set (id, value);
        unit.deliverPendingParameterChanges();
    }

    float everyStage (TubeParam index) { return onEveryStage (crunch(), index); }
};

float dB (float gain) { return 20.0f * std::log10 (gain); }
} // namespace

TEST_F (KlukraTest, AnswersAsTheKlukraUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Klukra");
    EXPECT_NE (dynamic_cast<KlukraProcessor*> (made.get()), nullptr);
    EXPECT_EQ (unit.getName(), "Klukra");
    EXPECT_EQ (unit.getPackName(), "KLUKRA");
    EXPECT_FALSE (unit.getStateFlag());
    EXPECT_TRUE (unit.getModuleSettings().isEmpty());
    EXPECT_EQ (unit.getDirtManager()->parameterState.state.getType().toString(), "Klukra");
    EXPECT_EQ (unit.getChannel (0).getName(), "Klukra");
    EXPECT_EQ (unit.getChannel (1).getName(), "KlukraClean");

    EXPECT_EQ (listedIds (unit, 29),
               "power,attack,clarity,shape,ride,mids,highs,bias,bass,mid,treble,greenbass,greenmid,greentreble,greengain,"
               "master,gain,depth,presence,masterClean,gainClean,chan,_boost,shift,lead,bright,crunch,clean,Automation1");
    // The two toggles are separate parameters; crunch starts at 1 and clean at 0, in line with
    // channel 0 playing first.
    expectListedParameters (unit, { { "power", true, 0, 1, 1 },  { "attack", false, 0, 10, 5 }, { "gainClean", false, 0, 10, 5 },
                                    { "chan", true, 0, 1, 0 },   { "lead", true, 0, 1, 1 },     { "bright", true, 0, 1, 0 },
                                    { "crunch", true, 0, 1, 1 }, { "clean", true, 0, 1, 0 } });

    // One fixed panel with three leading line breaks, the channel toggles in one radio group.
    const auto text = unit.getGuiXml();
    EXPECT_TRUE (text.startsWith ("\n\n\n<?xml"));
    EXPECT_EQ (panelIds (unit), "AmpPanel,attack,clarity,shape,ride,mids,highs,bias,gain,bass,mid,treble,depth,presence,master,"
                                "greengain,greenbass,greenmid,greentreble,power,shift,bright,_boost,lead,crunch,clean");
    auto layout = juce::parseXML (text);
    // Ends the test if the text does not parse, since the lines below dereference the result.
    ASSERT_NE (layout, nullptr);
    EXPECT_FALSE (layout->getChildElement (0)->hasAttribute ("parameter"));
    for (const char* id : { "crunch", "clean" })
        EXPECT_EQ (layout->getChildByAttribute ("id", id)->getStringAttribute ("radio"), "1222") << id;
    EXPECT_EQ (layout->getChildByAttribute ("id", "bias")->getStringAttribute ("h"), "48");
}

// "crunch" and "clean" request their channel at exactly 1; either, at any value, then dips the output to
// silence and back, also for the channel that plays. The panel is never rebuilt.
TEST_F (KlukraTest, RadioTogglesRequestChannelsAndAlwaysDip)
{
    // A block of 441 samples is 10 ms, so a fade of 4410 samples ends on a block boundary and its
    // exact 0 can be read between two blocks.
    rig.prepare (44100.0, 441);
    rig.playNoise (2, 441);
    struct Step { const char* id; float value; int channel; };
    // A toggle going to 0 keeps the requested channel and still starts a dip. The order of the
    // rows counts: a 0 row expects the channel that the row before it left.
    for (const auto& step : { Step { "crunch", 1.0f, 0 }, { "clean", 1.0f, 1 }, { "crunch", 0.0f, 1 }, { "crunch", 1.0f, 0 },
                              { "clean", 0.0f, 0 } })
    {
        SCOPED_TRACE (juce::String (step.id) + " " + juce::String (step.value));
        // Calls the listener directly, so the first row reaches the unit although it only repeats
        // crunch's default of 1.
        unit.parameterChanged (step.id, step.value);
        EXPECT_EQ (unit.getRequestedChannel(), step.channel);
        EXPECT_EQ (unit.getSelector().getRequestedChannel(), step.channel);

        // The fade reaches 0 within 100 ms (4410 samples) and comes back to 1 after as long again.
        float quietest = 1.0f;
        // 22 blocks are 9702 samples, which covers 4410 down and 4410 up with two blocks to spare.
        for (int block = 0; block < 22; ++block)
        {
            rig.playNoise (1, 441);
            quietest = std::min (quietest, unit.getSelector().getFadeGain());
        }
        EXPECT_EQ (quietest, 0.0f);
        EXPECT_EQ (unit.getSelector().getFadeGain(), 1.0f);
        EXPECT_EQ (unit.getSelector().getActiveChannel(), step.channel);
        EXPECT_EQ (unit.guiRebuildRequest, 0);
    }
}

TEST_F (KlukraTest, LeadSwitchesTheStagesInUse)
{
    EXPECT_EQ (crunch().getStagesInUse(), 8);
    set ("lead", 0.0f);
    EXPECT_EQ (crunch().getStagesInUse(), 3);
    set ("lead", 1.0f);
    EXPECT_EQ (crunch().getStagesInUse(), 8);
    // Stages built and stages in use are separate numbers: lead moves the second, and the cascade
    // still has its eight after both switches.
    EXPECT_EQ (crunch().getTubes().getStageCount(), 8);
}

// "shape" sets the ceiling, "ride" the knee; both set the compensation gain, and the knob moved last wins.
TEST_F (KlukraTest, ShapeAndRideSetTheStagesAndTheCompensation)
{
    // Before any knob is delivered the values equal those of both knobs at 5, the centre rows of
    // the table.
    EXPECT_EQ (everyStage (TubeParam::ceiling), 2.98f);
    EXPECT_EQ (everyStage (TubeParam::bias), 1.11f);
    EXPECT_EQ (crunch().getCompensation().getTarget(), 1.0f);

    struct Case { const char* id; float knob; TubeParam tubeIndex; float tubeValue; float compensationDb; };
    // The knee is stored under TubeParam::bias. The "bias" knob is a different thing: it sets the
    // power amp's linear output, as a later test shows.
    constexpr auto ceiling = TubeParam::ceiling, knee = TubeParam::bias;
    // The halves around 5 have different spans: shape goes down by 1.5 to 1.48 but up by 6 to
    // 8.98, ride down by 1 to 0.11 and up by 3.89 to 5. The compensation of ride is negative at
    // both ends.
    for (const auto& c : { Case { "shape", 0.0f, ceiling, 1.48f, 2.2f }, { "shape", 5.0f, ceiling, 2.98f, 0.0f }, { "shape", 10.0f, ceiling, 8.98f, -1.5f },
                           { "ride", 0.0f, knee, 0.11f, -1.2f }, { "ride", 5.0f, knee, 1.11f, 0.0f }, { "ride", 10.0f, knee, 5.0f, -1.5f } })
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.knob));
        set (c.id, c.knob);
        EXPECT_NEAR (everyStage (c.tubeIndex), c.tubeValue, 1e-4f);
        EXPECT_NEAR (dB (crunch().getCompensation().getTarget()), c.compensationDb, 1e-4f);
    }

    // ride is still at 10 from the table, worth -1.5 dB, yet the target becomes shape's 2.2 dB.
    // Setting ride to 0 then replaces that with -1.2 dB; a sum of the two knobs would give 1.0 dB.
    set ("shape", 0.0f);
    EXPECT_NEAR (dB (crunch().getCompensation().getTarget()), 2.2f, 1e-4f);
    set ("ride", 0.0f);
    EXPECT_NEAR (dB (crunch().getCompensation().getTarget()), -1.2f, 1e-4f);
    EXPECT_NEAR (everyStage (TubeParam::ceiling), 1.48f, 1e-6f); // the ceiling stays where shape put it
}

// Prepared, the compensation glides over 20 ms; before that a change takes effect at once.
TEST_F (KlukraTest, CompensationGlidesOncePrepared)
{
    // No block has been played, so current and target can agree only if the change skips the ramp.
    set ("shape", 10.0f);
    EXPECT_EQ (crunch().getCompensation().getCurrent(), crunch().getCompensation().getTarget());

    rig.prepare (48000.0, 256);
    EXPECT_EQ (crunch().getCompensation().getRampLength(), 960);
    set ("shape", 0.0f);
    // One block covers 256 of the 960 samples, so the gain has left 0.841 (-1.5 dB) and not yet
    // reached 1.288 (2.2 dB). Three more blocks make 1024 samples, past the end of the ramp, and
    // the target is met exactly.
    rig.playNoise (1, 256);
    const float partWay = crunch().getCompensation().getCurrent();
    EXPECT_GT (partWay, std::pow (10.0f, -1.5f / 20.0f));
    EXPECT_LT (partWay, std::pow (10.0f, 2.2f / 20.0f));
    rig.playNoise (3, 256);
    EXPECT_EQ (crunch().getCompensation().getCurrent(), crunch().getCompensation().getTarget());
}

// The equaliser groups and the bright peak: frequency, Q and the gain each knob position gives.
TEST_F (KlukraTest, AttackClarityAndBrightSetTheirFilters)
{
    using ModellingDSP::BrastokDSP::FilterBank;
    struct Probe { const char* id; float knob; const FilterBank* bank; float hz; float q; float gainDb; };
    // References into the channel and not copies: the probes point at these banks and read what
    // the latest set has written.
    const auto& attack = crunch().getAttack();
    const auto& clarity = crunch().getClarity();
    const auto& bright = crunch().getBrightBank();
    // Each group splits its knob over two banks, one for each half of the travel: attack boosts
    // through bank1 above 5 and cuts through bank2 below it, while clarity cuts above and boosts
    // below. The row order matters: attack goes to 0 after 10, so the check of bank1 there shows
    // that the earlier 12 dB was taken back.
    const Probe probes[] = {
        { "attack", 10.0f, &attack.bank1, 2085.5f, 0.36f, 12.0f },   { "attack", 10.0f, &attack.bank2, 4000.0f, 0.36f, 0.0f },
        { "attack", 0.0f, &attack.bank2, 4000.0f, 0.36f, -15.0f },   { "attack", 0.0f, &attack.bank1, 2085.5f, 0.36f, 0.0f },
        { "attack", 5.0f, &attack.bank1, 2085.5f, 0.36f, 0.0f },     { "attack", 5.0f, &attack.bank2, 4000.0f, 0.36f, 0.0f },
        { "clarity", 10.0f, &clarity.bank1, 138.66f, 0.37f, -14.0f }, { "clarity", 0.0f, &clarity.bank2, 138.66f, 0.37f, 8.0f },
        { "clarity", 5.0f, &clarity.bank1, 138.66f, 0.37f, 0.0f },   { "clarity", 5.0f, &clarity.bank2, 138.66f, 0.37f, 0.0f },
        { "bright", 1.0f, &bright, 9479.32f, 0.3f, 3.0f },           { "bright", 0.0f, &bright, 9479.32f, 0.3f, 0.0f },
    };
    EXPECT_EQ (bright.left[0]->getParameter (FilterParam::gain), 0.0f); // flat after construction
    for (const auto& p : probes)
    {
        SCOPED_TRACE (juce::String (p.id) + " " + juce::String (p.knob));
        set (p.id, p.knob);
        for (const auto* list : { &p.bank->left, &p.bank->right })
        {
            const auto* filter = list->getFirst();
            EXPECT_EQ (filter->getParameter (FilterParam::type), 6.0f);
            EXPECT_EQ (filter->getParameter (FilterParam::frequency), p.hz);
            EXPECT_EQ (filter->getParameter (FilterParam::q), p.q);
            EXPECT_NEAR (filter->getParameter (FilterParam::gain), p.gainDb, 1e-5f);
            // Gain smoothing has to be off on these filters.
            EXPECT_FALSE (filter->getSmoothGain());
        }
    }
    set ("bright", 1.0f);
    EXPECT_TRUE (crunch().isBright());
    set ("bright", 0.0f);
    EXPECT_FALSE (crunch().isBright());
}

// "shift" cuts the cascade's output and gives every stage a negative dry path without its high-pass.
TEST_F (KlukraTest, ShiftRetunesTheDryPath)
{
    // At rest the dry gain is 0, so the high-pass at 22000 has nothing to act on.
    EXPECT_EQ (everyStage (TubeParam::dryGain), 0.0f);
    EXPECT_EQ (everyStage (TubeParam::dryHighPassCutoff), 22000.0f);
    set ("shift", 1.0f);
    EXPECT_TRUE (crunch().isShifted());
    // A gain of -0.6 subtracts 60 percent of the dry signal. The cutoff has to change with it: a
    // high-pass left at 22000 would pass next to nothing to subtract.
    EXPECT_EQ (everyStage (TubeParam::dryGain), -0.6f);
    EXPECT_EQ (everyStage (TubeParam::dryHighPassCutoff), 0.0f);
    set ("shift", 0.0f);
    EXPECT_FALSE (crunch().isShifted());
    EXPECT_EQ (everyStage (TubeParam::dryGain), 0.0f);
    EXPECT_EQ (everyStage (TubeParam::dryHighPassCutoff), 22000.0f);
}

TEST_F (KlukraTest, MidsHighsBiasAndBoost)
{
    struct Case { const char* id; float knob; ToneStackParam index; float value; };
    constexpr auto lowHz = ToneStackParam::lowFrequency, trebleHz = ToneStackParam::trebleFrequency;
    // Again 5 is the centre with uneven halves: mids moves its frequency down 40 Hz or up 60 Hz,
    // highs down 240 Hz or up 760 Hz.
    for (const auto& c : { Case { "mids", 0.0f, lowHz, 132.762f }, { "mids", 5.0f, lowHz, 172.762f }, { "mids", 10.0f, lowHz, 232.762f },
                           { "highs", 0.0f, trebleHz, 1794.95f }, { "highs", 5.0f, trebleHz, 2034.95f }, { "highs", 10.0f, trebleHz, 2794.95f } })
    {
        set (c.id, c.knob);
        EXPECT_NEAR (crunch().getToneStack()[1].getParameter (c.index), c.value, 1e-3f) << c.id << " " << c.knob;
    }
    // The direct part is knob / 5 - 1, so the centre adds none and lower positions turn its sign.
    for (auto [knob, direct] : { std::pair { 0.0f, -1.0f }, { 5.0f, 0.0f }, { 10.0f, 1.0f } })
    {
        set ("bias", knob);
        EXPECT_EQ (crunch().getPowerAmp()[0].getParameter (PowerAmpParam::linearOutput), direct) << knob;
    }
    EXPECT_EQ (crunch().getInputCap()[1].getParameter (InputCapParam::capOn), 0.0f);
    set ("_boost", 1.0f);
    EXPECT_EQ (crunch().getInputCap()[1].getParameter (InputCapParam::capOn), 1.0f);
    EXPECT_EQ (clean().getInputCap()[1].getParameter (InputCapParam::capOn), 0.0f);
}

// Each channel acts on its own ids only; the three ids nothing reads change nothing at all.
TEST_F (KlukraTest, ChannelsKeepToTheirOwnIds)
{
    // Reads the clean channel anew at each call, 64 values by number, so that two calls compare as
    // plain vectors. If a block gains a parameter, its loop count has to grow or the new value
    // goes unwatched.
    const auto freshClean = [this]
    {
        std::vector<float> v;
        for (int i = 0; i < 19; ++i)
            v.push_back (clean().getToneStack()[0].getNumberedParameter (i));
        for (int i = 0; i < 8; ++i)
            v.push_back (clean().getInputCap()[0].getNumberedParameter (i));
        for (int i = 0; i < 37; ++i)
            v.push_back (clean().getPowerAmp()[0].getNumberedParameter (i));
        return v;
    };
    // Master and drive come from the channel itself, so they are added to the numbered values of
    // the blocks.
    const auto crunchState = [this]
    {
        std::vector<float> v { crunch().getMaster(), crunch().getDrive() };
        for (int i = 0; i < 19; ++i)
            v.push_back (crunch().getToneStack()[0].getNumberedParameter (i));
        for (int i = 0; i < 8; ++i)
            v.push_back (crunch().getInputCap()[0].getNumberedParameter (i));
        return v;
    };

    const auto cleanBefore = freshClean();
    for (const char* id : { "gain", "bass", "mid", "treble", "master", "presence", "depth" })
        set (id, 9.0f);
    EXPECT_EQ (freshClean(), cleanBefore);

    // Taken after the loop above, so the reference already holds the high-gain knobs at 9 and only
    // the green ids move before the compare.
    const auto crunchBefore = crunchState();
    for (const char* id : { "greengain", "greenbass", "greenmid", "greentreble" })
        set (id, 1.0f);
    EXPECT_EQ (crunchState(), crunchBefore);

    expectUnheard (factoryOf ("Klukra"), { { "masterClean", 0.0f }, { "gainClean", 10.0f }, { "chan", 1.0f } }, "unread ids");
}

// Until its knobs arrive the clean channel plays with the tone stack's own bands (0.5) and input gain 1;
// "greenmid" at 5 then gives 0.25, the others their tapers.
TEST_F (KlukraTest, CleanChannelStartsAtItsBlockDefaults)
{
    const auto& tone = clean().getToneStack()[0];
    EXPECT_EQ (tone.getParameter (ToneStackParam::threeBand), 1.0f);
    for (auto index : { ToneStackParam::bassKnob, ToneStackParam::midKnob, ToneStackParam::treble })
        EXPECT_EQ (tone.getParameter (index), 0.5f) << static_cast<int> (index);
    EXPECT_EQ (clean().getInputCap()[0].getParameter (InputCapParam::gain), 1.0f);
    EXPECT_EQ (clean().getTubes().getStageCount(), 0);

    struct Case { const char* id; std::variant<ToneStackParam, InputCapParam> index; float value; };
    // At 5 three of the knobs give what their blocks held from the start; greenmid alone halves
    // its band from 0.5 to 0.25, so delivering it changes the tone even at the centre.
    for (const auto& c : { Case { "greenmid", ToneStackParam::midKnob, 0.25f }, { "greenbass", ToneStackParam::bassKnob, 0.5f },
                           { "greentreble", ToneStackParam::treble, 0.5f }, { "greengain", InputCapParam::gain, 1.0f } })
    {
        set (c.id, 5.0f);
        // The variant tells which block the index belongs to, as tone stack and input cap number
        // their parameters separately.
        const float got = std::holds_alternative<ToneStackParam> (c.index)
                              ? tone.getParameter (std::get<ToneStackParam> (c.index))
                              : clean().getInputCap()[0].getParameter (std::get<InputCapParam> (c.index));
        EXPECT_NEAR (got, c.value, 1e-6f) << c.id;
    }
    // The upper half of the travel is steep: bass goes from 0.5 to 1.5 and the input gain from 1
    // to 3.5 between 5 and 10.
    set ("greenbass", 10.0f);
    EXPECT_NEAR (tone.getParameter (ToneStackParam::bassKnob), 1.5f, 1e-6f);
    set ("greengain", 10.0f);
    EXPECT_NEAR (clean().getInputCap()[0].getParameter (InputCapParam::gain), 3.5f, 1e-6f);
}

// The clean channel runs no stage, so no oversampling choice reaches its sound: bit for bit.
TEST_F (KlukraTest, OversamplingLeavesTheCleanChannelAlone)
{
    auto oversampled = factoryOf ("Klukra")();
    GearUnitRig other (*oversampled);
    // Both units get the same steps, which leaves the oversampling choice as the difference
    // between them.
    for (auto* r : { &rig, &other })
    {
        // Requested before prepare: the switch needs no fade.
        r->set ("clean", 1.0f);
        r->unit.deliverPendingParameterChanges();
        r->prepare (44100.0, 256);
    }
    rig.oversamplingChoice = 0;
    other.oversamplingChoice = 4;
    settleFixedChainUnit (rig, 256);
    settleFixedChainUnit (other, 256);
    // crunch is at its default of 1 as well, so the test first makes sure that clean is the
    // channel playing; otherwise the comparison would say nothing about it.
    ASSERT_EQ (unit.getSelector().getActiveChannel(), 1);
    for (int block = 0; block < 8; ++block)
    {
        // Changes the choice from 4 to 2 halfway, so a switch during play is covered as well as a
        // steady setting.
        if (block == 4)
            other.oversamplingChoice = 2;
        auto a = noiseBuffer (2, 256, 0.3f, (unsigned) block + 1), b = a;
        rig.run (a);
        other.run (b);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "block " << block << " sample " << i;
        // Equal silence would pass the loop above.
        EXPECT_GT (peakOf (a), 0.0f);
    }
}

// No channel is chosen first, so the unit starts from its default settings here.
TEST_F (KlukraTest, PowerOffPassesTheBlockUntouched)
{
    rig.prepare (44100.0, 256);
    expectPowerOffLeavesTheBlock (rig);
}
