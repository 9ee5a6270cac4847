/*
 * Checks an equaliser built from low and high shelf pairs and an all-pass, both as a bare object
 * and inside its unit. The bare object takes its amounts as plain fields, and update turns these
 * into shelf designs, so it has to run after each change and before samples are processed. The
 * unit gets there through parameters, which must be delivered first. Expected shelves are written
 * as formulas, while the audio checks compare output with a copied all-pass, with a second
 * equaliser or with the input's energy.
 */
#include "dsp/BiquadStep.h"
#include "gear/mixing/Livrix.h"
#include "tests/gear/mixing/EqualiserChecks.h"

#include <gtest/gtest.h>

using namespace vandrel::test;
using Mixing::LivrixEqualiser;
using ModellingDSP::BrastokDSP::MatchedBiquad;

namespace
{
struct LivrixTest : ::testing::Test
{
    // Constructed before the test body and destroyed after it, so JUCE outlives the units a test
    // makes.
    juce::ScopedJuceInitialiser_GUI juce;

    std::unique_ptr<LivrixProcessor> make() { return makeEqualiser<LivrixProcessor> ("ChannelLivrix"); }
};

struct Shelf
{
    int type;
    double frequency, q, gain;
};

// Compares one designed shelf with its expected values; the label tells which of several calls in
// a test failed.
void expectShelf (const MatchedBiquad& r, const Shelf& s, const std::string& what)
{
    EXPECT_EQ (r.type, s.type) << what;
    EXPECT_NEAR (r.frequency, s.frequency, 0.05) << what;
    EXPECT_NEAR (r.q, s.q, 1e-6) << what;
    EXPECT_NEAR (r.gain, s.gain, 1e-4) << what;
}

// Builds an equaliser from knob values. One low value feeds both the boost and the cut amount, and
// low and high are scaled from -10 .. 10 to -1 .. 1, while highCurve goes in unscaled. A caller
// that changes a field afterwards must call update again.
LivrixEqualiser with (float low, float high, float highCurve = 0.0f)
{
    LivrixEqualiser eq;
    eq.lowBoostAmount = eq.lowCutAmount = low / 10.0f;
    eq.highAmount = high / 10.0f;
    eq.highCurve = highCurve;
    eq.update();
    return eq;
}
} // namespace

TEST_F (LivrixTest, NamesAndShelfLaws)
{
    auto unit = make();
    EXPECT_EQ (unit->getName(), "Channel Livrix");
    EXPECT_EQ (unit->getPackName(), "CHANNEL Livrix");
    EXPECT_FALSE (unit->hasMeter());
    EXPECT_EQ (unit->getDirtManager()->parameterState.state.getType().toString(), "ChannelLivrix");

    // Both low shelves act for either sign of the knob, only in different proportions: at -10 the
    // boost keeps 0.2 of its 16.56 dB (3.312) and the cut 0.8 of its -20.32 dB (-16.256).
    auto eq = with (10.0f, 0.0f);
    expectShelf (eq.lowBoost, { 7, 234.79 * 0.66, 0.45, 16.56 }, "low +10 boost");
    expectShelf (eq.lowCut, { 7, 432.23 * 0.66, 0.43, -20.32 }, "low +10 cut");
    eq = with (-10.0f, 0.0f);
    expectShelf (eq.lowBoost, { 7, 234.79 * 0.66, 0.45, 3.312 }, "low -10 boost");
    expectShelf (eq.lowCut, { 7, 432.23 * 0.66, 0.43, -16.256 }, "low -10 cut");
    eq = with (0.0f, 10.0f);
    // The high shelves derive from the low ones: the frequency is (22000 - low frequency) x 0.03,
    // here (22000 - 154.96) x 0.03 = 655.35 Hz, and the gains are 0.6 of the low +10 values.
    expectShelf (eq.highBoost, { 8, (22000.0 - 234.79 * 0.66) * 0.03, 0.45, 9.936 }, "high +10 boost");
    expectShelf (eq.highCut, { 8, (22000.0 - 432.23 * 0.66) * 0.03, 0.43, -12.192 }, "high +10 cut");
    EXPECT_NEAR (eq.highBoost.frequency, 655.4, 0.1);
    EXPECT_NEAR (eq.highCut.frequency, 651.4, 0.1);
}

// All tone knobs at 0 leave only the 80 Hz all-pass; "high" at 0 adds nothing although its shelves are not
// flat; "low" at 0 keeps both low shelves at 0 dB whatever "lowcurve" says.
TEST_F (LivrixTest, CentredKnobsLeaveTheAllPassAlone)
{
    const auto input = uniformNoise (4096, 3, 0.5f);
    for (const auto& [lowCurve, highCurve] : { std::pair { 0.0f, 0.0f }, std::pair { 7.0f, -6.0f } })
    {
        auto eq = with (0.0f, 0.0f, highCurve);
        eq.lowCurve = lowCurve;
        // Needed a second time because lowCurve was written after the helper had already updated.
        eq.update();
        EXPECT_EQ (eq.lowBoost.gain, 0.0);
        EXPECT_EQ (eq.lowCut.gain, 0.0);
        EXPECT_NE (eq.highBoost.gain, 0.0);
        // Copied before any audio has run, so it starts from the same state as the one inside the
        // equaliser.
        MatchedBiquad allPass = eq.allPass;
        for (float x : input)
            ASSERT_NEAR (eq.processSample (x), allPass.processSample (x), 1e-6f);
    }

    // The all-pass keeps the magnitude: a sine at 100 Hz comes out at its own level.
    LivrixEqualiser eq;
    float in = 0.0f, out = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        const float x = std::sin (juce::MathConstants<float>::twoPi * 100.0f * (float) i / 44100.0f);
        const float y = eq.processSample (x);
        // The first half second lets the filter settle; the second holds 50 whole periods, so the
        // sums compare steady energy. A ratio within 0.001 of 1 is about 0.004 dB.
        if (i >= 22050)
        {
            in += x * x;
            out += y * y;
        }
    }
    EXPECT_NEAR (out / in, 1.0f, 1e-3f);
}

// "gain" sets the shapers' drive by index, 0.3122 .. 3.3122; "high" just either side of 0 moves the output
// continuously; a mono block runs only the channel-0 section.
TEST_F (LivrixTest, DriveHighAroundZeroAndMonoBlocks)
{
    auto unit = make();
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 256);
    for (const auto& [gain, drive] : { std::pair { 0.0f, 0.3122f }, std::pair { 10.0f, 3.3122f } })
    {
        rig.set ("gain", gain);
        unit->deliverPendingParameterChanges();
        EXPECT_NEAR (unit->getShapers().states[1]->gain, drive, 1e-6f);
    }

    const auto input = uniformNoise (2048, 4, 0.5f);
    // The high shelves are not flat at 0, so a jump could appear where the knob changes sign.
    // These two settings differ by only 0.002, and their outputs must stay within 0.001 of each
    // other.
    auto below = with (0.0f, -0.001f), above = with (0.0f, 0.001f);
    for (float x : input)
        ASSERT_NEAR (below.processSample (x), above.processSample (x), 1e-3f);

    rig.set ("high", 6.0f);
    rig.set ("low", -3.0f);
    expectMonoLeavesChannelOne (*unit, rig);
}

TEST_F (LivrixTest, FiniteEverywhereAndNoAllocation)
{
    expectFiniteEverywhere ([this] { return make(); }, { 44100.0, 48000.0, 96000.0 }, [] (GearUnitRig& rig)
    {
        // All four of these knobs are at 10 while the two curves are pushed in opposite
        // directions.
        for (const char* id : { "low", "high", "gain", "level" })
            rig.set (id, 10.0f);
        rig.set ("highcurve", -10.0f);
        rig.set ("lowcurve", 10.0f);
    });

    auto unit = make();
    expectNoAllocationWhilePlaying (*unit, [] (GearUnitRig& rig, int step)
    {
        rig.set ("gain", (float) step * 0.8f);
        // Step 5 puts "high" at exactly 0, with boosts and cuts on either side of it.
        rig.set ("high", (float) step - 5.0f);
    });
}
