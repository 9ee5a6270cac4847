/*
 * Drives a KosdorProcessor through a GearUnitRig and reads the outcome from its KosdorChannel:
 * start-up values, knob curves, then silence, oversampling changes and power-off over several
 * blocks. A knob set on the rig reaches the channel through deliverPendingParameterChanges or
 * while blocks are played, so tests that read values without audio make that call themselves.
 * Tests that play audio prepare the rig first. The fixture gives each test its own unit, and the
 * fade checks count 512-sample blocks against a fade of 2205 samples.
 */
#include "gear/GearLayoutTable.h"
#include "gear/GearCatalogue.h"
#include "gear/amps/fixed_chain/Kosdor.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;
using TubeParam = ModellingDSP::BrastokDSP::TubeParam;

using namespace FixedChain;
using vandrel::test::GearUnitRig;

namespace
{
struct KosdorTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    KosdorProcessor unit;
    // The member order matters: JUCE is initialised before the unit is built, and the rig and the
    // channel reference need a unit that already exists. Destruction runs the other way round, so
    // JUCE goes last.
    GearUnitRig rig { unit };
    const KosdorChannel& channel = unit.getChannel();

    // A gain of 0 gives minus infinity here, so a silent master has to be checked on the raw gain
    // instead.
    static float dB (float gain) { return 20.0f * std::log10 (gain); }
};
} // namespace

TEST_F (KosdorTest, AnswersAsTheKosdorUnit)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create ("Kosdor 1959");
    EXPECT_NE (dynamic_cast<KosdorProcessor*> (made.get()), nullptr);

    EXPECT_EQ (unit.getName(), "Kosdor 1959");
    EXPECT_EQ (unit.getPackName(), "");
    EXPECT_TRUE (unit.getStateFlag());
    EXPECT_TRUE (unit.getModuleSettings().isEmpty());
    auto& manager = *unit.getDirtManager();
    EXPECT_EQ (manager.parameterIds.size(), 27);
    // Takes the first seven of the 27 ids, so the order of these knobs is fixed by the test while
    // the rest are only counted.
    EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 7).joinIntoString (","), "power,gain,presence,master,bass,mid,treble");
    EXPECT_EQ (manager.parameterState.state.getType().toString(), "Kosdor1959");
    EXPECT_EQ (unit.getGuiXml(), GearLayouts::find ("Kosdor1959"));

    // Start-up state: knob 5 everywhere, nothing pushed after construction.
    EXPECT_NEAR (channel.getInputGain(), 0.7263107f, 1e-6f);
    EXPECT_EQ (channel.getMasterGain(), 1.0f);
    EXPECT_EQ (channel.getMasterCompensation(), 1.0f);
    EXPECT_EQ (channel.getPresence().left[0]->getParameter (FilterParam::gain), 0.0f);
    EXPECT_EQ (channel.getTubes().stages[1]->processors[1]->getParameter (TubeParam::inputGainB), 5.14f);
    EXPECT_EQ (channel.getTubes().stages[2]->processors[0]->getParameter (TubeParam::inputGainB), 1.0f);
    EXPECT_EQ (channel.getToneStack()[0].getParameter (ToneStackParam::bassQ), 0.6f);
}

TEST_F (KosdorTest, KnobsMapToGainsFiltersAndTheToneStack)
{
    // Names the value a case reads back, so that one table can cover gains in dB, raw gains,
    // filter gains and tone-stack knobs.
    enum class Probe { masterDb, compensationDb, inputGain, presenceDb, bass, mid };
    struct Case { const char* id; float knob; Probe probe; float expected, tolerance; };
    // Above knob 5 the master gain rises while its compensation falls: at 6.5 they add up to 8.37
    // - 5.36 = 3.01 dB, at 10 to 25.63 - 15.76 = 9.87 dB. Bass and mid are the knob divided by 10
    // with a lower limit, so bass 0.59 reads 0.06 rather than 0.059, and mid 1.39 reads 0.14
    // rather than 0.139. A tolerance of 0 asks for the exact float.
    const Case cases[] = {
        { "master", 2.5f, Probe::masterDb, -28.57f, 0.01f },   { "master", 2.5f, Probe::compensationDb, 0.0f, 1e-4f },
        { "master", 5.0f, Probe::masterDb, 0.0f, 1e-3f },      { "master", 5.0f, Probe::compensationDb, 0.0f, 1e-4f },
        { "master", 6.5f, Probe::masterDb, 8.37f, 0.01f },     { "master", 6.5f, Probe::compensationDb, -5.36f, 0.01f },
        { "master", 10.0f, Probe::masterDb, 25.63f, 0.01f },   { "master", 10.0f, Probe::compensationDb, -15.76f, 0.01f },
        { "gain", 0.0f, Probe::inputGain, 0.01394759f, 1e-8f }, { "gain", 5.0f, Probe::inputGain, 0.7263107f, 1e-6f },
        { "gain", 10.0f, Probe::inputGain, 5.0f, 0.0f },
        { "presence", 0.0f, Probe::presenceDb, -6.66f, 1e-5f }, { "presence", 5.0f, Probe::presenceDb, 0.0f, 0.0f },
        { "presence", 10.0f, Probe::presenceDb, 6.66f, 1e-5f },
        { "bass", 0.0f, Probe::bass, 0.06f, 0.0f },            { "bass", 0.59f, Probe::bass, 0.06f, 0.0f },
        { "bass", 0.7f, Probe::bass, 0.07f, 1e-7f },           { "mid", 1.39f, Probe::mid, 0.14f, 0.0f },
        { "mid", 1.5f, Probe::mid, 0.15f, 1e-7f },
    };
    for (const auto& c : cases)
    {
        // All cases share one unit and each overwrites the knob it needs, so a new case must not
        // count on the other knobs being at their defaults.
        rig.set (c.id, c.knob);
        unit.deliverPendingParameterChanges();
        float value = 0.0f;
        switch (c.probe)
        {
            case Probe::masterDb: value = dB (channel.getMasterGain()); break;
            case Probe::compensationDb: value = dB (channel.getMasterCompensation()); break;
            case Probe::inputGain: value = channel.getInputGain(); break;
            // Presence is read on the right side here and on the left for the fixed shelf values
            // below, so both lists are touched.
            case Probe::presenceDb: value = channel.getPresence().right[0]->getParameter (FilterParam::gain); break;
            case Probe::bass: value = channel.getToneStack()[1].getParameter (ToneStackParam::bassKnob); break;
            case Probe::mid: value = channel.getToneStack()[1].getParameter (ToneStackParam::midKnob); break;
        }
        EXPECT_NEAR (value, c.expected, c.tolerance) << c.id << " " << c.knob;
    }

    // The shelf itself: 1820 Hz, q 0.45, type 8.
    const auto& shelf = *channel.getPresence().left[0];
    EXPECT_EQ (shelf.getParameter (FilterParam::frequency), 1820.0f);
    EXPECT_EQ (shelf.getParameter (FilterParam::q), 0.45f);
    EXPECT_EQ (shelf.getParameter (FilterParam::type), 8.0f);

    // Kept out of the table because the dB conversion has no finite value for a gain of 0.
    rig.set ("master", 0.0f);
    unit.deliverPendingParameterChanges();
    EXPECT_EQ (channel.getMasterGain(), 0.0f);
}

TEST_F (KosdorTest, MasterAtZeroSilencesAfterTheTails)
{
    rig.prepare (44100.0, 512);
    // Shows that the unit is audible first; otherwise the silence check below would also pass on a
    // unit that never played.
    EXPECT_GT (vandrel::test::peakOf (rig.playNoise (8)), 1e-3f);

    rig.set ("master", 0.0f);
    // 200 blocks of 512 are 102400 samples, about 2.3 s at 44.1 kHz.
    rig.playNoise (200); // the IR B tail and the power amp's DC blockers die away
    EXPECT_LT (vandrel::test::peakOf (rig.playNoise (1)), 1e-6f);

    // Silent from the first block when the master starts at 0.
    KosdorProcessor fresh;
    GearUnitRig freshRig (fresh);
    freshRig.prepare (44100.0, 512);
    // Set before any block has run, so there is no earlier sound whose tail could ring on, and the
    // peak can be compared with exactly 0.
    freshRig.set ("master", 0.0f);
    auto out = vandrel::test::noiseBuffer (2, 512, 0.5f);
    freshRig.run (out);
    EXPECT_EQ (vandrel::test::peakOf (out), 0.0f);
}

TEST_F (KosdorTest, FiveStagesRunEveryBlockAndUnknownIdsChangeNothing)
{
    KosdorProcessor twin;
    GearUnitRig twinRig (twin);
    rig.prepare (44100.0, 256);
    twinRig.prepare (44100.0, 256);

    // Goes through the unit because the fixture's channel reference is const. The 8 must be back
    // at 5 after each block, which shows that the count is written again during processing.
    unit.getChannel().getTubes().stagesInUse = 8;
    // Called directly on the unit, since these ids are not knobs the rig could move; the twin
    // never gets them and serves as the comparison.
    unit.parameterChanged ("resonance", 9.0f);
    unit.parameterChanged ("depth", 1.0f);

    for (int block = 0; block < 4; ++block)
    {
        // The seed changes with the block, and both units get a copy of the same noise, so any
        // difference must come from the unit itself.
        auto a = vandrel::test::noiseBuffer (2, 256, 0.3f, (unsigned) block + 7);
        auto b = a;
        rig.run (a);
        twinRig.run (b);
        EXPECT_EQ (channel.getTubes().stagesInUse, 5);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (1, i), b.getSample (1, i)) << block << " " << i;
    }
}

TEST_F (KosdorTest, NewChoiceFadesClearsAndPreparesTheWholeMiddleAtTheNewRate)
{
    rig.prepare (44100.0, 512);
    rig.playNoise (2);

    rig.oversamplingChoice = 4;
    int blocks = 0;
    // The limit of 10 ends the loop if the fade never reaches its end, so the test fails instead
    // of hanging.
    while (! channel.isFadedOut() && blocks < 10)
    {
        rig.playNoise (1);
        ++blocks;
    }
    // Four blocks give 2048 samples, which is short of 2205; the fifth brings 2560 and finishes
    // the fade.
    EXPECT_EQ (blocks, 5); // 2205 samples
    EXPECT_EQ (channel.getFade().getCurrent(), 0.0f);

    rig.playNoise (1);
    // Choice 4 means a factor of 16: 16 x 44100 = 705600 Hz. The switch happens in the block after
    // the fade has ended, and the tube stages and the presence filters must all have moved to the
    // new rate together.
    EXPECT_EQ (channel.getOversampledSpec().sampleRate, 705600.0);
    for (auto* stage : channel.getTubes().stages)
        EXPECT_EQ (stage->processors[1]->getSampleRate(), 705600.0f);
    EXPECT_EQ (channel.getPresence().left[0]->getSampleRate(), 705600.0f);
    EXPECT_EQ (channel.getPresence().getSampleRate(), 705600.0f);
    // The same block that switches also starts the way back up, and 512 of 2205 samples leave it
    // unfinished.
    EXPECT_TRUE (channel.getFade().isRamping());

    // Six more blocks are 3072 samples, enough to complete the 2205-sample fade back to full gain.
    const auto out = rig.playNoise (6);
    EXPECT_EQ (channel.getFade().getCurrent(), 1.0f);
    EXPECT_GT (vandrel::test::peakOf (out), 1e-3f);
}

TEST_F (KosdorTest, PowerOffLeavesTheBlockAndTheFadeAlone)
{
    rig.prepare (44100.0, 512);
    rig.playNoise (2);
    rig.set ("power", 0.0f);
    // Asks for a new oversampling choice while the power is off, so the fade would have a reason
    // to run if blocks still reached it.
    rig.oversamplingChoice = 3;

    for (int block = 0; block < 8; ++block)
    {
        auto input = vandrel::test::noiseBuffer (2, 512, 0.2f, 40u + (unsigned) block);
        auto output = input;
        rig.run (output);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (output.getSample (0, i), input.getSample (0, i));
        // All 2205 steps are still to go after every block and the index stays at 0, so the switch
        // is neither advanced nor carried out while the unit is off.
        EXPECT_EQ (channel.getFade().getRemainingSteps(), 2205);
        EXPECT_FALSE (channel.isFadedOut());
        EXPECT_EQ (channel.getIndexInUse(), 0);
    }
}
