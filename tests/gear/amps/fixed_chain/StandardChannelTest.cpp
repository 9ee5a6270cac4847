/*
 * Checks StandardChannel on its own, without a processor or rig, using the Hovdar lead and rythm
 * data. A table moves one knob on a new channel and reads one resulting value back; a second test
 * reads the constants and resting knobs right after construction. The last test runs blocks in
 * place to follow an oversampling change through fade out, switch and fade in, which needs prepare
 * to be called first. Knob ids are given without a channel prefix, since they go straight to the
 * channel.
 */
#include "gear/amps/fixed_chain/Hovdar.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;
using TubeParam = ModellingDSP::BrastokDSP::TubeParam;

using namespace FixedChain;

namespace
{
enum class Probe
{
    drive,
    powerAmpLevel,  // read back from the power amp after a block
    levelBoost,
    toneDry,
    inputGain,
    toneMid,
    presence,
    depth,
};

// Takes the channel by non-const reference because one of the probes has to play a block; reading
// can therefore change the channel.
float read (StandardChannel& channel, Probe probe)
{
    switch (probe)
    {
        case Probe::drive: return channel.getDrive();
        case Probe::powerAmpLevel:
        {
            // The output gain reaches the power amp during processing, not when the knob moves, so
            // a short block has to run before it is read. What the noise sounds like does not
            // matter here.
            channel.prepare (44100.0, 64);
            auto buffer = vandrel::test::noiseBuffer (2, 64, 0.1f);
            juce::dsp::AudioBlock<float> block (buffer);
            channel.process (juce::dsp::ProcessContextReplacing<float> (block));
            return channel.getPowerAmp()[1].getParameter (PowerAmpParam::outputGain);
        }
        case Probe::levelBoost: return channel.getLevelBoost();
        // The probes look at side 0 or side 1 by turns, so a knob that reached only one side would
        // show in some of the cases.
        case Probe::toneDry: return channel.getToneStack()[0].getParameter (ToneStackParam::directWeight);
        case Probe::inputGain: return channel.getInputCap()[1].getParameter (InputCapParam::gain);
        case Probe::toneMid: return channel.getToneStack()[1].getParameter (ToneStackParam::mid);
        case Probe::presence: return channel.getPowerAmp()[0].getParameter (PowerAmpParam::presence);
        case Probe::depth: return channel.getPowerAmp()[1].getParameter (PowerAmpParam::depth);
    }
    // Reached only if a probe has no branch above; a new probe without one would quietly read 0.
    return 0.0f;
}
} // namespace

TEST (StandardChannel, KnobsMapThroughTheModelTapers)
{
    struct Case
    {
        // Refers to the model data without copying it, so the data must outlive the table.
        const StandardChannelData& data;
        const char* id;
        float knob;
        Probe probe;
        float expected, tolerance;
    };
    const auto& lead = hovdar::lead;
    const auto& rythm = hovdar::rythm;
    // The power amp level follows 1 / drive: lead master 5 gives 1 / 0.0055 = 181.818, and 14.2857
    // is 1 / 0.07. At knob 0 the drive is 0 and the level is 1000 instead of infinite. The boosts
    // at knob 10 are 4 dB for the lead (1.58489) and 2 dB for the rythm channel (1.25893). Only
    // the rythm mid starts above zero, at 0.25.
    const Case cases[] = {
        { lead, "master", 0.0f, Probe::drive, 0.0f, 0.0f },
        { lead, "master", 5.0f, Probe::drive, 0.0055f, 1e-6f },
        { lead, "master", 10.0f, Probe::drive, 0.07f, 1e-7f },
        { lead, "master", 0.0f, Probe::powerAmpLevel, 1000.0f, 0.01f },
        { lead, "master", 5.0f, Probe::powerAmpLevel, 181.818f, 0.02f },
        { rythm, "master", 10.0f, Probe::powerAmpLevel, 14.2857f, 1e-3f },
        { lead, "master", 10.0f, Probe::levelBoost, 1.58489f, 1e-5f },
        { rythm, "master", 10.0f, Probe::levelBoost, 1.25893f, 1e-5f },
        { lead, "master", 5.0f, Probe::levelBoost, 1.0f, 0.0f },
        { rythm, "master", 2.0f, Probe::levelBoost, 1.0f, 0.0f },
        { lead, "master", 10.0f, Probe::toneDry, 0.2f, 1e-7f },
        { rythm, "master", 5.0f, Probe::toneDry, 0.0f, 0.0f },
        { lead, "gain", 5.0f, Probe::inputGain, 600.0f, 0.01f },
        { rythm, "gain", 5.0f, Probe::inputGain, 400.0f, 0.01f },
        { rythm, "mid", 0.0f, Probe::toneMid, 0.25f, 0.0f },
        { lead, "mid", 0.0f, Probe::toneMid, 0.0f, 0.0f },
        { lead, "presence", 5.0f, Probe::presence, 0.0f, 1e-5f },
        { rythm, "presence", 5.0f, Probe::presence, 0.0f, 1e-5f },
        { lead, "depth", 5.0f, Probe::depth, 0.0f, 1e-5f },
        { rythm, "depth", 5.0f, Probe::depth, 0.0f, 1e-5f },
    };

    juce::ScopedJuceInitialiser_GUI juce;
    for (const auto& c : cases)
    {
        // A new channel for every case, so the other knobs are at their built values and the block
        // played by the level probe leaves no trace.
        StandardChannel channel (c.data);
        channel.parameterChanged (c.id, c.knob);
        EXPECT_NEAR (read (channel, c.probe), c.expected, c.tolerance)
            << c.data.name << " " << c.id << " " << c.knob << " probe " << (int) c.probe;
    }
}

TEST (StandardChannel, BuildsWithTheModelConstantsAndTheMiddleKnobs)
{
    StandardChannel lead (hovdar::lead), rythm (hovdar::rythm);
    EXPECT_EQ (lead.getName(), "HovdarLead");
    EXPECT_EQ (rythm.getName(), "HovdarRythm");
    // The stage count belongs to the model: the lead uses all eight stages of its cascade, the
    // rythm channel five.
    EXPECT_EQ (lead.getStagesInUse(), 8);
    EXPECT_EQ (rythm.getStagesInUse(), 5);
    EXPECT_EQ (lead.getTubes().stages.size(), 8);
    // The constructor already applies knob 5, so the master reads 0.5 and the rythm drive 0.0055
    // without any parameterChanged call.
    EXPECT_FLOAT_EQ (lead.getMaster(), 0.5f);
    EXPECT_NEAR (rythm.getDrive(), 0.0055f, 1e-6f);

    // Every stage of the cascade, both blocks, carries the tube constants; the last one written wins.
    for (auto* stage : rythm.getTubes().stages)
        for (auto* tube : stage->processors)
        {
            EXPECT_EQ (tube->getParameter (TubeParam::bias), 1.13262f);
            EXPECT_EQ (tube->getParameter (TubeParam::outputDcTimeFactor), 3.5f);
            EXPECT_EQ (tube->getParameter (TubeParam::ceiling), 4.0f);
        }
    // Side 0 and side 1 are picked in turn here, so that the constants are seen to reach both.
    EXPECT_EQ (lead.getToneStack()[1].getParameter (ToneStackParam::trebleFrequency), 1247.12f);
    EXPECT_EQ (lead.getPowerAmp()[1].getParameter (PowerAmpParam::presenceDepthMode), 2.0f);
    EXPECT_EQ (lead.getPowerAmp()[0].getParameter (PowerAmpParam::depthFrequency), 204.0f);
    EXPECT_EQ (lead.getInputCap()[0].getParameter (InputCapParam::capOn), 0.0f);
    EXPECT_EQ (lead.getInputCap()[1].getParameter (InputCapParam::capFrequency), 100.04f);
    // Knobs at 5 after construction: bass 0.5, mid 0.5 (rhythm taper), treble 0.5.
    EXPECT_FLOAT_EQ (rythm.getToneStack()[0].getParameter (ToneStackParam::bass), 0.5f);
    EXPECT_NEAR (rythm.getToneStack()[0].getParameter (ToneStackParam::mid), 0.5f, 1e-6f);
    EXPECT_EQ (lead.getConvolver().getIrALength(), 1024);
}

TEST (StandardChannel, OversamplingChoiceFadesSwitchesAndPreparesAtTheNewRate)
{
    juce::ScopedJuceInitialiser_GUI juce;
    StandardChannel channel (hovdar::lead);
    channel.prepare (44100.0, 512);
    // Made once and copied for every block, because process overwrites its buffer and would
    // otherwise be fed its own output.
    auto buffer = vandrel::test::noiseBuffer (2, 512, 0.2f);
    auto runBlock = [&]
    {
        auto copy = buffer;
        juce::dsp::AudioBlock<float> block (copy);
        channel.process (juce::dsp::ProcessContextReplacing<float> (block));
        return copy;
    };
    // Plays once at choice 0, so the changes below meet a channel that is already running.
    runBlock();

    // The same choice changes nothing.
    channel.setIntMode (0);
    // Asking for the choice in use must not start a fade, or the sound would dip for nothing.
    EXPECT_FALSE (channel.getTubes().getFade().isRamping());

    channel.setIntMode (4);
    int blocks = 0;
    // Waits for exactly 0; the limit of 10 blocks keeps a fade that never ends from hanging the
    // test.
    while (channel.getTubes().getFade().getCurrent() != 0.0f && blocks < 10)
    {
        runBlock();
        ++blocks;
    }
    EXPECT_EQ (blocks, 5); // 2205 samples of fade in 512-sample blocks
    EXPECT_TRUE (channel.getTubes().isFadedOut());

    // The next block is cleared in the cascade, the stages are prepared at 16 x 44100 Hz, and the fade returns.
    runBlock();
    // The index changes only in the block after the fade has reached 0, so the stages are prepared
    // again while nothing is heard.
    EXPECT_EQ (channel.getTubes().getIndexInUse(), 4);
    EXPECT_EQ (channel.getTubes().getOversampledSpec().sampleRate, 705600.0);
    for (auto* stage : channel.getTubes().stages)
        EXPECT_EQ (stage->processors[0]->getSampleRate(), 705600.0f);
    // With the switching block these make six, or 3072 samples, which is more than the 2205 needed
    // to come back to full gain.
    for (int i = 0; i < 5; ++i)
        runBlock();
    EXPECT_EQ (channel.getTubes().getFade().getCurrent(), 1.0f);
    // Confirms that the cascade passes sound again at the new rate, beyond the fade gain having
    // returned to 1.
    EXPECT_GT (vandrel::test::peakOf (runBlock()), 0.0f);
}
