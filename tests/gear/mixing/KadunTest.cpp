#include "dsp/BiquadStep.h"
#include "dsp/LinearRampStep.h"
#include "dsp/SimpleBlockSteps.h"
#include "gear/mixing/Kadun.h"
#include "tests/gear/mixing/EqualiserChecks.h"

#include <gtest/gtest.h>

using namespace vandrel::test;
using ModellingDSP::BrastokDSP::MatchedBiquad;

namespace
{
struct KadunTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::unique_ptr<KadunProcessor> make() { return makeEqualiser<KadunProcessor> ("Kadun"); }
};

// A fresh copy of a band's record, run on its own: the reference for the group's blends.
struct Bell
{
    MatchedBiquad record;
    float operator() (float x) noexcept { return record.processSample (x); }
};
} // namespace

TEST_F (KadunTest, NamesRampAndDcBlocker)
{
    auto unit = make();
    EXPECT_EQ (unit->getName(), "Kadun");
    EXPECT_EQ (unit->getPackName(), "KADUN");
    EXPECT_FALSE (unit->hasMeter());
    EXPECT_EQ (unit->getDirtManager()->parameterState.state.getType().toString(), "Kadun");

    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 512);
    const auto& eq = unit->getEqualiser (0);
    EXPECT_NEAR (eq.dcBlocker.getR(), 1.0 - 1.0 / 1800.0, 1e-9);
    EXPECT_EQ (eq.outputGain.getStepsPerRamp(), 881);

    // "gain" -8 dB: the output gain glides there over 881 samples.
    rig.set ("gain", -8.0f);
    unit->deliverPendingParameterChanges();
    EXPECT_NEAR (eq.outputGain.getTarget(), std::pow (10.0f, -0.4f), 1e-6f);
    EXPECT_EQ (eq.outputGain.getRemainingSteps(), 881);
}

// All bands flat: each group returns its input within float precision. One band at +8 dB: that bell alone,
// with its q at the top (0.9 for "band50").
TEST_F (KadunTest, FlatGroupsAndASingleBell)
{
    const auto input = uniformNoise (4096, 2, 0.5f);
    {
        Kadun::Equaliser eq;
        for (float x : input)
            ASSERT_NEAR (eq.second.processSample (eq.first.processSample (x)), x, 1e-6f);
    }

    Kadun::Equaliser eq;
    eq.second.band (0).setGain (8.0f);
    EXPECT_NEAR (eq.second.band (0).parallel.designedQ, 0.9, 1e-9);
    Bell alone { eq.second.band (0).parallel };
    for (float x : input)
        ASSERT_NEAR (eq.second.processSample (x), alone (x), 1e-5f);
}

// Two boosts of one group give 2 x their parallel sum - their cascade; two cuts 1.82 x their cascade -
// 0.82 x their parallel sum; a boost and a cut add, less one dry signal.
TEST_F (KadunTest, GroupsBlendCascadeAndParallelSum)
{
    const auto input = uniformNoise (4096, 6, 0.5f);
    struct Case { float a, b; };
    for (const auto c : { Case { 8.0f, 6.0f }, Case { -8.0f, -5.0f }, Case { 8.0f, -8.0f } })
    {
        Kadun::Equaliser eq;
        eq.first.band (0).setGain (c.a);
        eq.first.band (1).setGain (c.b);
        Bell pa { eq.first.band (0).parallel }, pb { eq.first.band (1).parallel };
        Bell sa { eq.first.band (0).serial }, sb { eq.first.band (1).serial };
        for (float x : input)
        {
            const float ya = pa (x), yb = pb (x);
            float want;
            if (c.a > 0 && c.b > 0)
                want = 2.0f * (x + (ya - x) + (yb - x)) - sb (sa (x));
            else if (c.a < 0 && c.b < 0)
                want = 1.82f * sb (sa (x)) - 0.82f * (x + (ya - x) + (yb - x));
            else
                want = (2.0f * ya - sa (x)) + (1.82f * sb (x) - 0.82f * yb) - x;
            ASSERT_NEAR (eq.first.processSample (x), want, 1e-5f) << c.a << ", " << c.b;
        }
    }
}

// The unit moves its bands by parameter, on both channels; a mono block runs the channel-0 equaliser only.
TEST_F (KadunTest, BandParametersAndMonoBlocks)
{
    auto unit = make();
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 256);
    rig.set ("band2000", -6.0f);
    rig.set ("band130", 3.0f);
    unit->deliverPendingParameterChanges();
    for (int ch : { 0, 1 })
    {
        EXPECT_EQ (unit->getEqualiser (ch).second.band (2).gain, -6.0f);
        EXPECT_EQ (unit->getEqualiser (ch).first.band (0).gain, 3.0f);
        EXPECT_EQ (unit->getEqualiser (ch).second.band (2).serial.sampleRate, 48000.0);
    }

    expectMonoLeavesChannelOne (*unit, rig);
}

TEST_F (KadunTest, FiniteEverywhereAndNoAllocation)
{
    expectFiniteEverywhere ([this] { return make(); }, { 22050.0, 44100.0, 48000.0, 96000.0 }, [] (GearUnitRig& rig)
    {
        for (const char* id : { "band50", "band320", "band12500", "gain" })
            rig.set (id, 8.0f);
        for (const char* id : { "band130", "band5000" })
            rig.set (id, -8.0f);
    });

    auto unit = make();
    expectNoAllocationWhilePlaying (*unit, [] (GearUnitRig& rig, int step)
    {
        rig.set ("band800", (float) (step % 17 - 8));
        rig.set ("gain", (float) (8 - step));
    });
}
