#include "gear/effects/Slivash.h"
#include "tests/gear/effects/UnitLaws.h"

#include <cmath>

using namespace vandrel::test;
using Effects::SlivashProcessor;

namespace
{
struct Slivash : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

using Probe = std::function<float (const SlivashProcessor&)>;
Probe depthOf (int phaser) { return [phaser] (const SlivashProcessor& u) { return u.getPhaser (phaser).depth; }; }
Probe rateOf (int phaser) { return [phaser] (const SlivashProcessor& u) { return u.getPhaser (phaser).rate; }; }

// The stages' cutoff at the normalised centre, Hz.
float centreCutoff (const ModellingDSP::BrastokDSP::Phaser<float>& p)
{
    const double top = p.getMaximumFrequency();
    return (float) (20.0 * std::pow (top / 20.0, (double) p.getNormalisedCentre()));
}
} // namespace

TEST_F (Slivash, DepthAndRateLaws)
{
    const UnitLaw<SlivashProcessor> cases[] = {
        { "depth", 10.0f, depthOf (0), 0.48f, 1e-6f, "phaser 1" },
        { "depth", 10.0f, depthOf (1), 0.24f, 1e-6f, "phaser 2" },
        { "depth", 10.0f, depthOf (2), 0.96f, 1e-6f, "phaser 3" },
        { "depth", 5.0f, depthOf (2), 0.48f, 1e-6f, "phaser 3 at the default" },
        { "depth", 0.0f, depthOf (0), 0.0f, 0.0f, "phaser 1" },
        { "depth", 0.0f, depthOf (2), 0.0f, 0.0f, "phaser 3" },
        { "rate", 7.0f, rateOf (0), 7.0f, 1e-5f, "phaser 1 follows" },
        { "rate", 7.0f, rateOf (1), 0.1f, 0.0f, "phaser 2 keeps its rate" },
        { "rate", 7.0f, rateOf (2), 0.4f, 0.0f, "phaser 3 keeps its rate" },
    };
    checkUnitLaws<SlivashProcessor> ("Slivash", cases);

    auto unit = makeUnit<SlivashProcessor> ("Slivash");
    const float feedback[] = { 0.57f, 0.57f, 0.646f }, mix[] = { 0.5f, 0.5f, 1.0f }, centre[] = { 1400.0f, 700.0f, 2800.0f };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (unit->getPhaser (i).feedback, feedback[i]) << i;
        EXPECT_EQ (unit->getPhaser (i).mix, mix[i]) << i;
        EXPECT_EQ (unit->getPhaser (i).getCentreFrequency(), centre[i]) << i;
    }
}

// The centres are normalised once, against the 20 kHz top of 44.1 kHz, and kept at every rate; the sweep's top
// follows the host rate.
TEST_F (Slivash, CentresKeepTheirConstructionValueAndTheTopFollowsTheRate)
{
    const double expected[] = { std::log10 (70.0) / 3.0, std::log10 (35.0) / 3.0, std::log10 (140.0) / 3.0 };
    struct Case { double rate; float top; };
    for (const auto c : { Case { 96000.0, 20000.0f }, Case { 44100.0, 20000.0f }, Case { 32000.0, 15680.0f } })
    {
        auto unit = makeUnit<SlivashProcessor> ("Slivash");
        GearUnitRig rig (*unit);
        rig.prepare (c.rate, 256);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (unit->getPhaser (i).getNormalisedCentre(), expected[i], 1e-6) << c.rate << " phaser " << i;
            EXPECT_NEAR (unit->getPhaser (i).getMaximumFrequency(), c.top, 1e-2f) << c.rate;
        }
    }
}

// "depth" 0: after the depth glide the stages sit at their centres for good.
TEST_F (Slivash, ZeroDepthStopsEverySweep)
{
    auto unit = makeUnit<SlivashProcessor> ("Slivash");
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 256);
    rig.set ("depth", 0.0f);
    rig.set ("rate", 30.0f);
    rig.playNoise (20, 256); // past the 50 ms glide of the LFO amplitude
    for (int block = 0; block < 100; ++block)
    {
        rig.playNoise (1, 256);
        for (int i = 0; i < 3; ++i)
            ASSERT_NEAR (unit->getPhaser (i).getCutoff(), centreCutoff (unit->getPhaser (i)), 1e-2f) << "block " << block << " phaser " << i;
    }
}

// "mix" 0 returns the dry block once the mixer's glide is over; at 10 the output is phaser 3's output, that
// is the input through the three phasers in series.
TEST_F (Slivash, MixEndsAreDryAndTheThirdPhaser)
{
    constexpr double rate = 44100.0;
    constexpr int block = 256;

    auto dry = makeUnit<SlivashProcessor> ("Slivash");
    GearUnitRig dryRig (*dry);
    dryRig.prepare (rate, block);
    dryRig.set ("mix", 0.0f);
    dryRig.playNoise (20, block);
    const auto input = noiseBuffer (2, block, 0.3f, 42);
    auto out = input;
    dryRig.run (out);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            ASSERT_NEAR (out.getSample (ch, i), input.getSample (ch, i), 1e-6f) << "dry, sample " << i;

    // The same three phasers, set up and run by hand.
    auto wet = makeUnit<SlivashProcessor> ("Slivash");
    GearUnitRig wetRig (*wet);
    wetRig.prepare (rate, block);
    wetRig.set ("mix", 10.0f);
    std::array<ModellingDSP::BrastokDSP::Phaser<float>, 3> chain;
    const float rates[] = { 0.2f, 0.1f, 0.4f }, depths[] = { 0.24f, 0.12f, 0.48f }, centres[] = { 1400.0f, 700.0f, 2800.0f },
                feedbacks[] = { 0.57f, 0.57f, 0.646f }, mixes[] = { 0.5f, 0.5f, 1.0f };
    for (size_t i = 0; i < chain.size(); ++i)
    {
        chain[i].rate = rates[i];
        chain[i].depth = depths[i];
        chain[i].setCentreFrequency (centres[i]);
        chain[i].feedback = feedbacks[i];
        chain[i].mix = mixes[i];
        chain[i].updateParameters();
        chain[i].prepare ({ rate, (juce::uint32) block, 2 });
    }

    for (int n = 0; n < 40; ++n)
    {
        auto unitOut = noiseBuffer (2, block, 0.3f, (unsigned) n + 1);
        auto reference = unitOut;
        wetRig.run (unitOut);
        juce::dsp::AudioBlock<float> refBlock (reference);
        for (auto& p : chain)
            p.process (refBlock);
        if (n < 20)
            continue; // the mixer glides to all wet over 50 ms
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                ASSERT_NEAR (unitOut.getSample (ch, i), reference.getSample (ch, i), 1e-5f) << "block " << n << " sample " << i;
    }
}

// The first phaser's sweep, heard through the unit at depth 10 and mix 10 on a 1400 Hz sine in 512-sample blocks,
// repeats at the rate knob's value in Hz: the time between its tops is 1 / rate. (The output's envelope also
// carries the fixed 0.4 Hz third phaser, whose 5th and 10th harmonics, 2 and 4 Hz, show at every rate.)
TEST_F (Slivash, SweepRepeatsAtTheRateKnobInHertz)
{
    constexpr double rate = 44100.0;
    constexpr int hop = 32;
    for (const float knob : { 2.0f, 4.0f, 8.0f })
    {
        auto unit = makeUnit<SlivashProcessor> ("Slivash");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        rig.set ("rate", knob);
        rig.set ("depth", 10.0f);
        rig.set ("mix", 10.0f);
        auto buffer = sineBuffer (rate, 1400.0f, (int) (2.0 * rate), 0.5f);
        std::vector<float> cutoff;
        for (int start = 0; start + hop <= buffer.getNumSamples(); start += hop)
        {
            rig.run (buffer, start, hop);
            cutoff.push_back (unit->getPhaser (0).getCutoff());
        }
        // The tops after the depth glide: local maxima of the sweep.
        std::vector<double> tops;
        for (size_t i = 1; i + 1 < cutoff.size(); ++i)
            if ((double) i * hop / rate > 0.1 && cutoff[i] >= cutoff[i - 1] && cutoff[i] > cutoff[i + 1])
                tops.push_back ((double) i * hop / rate);
        ASSERT_GE (tops.size(), 3u) << "rate " << knob;
        const double period = (tops.back() - tops.front()) / (double) (tops.size() - 1);
        EXPECT_NEAR (period, 1.0 / knob, 0.002) << "rate " << knob;
    }
}
