/*
 * Checks the Drenmar unit, a PedalEQProcessor, from two sides: probes read the gain, Q and output
 * level that a fader leaves inside the unit, while noise and sines played through a GearUnitRig
 * show what reaches the output. The law table pairs a parameter change with the probe that should
 * show it. A last test drives one ProportionalQ band directly, without the unit.
 */
#include "gear/effects/Drenmar.h"
#include "tests/gear/effects/UnitLaws.h"

using ProportionalQParam = ModellingDSP::BrastokDSP::ProportionalQParam;

using namespace vandrel::test;
using Effects::PedalEQProcessor;

namespace
{
struct Drenmar : ::testing::Test
{
    // Built before the test body and destroyed after it, so JUCE's message manager outlives the
    // units and parameter trees a test creates.
    juce::ScopedJuceInitialiser_GUI juce;
};

using Probe = std::function<float (const PedalEQProcessor&)>;
Probe bandGain (int band) { return [band] (const PedalEQProcessor& u) { return u.getBand (band, 1).getParameter (ProportionalQParam::gain); }; }
Probe bandQ (int band) { return [band] (const PedalEQProcessor& u) { return u.getBand (band, 0).getQ(); }; }
Probe outputTarget() { return [] (const PedalEQProcessor& u) { return u.getOutput().getTarget(); }; }

// The steady gain (dB) of a sine through a unit prepared at `rate`.
float sineGainDb (PedalEQProcessor& unit, GearUnitRig& rig, float hz)
{
    auto tone = sineBuffer (rig.rate, hz, 16384, 0.25f);
    const auto input = tone;
    rig.runInBlocks (tone, { 512 });
    // The second half alone is measured, 8192 of 16384 samples, so the filters' start-up stays out
    // of the steady gain.
    return decibels (rmsOf (tone, 0, 8192, 8192) / rmsOf (input, 0, 8192, 8192));
}
} // namespace

TEST_F (Drenmar, FaderLaws)
{
    // The fader names are shifted against what they move: "31" sets the output level and "63"
    // moves both of the lowest bands. The level is a linear factor made from dB, so +6 dB gives
    // 10^(6/20), about 1.995, and -10 dB gives 10^(-10/20), about 0.316.
    const UnitLaw<PedalEQProcessor> cases[] = {
        { "63", 7.0f, bandGain (0), 7.0f, 0.0f, "the 31 Hz band follows \"63\"" },
        { "63", 7.0f, bandGain (1), 7.0f, 0.0f, "the 63 Hz band" },
        { "63", -4.0f, bandGain (0), -4.0f, 0.0f, "the 31 Hz band" },
        { "31", 6.0f, outputTarget(), std::pow (10.0f, 0.3f), 1e-6f, "output level, dB" },
        { "31", 6.0f, bandGain (0), 0.0f, 0.0f, "the 31 Hz band stays flat" },
        { "31", -10.0f, outputTarget(), std::pow (10.0f, -0.5f), 1e-6f, "output level, dB" },
        { "16k", -10.0f, bandGain (9), -10.0f, 0.0f, "band" },
        { "1k", 10.0f, bandQ (5), 0.7f, 0.0f, "fixed Q" },
    };
    checkUnitLaws<PedalEQProcessor> ("Drenmar", cases);

    // "q" is kept and read by nothing: a band at +10 dB keeps Q 0.7 whatever it says.
    for (float q : { 0.0f, 1.0f })
    {
        auto unit = makeUnit<PedalEQProcessor> ("Drenmar");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("q", q);
        rig.set ("250", 10.0f);
        // No block is played here, so the pending changes are delivered by hand before the probe
        // reads the band.
        unit->deliverPendingParameterChanges();
        EXPECT_EQ (bandQ (3) (*unit), 0.7f) << q;
    }
}

// Every fader at 0 is flat at unity; one band at +10 dB lifts its own frequency by 10 dB, at every rate.
TEST_F (Drenmar, FlatAtZeroAndBandsAsPlayed)
{
    for (double rate : { 32000.0, 44100.0, 96000.0 })
    {
        auto unit = makeUnit<PedalEQProcessor> ("Drenmar");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        for (int block = 0; block < 4; ++block)
        {
            const auto input = noiseBuffer (2, 512, 0.5f, (unsigned) block + 1);
            auto out = input;
            rig.run (out);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_NEAR (out.getSample (ch, i), input.getSample (ch, i), 1e-6f) << rate << " Hz";
        }

        rig.set ("1k", 10.0f);
        EXPECT_NEAR (sineGainDb (*unit, rig, 1000.0f), 10.0f, 0.3f) << rate << " Hz";
        EXPECT_NEAR (sineGainDb (*unit, rig, 50.0f), 0.0f, 0.5f) << rate << " Hz";
        // Fader "31" is the output level and not a band, so it lowers the whole signal: 10 - 6
        // leaves 4 dB at 1 kHz.
        rig.set ("31", -6.0f);
        EXPECT_NEAR (sineGainDb (*unit, rig, 1000.0f), 4.0f, 0.3f) << rate << " Hz";
    }
}

// The block's own Q law with its fixed-Q flag cleared: 0.7 |g| / 12 within 0.11 .. 0.7.
TEST_F (Drenmar, ProportionalQWithTheFixedFlagCleared)
{
    struct Case { float gain, q; };
    // The sign of the gain does not matter: 3 and -3 both give 0.7 x 3 / 12 = 0.175. A gain of 20
    // would give 1.167 and is held at 0.7; a gain of 1 would give 0.058 and is raised to 0.11.
    for (const auto c : { Case { 3.0f, 0.175f }, Case { -3.0f, 0.175f }, Case { 12.0f, 0.7f }, Case { -20.0f, 0.7f },
                          Case { 1.0f, 0.11f }, Case { -1.0f, 0.11f }, Case { 6.0f, 0.35f } })
    {
        ModellingDSP::BrastokDSP::ProportionalQ band;
        band.setParameter (ProportionalQParam::frequency, 1000.0f);
        band.setParameter (ProportionalQParam::gain, c.gain);
        // A new band starts with the flag set, so the gain has no say in its Q yet.
        EXPECT_EQ (band.getQ(), 0.7f) << c.gain;
        band.setParameter (ProportionalQParam::fixedQ, 0.0f);
        EXPECT_NEAR (band.getQ(), c.q, 1e-6f) << c.gain;
        band.setParameter (ProportionalQParam::gain, c.gain); // a new gain keeps the flag
        EXPECT_NEAR (band.getQ(), c.q, 1e-6f) << c.gain;
        band.setParameter (ProportionalQParam::fixedQ, 1.0f);
        EXPECT_EQ (band.getQ(), 0.7f) << c.gain;
    }
}
