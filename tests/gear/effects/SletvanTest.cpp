/*
 * Checks the pedals "Sletvan", "SletvanX" and "Screamer", first by their settings and then by
 * sound. Each table row gives a knob position, a probe into the unit, the value expected there,
 * its tolerance and a label. Rows that hold for all three names stand apart from those of one
 * pedal.
 */
#include "gear/effects/Sletvan.h"
#include "tests/gear/effects/DrivePedalLaws.h"

using ScreamerParam = ModellingDSP::BrastokDSP::ScreamerParam;

using namespace vandrel::test;

namespace
{
struct Sletvan : ::testing::Test
{
    // Keeps JUCE initialised for the whole test, outliving the pedals created in the test body.
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_F (Sletvan, KnobLaws)
{
    // "tone" is split at 5: above it only bank 1 opens, below it only bank 2, so the two never
    // sound together at these points.
    const LawCase shared[] = {
        { "tone", 5.0f, groupBank (0, 1), 0.0f, 0.0f, "bank 1 flat" },
        { "tone", 5.0f, groupBank (0, 2), 0.0f, 0.0f, "bank 2 flat" },
        { "tone", 10.0f, groupBank (0, 1), 1.0f, 0.0f, "bank 1 full" },
        { "tone", 10.0f, groupBank (0, 2), 0.0f, 0.0f, "bank 2 flat" },
        { "tone", 0.0f, groupBank (0, 1), 0.0f, 0.0f, "bank 1 flat" },
        { "tone", 0.0f, groupBank (0, 2), 1.0f, 0.0f, "bank 2 full" },
        { "level", 0.0f, rampTarget (0), 0.0f, 0.0f, "silence" },
        { "level", 10.0f, rampTarget (0), 2.0f, 0.0f, "+6 dB" },
    };
    for (const char* name : { "Sletvan", "SletvanX", "Screamer" })
        checkLaws (name, shared);

    const LawCase sletvan[] = {
        { "drive", 0.0f, clipper (ScreamerParam::driveA), 0.035f, 0.0f, "drive amount" },
        { "drive", 0.0f, stageGain(), 10.38f, 1e-5f, "stage gain 1 + 268 x 0.035" },
        { "drive", 2.0f, clipper (ScreamerParam::driveA), 0.2f, 1e-7f, "drive amount" },
        { "drive", 10.0f, clipper (ScreamerParam::driveA), 1.0f, 0.0f, "drive amount" },
        { "drive", 5.0f, clipper (ScreamerParam::cleanMix), 0.326f, 0.0f, "clean blend" },
        { "tone", 10.0f, groupFilterGain (0, 1, 0), 8.58198f, 1e-5f, "5.6 kHz peak at full gain" },
        { "tone", 0.0f, groupFilterGain (0, 2, 1), -0.882920f, 1e-6f, "2.1 kHz peak at full gain" },
    };
    checkLaws ("Sletvan", sletvan);

    const LawCase sletvanX[] = { { "drive", 0.0f, clipper (ScreamerParam::cleanMix), 0.0f, 0.0f, "no clean blend" } };
    checkLaws ("SletvanX", sletvanX);

    // At 5 the power term is about 0.31, so the amount is (0.15 + 0.93) / 10 = 0.108; at 10 it is
    // 3.15 / 10 = 0.315.
    const LawCase screamer[] = {
        { "drive", 0.0f, clipper (ScreamerParam::driveA), 0.035f, 0.0f, "drive amount (0.015 clamped)" },
        { "drive", 5.0f, clipper (ScreamerParam::driveA), (0.15f + 3.0f * std::pow (0.5f, 1.0f / 0.59183514f)) / 10.0f, 1e-6f, "drive amount" },
        { "drive", 10.0f, clipper (ScreamerParam::driveA), 0.315f, 1e-6f, "drive amount" },
        { "drive", 10.0f, stageGain(), 1.0f + 536.0f * 0.315f, 1e-3f, "stage gain" },
        { "tone", 10.0f, groupFilterGain (0, 1, 0), 15.4334f, 1e-5f, "1.7 kHz shelf at full gain" },
    };
    checkLaws ("Screamer", screamer);
}

TEST_F (Sletvan, ScreamerDriveStaysWithinItsRange)
{
    auto unit = makePedal ("Screamer");
    // Runs past both ends of the knob; a NaN amount would fail both comparisons too.
    for (float v = -1.0f; v <= 11.0f; v += 0.25f)
    {
        unit->parameterChanged ("drive", v);
        const float amount = clipper (ScreamerParam::driveA) (*unit);
        EXPECT_GE (amount, 0.035f) << v;
        EXPECT_LE (amount, 0.315f + 1e-6f) << v;
    }
}

// "level" 10 doubles what plays once its 20 ms ramp has run: the stages after it are linear.
TEST_F (Sletvan, LevelTenPlaysSixDecibelsLouder)
{
    PedalPair sletvans ("Sletvan");
    sletvans.changedRig.set ("level", 10.0f);
    // Three blocks of 512 samples outlast 20 ms at rates up to 76.8 kHz.
    for (int block = 0; block < 3; ++block)
        sletvans.play();
    const auto [a, b] = sletvans.play();
    // The tolerance scales with the sample; the 1e-9 leaves room where it is near zero.
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (a.getSample (0, i), 2.0f * b.getSample (0, i), 1e-6f * std::abs (b.getSample (0, i)) + 1e-9f) << i;
}
