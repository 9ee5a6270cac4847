/*
 * Checks the knob laws of the Femvo, Klilri, Vrivrik and FlogarDistortion pedals through the same
 * kind of case tables: set a knob, probe an internal setting, compare. A separate test derives the
 * taper skews from their centre values, which ties the mid-knob numbers in the tables to the
 * pedals' constants. The last two tests listen to the audio instead, once for knobs without effect
 * and once for an extreme tone setting.
 */
#include "gear/effects/NelrekB.h"
#include "tests/gear/effects/DrivePedalLaws.h"

using ScreamerParam = ModellingDSP::BrastokDSP::ScreamerParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

using namespace vandrel::test;

namespace
{
struct NelrekB : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

// Femvo's level knob acts twice. The boost holds at 1 up to 5 and then fits 16 x (level - 5) / 5
// dB, so 7.5 gives 8 dB, a factor of about 2.51.
TEST_F (NelrekB, KnobLaws)
{
    // Femvo: the gain into the clipping stage, and the boost after it.
    const LawCase femvo[] = {
        { "level", 0.0f, rampTarget (0), 0.0f, 0.0f, "clipper input gain" },
        { "level", 5.0f, rampTarget (0), 1.08f, 1e-5f, "clipper input gain" },
        { "level", 10.0f, rampTarget (0), 2.016f, 1e-5f, "clipper input gain" },
        { "level", 0.0f, plainGain (0), 1.0f, 0.0f, "no boost" },
        { "level", 5.0f, plainGain (0), 1.0f, 0.0f, "no boost" },
        { "level", 7.5f, plainGain (0), std::pow (10.0f, 8.0f / 20.0f), 1e-5f, "+8 dB" },
        { "level", 10.0f, plainGain (0), std::pow (10.0f, 16.0f / 20.0f), 1e-5f, "+16 dB" },
    };
    checkLaws ("Femvo", femvo);

    // The drive at 5 is 0.09, far below the 0.32 halfway between the ends, so this row fails if
    // the taper loses its skew.
    const LawCase klilri[] = {
        { "drive", 0.0f, clipper (ScreamerParam::driveA), 0.04f, 1e-6f, "drive" },
        { "drive", 5.0f, clipper (ScreamerParam::driveA), 0.09f, 1e-5f, "drive at the taper's centre" },
        { "drive", 10.0f, clipper (ScreamerParam::driveA), 0.6f, 1e-6f, "drive" },
        { "tone", 10.0f, groupAmount (0), 1.0f, 0.0f, "tone" },
        { "level", 10.0f, rampTarget (0), 2.0f, 0.0f, "level" },
    };
    checkLaws ("Klilri", klilri);

    // Vrivrik's tone knob reaches only 0.66 of its group above the middle.
    const LawCase vrivrik[] = {
        { "tone", 10.0f, groupAmount (0), 0.66f, 1e-6f, "tone amount" },
        { "tone", 7.5f, groupAmount (0), 0.33f, 1e-6f, "tone amount" },
        { "tone", 0.0f, groupAmount (0), -1.0f, 0.0f, "tone amount" },
        { "tone", 2.5f, groupAmount (0), -0.5f, 1e-6f, "tone amount" },
        { "drive", 0.0f, clipper (ScreamerParam::driveA), 0.01f, 1e-7f, "drive" },
        { "drive", 5.0f, clipper (ScreamerParam::driveA), 0.29f, 1e-5f, "drive at the taper's centre" },
        { "drive", 10.0f, clipper (ScreamerParam::driveA), 1.54f, 1e-6f, "drive" },
    };
    checkLaws ("Vrivrik", vrivrik);

    // Bass and mid arrive at the tone stack as a plain 0, with no lower limit; the finite-output
    // test below relies on that.
    const LawCase flogar[] = {
        { "drive", 0.0f, clipper (ScreamerParam::driveA), 10.92f, 1e-5f, "drive" },
        { "drive", 10.0f, clipper (ScreamerParam::driveA), 555.75f, 1e-3f, "drive" },
        { "bass", 0.0f, toneStack (ToneStackParam::bass), 0.0f, 0.0f, "bass" },
        { "mid", 0.0f, toneStack (ToneStackParam::mid), 0.0f, 0.0f, "mid" },
        { "treble", 10.0f, toneStack (ToneStackParam::treble), 1.0f, 0.0f, "treble" },
        { "level", 0.0f, rampTarget (0), 0.0f, 0.0f, "level" },
    };
    checkLaws ("FlogarDistortion", flogar);
}

TEST_F (NelrekB, TaperSkewsComeFromTheirCentres)
{
    // A skew is ln 0.5 / ln ((centre - low) / (high - low)). For Klilri that is ln 0.5 / ln (0.05
    // / 0.56), about 0.2869.
    struct Case { const float* taper; float skew; };
    const Case cases[] = { { Effects::nelrekB::klilriTaper, 0.2869089f }, { Effects::nelrekB::femvoTaper, 1.1105382f },
                           { Effects::nelrekB::vrivrikTaper, 0.4081578f } };
    for (const auto& c : cases)
        EXPECT_NEAR (Effects::SkewedRange::withCentre (c.taper[0], c.taper[1], c.taper[2]).skew, c.skew, 1e-6f);
}

// Femvo declares "tone" and "drive" but no stage hears them.
TEST_F (NelrekB, FemvoToneAndDriveChangeNothing)
{
    // Only one of the two pedals is changed, so a difference in the output could come only from
    // these knobs.
    PedalPair femvos ("Femvo");
    femvos.changedRig.set ("tone", 0.0f);
    femvos.changedRig.set ("drive", 10.0f);
    femvos.expectSameOutputs (3);
}

// The tone stack takes bass and mid 0 unclamped; the output stays finite and sounding.
TEST_F (NelrekB, FlogarWithBassAndMidAtZeroStaysFinite)
{
    auto unit = makePedal ("FlogarDistortion");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 480);
    rig.set ("bass", 0.0f);
    rig.set ("mid", 0.0f);
    float peak = 0.0f;
    for (int block = 0; block < 100; ++block)
    {
        // The 100 blocks make one second at 48 kHz. Each sample is tested here because std::max
        // below would drop a NaN peak and keep the old one.
        const auto out = rig.playNoise (1, 480);
        for (int i = 0; i < 480; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (0, i))) << block << ":" << i;
        peak = std::max (peak, peakOf (out));
    }
    // Silence is finite too, so the loop alone would pass with a dead output.
    EXPECT_GT (peak, 0.0f);
}
