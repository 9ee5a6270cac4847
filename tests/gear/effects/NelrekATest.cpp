/*
 * Pins down how the knobs of the Zefen, Kutvard and Numlen pedals set their internal gains,
 * filters and clippers. Each table row turns one knob, reads one internal setting through a probe
 * and compares it with an expected number within a tolerance. The other tests sweep two drives
 * past the knob's ends, count the samples of Zefen's gain glide, and run two Zefens side by side
 * against a reference filter.
 */
#include "gear/effects/NelrekA.h"
#include "tests/gear/effects/DrivePedalLaws.h"

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using ScreamerParam = ModellingDSP::BrastokDSP::ScreamerParam;

using namespace vandrel::test;
using namespace Effects::nelrekA;

namespace
{
struct NelrekA : ::testing::Test
{
    // Google Test builds a new fixture for each test, so JUCE's message manager is up before the
    // pedals are made and outlives them, as they are locals of the test body.
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_F (NelrekA, KnobLaws)
{
    // One knob moves several stages here, so drive is probed at both ends and at 5, where the
    // shelf group's amount is 0. "hplp" reads inverted: 1 selects state 0, without the shelf.
    const LawCase zefen[] = {
        { "drive", 0.0f, rampTarget (zefenMembers::driveGain), 10.92f, 1e-5f, "drive gain" },
        { "drive", 10.0f, rampTarget (zefenMembers::driveGain), 1111.5f, 1e-2f, "drive gain" },
        { "drive", 5.0f, groupAmount (zefenMembers::drive), 0.0f, 0.0f, "drive shelf flat" },
        { "drive", 10.0f, groupFilterGain (zefenMembers::drive, 1, 0), -6.0f, 1e-6f, "1207 Hz shelf cut" },
        { "drive", 0.0f, groupFilterGain (zefenMembers::drive, 2, 0), 6.0f, 1e-6f, "1207 Hz shelf boost" },
        { "hplp", 1.0f, switchState (0), 0.0f, 0.0f, "no shelf" },
        { "hplp", 0.0f, switchState (0), 1.0f, 0.0f, "shelf" },
        { "level", 10.0f, rampTarget (zefenMembers::level), 2.0f, 0.0f, "level" },
    };
    checkLaws ("Zefen", zefen);

    // The drive bank points fit (drive - 4) / 6 held at 0 from below: 7 gives 3 / 6 = 0.5. Attack
    // works in two halves: the low bank is full by 5, where the high bank is still 0.
    const LawCase kutvard[] = {
        { "drive", 0.0f, clipper (ScreamerParam::driveA), 0.035f, 0.0f, "clipping drive" },
        { "drive", 10.0f, clipper (ScreamerParam::driveA), 0.7105f, 1e-6f, "clipping drive" },
        { "drive", 0.0f, bankFactor (kutvardMembers::drive), 0.0f, 0.0f, "drive bank" },
        { "drive", 4.0f, bankFactor (kutvardMembers::drive), 0.0f, 0.0f, "drive bank" },
        { "drive", 7.0f, bankFactor (kutvardMembers::drive), 0.5f, 1e-6f, "drive bank" },
        { "drive", 10.0f, bankFactor (kutvardMembers::drive), 1.0f, 1e-6f, "drive bank" },
        { "attack", 0.0f, bankFactor (kutvardMembers::attackLow), 0.0f, 0.0f, "low bank" },
        { "attack", 0.0f, bankFactor (kutvardMembers::attackHigh), 0.0f, 0.0f, "high bank" },
        { "attack", 5.0f, bankFactor (kutvardMembers::attackLow), 1.0f, 0.0f, "low bank" },
        { "attack", 5.0f, bankFactor (kutvardMembers::attackHigh), 0.0f, 0.0f, "high bank" },
        { "attack", 10.0f, bankFactor (kutvardMembers::attackLow), 1.0f, 0.0f, "low bank" },
        { "attack", 10.0f, bankFactor (kutvardMembers::attackHigh), 1.0f, 0.0f, "high bank" },
    };
    checkLaws ("Kutvard", kutvard);

    // Drive 0 and 2 both give 0.1, which pins the floor. The compensation points fit 1.5 - tone /
    // 10. The last "z" row reads the filter itself, to show that the bank's factor really scales
    // its gain: -17.8799 x 0.35 is about -6.258.
    const LawCase numlen[] = {
        { "drive", 0.0f, clipper (ScreamerParam::driveA), 0.1f, 0.0f, "clipping drive" },
        { "drive", 2.0f, clipper (ScreamerParam::driveA), 0.1f, 0.0f, "clipping drive" },
        { "drive", 10.0f, clipper (ScreamerParam::driveA), 1.0f, 0.0f, "clipping drive" },
        { "tone", 0.0f, rampTarget (numlenMembers::toneCompensation), 1.5f, 0.0f, "compensation" },
        { "tone", 5.0f, rampTarget (numlenMembers::toneCompensation), 1.0f, 0.0f, "compensation" },
        { "tone", 10.0f, rampTarget (numlenMembers::toneCompensation), 0.5f, 0.0f, "compensation" },
        { "z", 1.0f, bankFactor (numlenMembers::input), 0.35f, 0.0f, "input bank" },
        { "z", 0.0f, bankFactor (numlenMembers::input), 1.0f, 0.0f, "input bank" },
        { "z", 1.0f, [] (const Effects::DrivePedal& u) { return u.getBank (numlenMembers::input).left[0]->getParameter (FilterParam::gain); },
          -17.8799f * 0.35f, 1e-5f, "first input shelf" },
    };
    checkLaws ("Numlen", numlen);
}

TEST_F (NelrekA, KutvardAndNumlenDrivesStayInRange)
{
    auto kutvard = makePedal ("Kutvard"), numlen = makePedal ("Numlen");
    // Steps of 0.25 are exact in float, so the sweep lands on 11 itself, one past the knob's top.
    for (float v = -1.0f; v <= 11.0f; v += 0.25f)
    {
        kutvard->parameterChanged ("drive", v);
        numlen->parameterChanged ("drive", v);
        EXPECT_LE (clipper (ScreamerParam::driveA) (*kutvard), 0.7105f + 1e-6f) << v;
        EXPECT_GE (clipper (ScreamerParam::driveA) (*kutvard), 0.035f) << v;
        EXPECT_GE (clipper (ScreamerParam::driveA) (*numlen), 0.1f) << v;
        EXPECT_LE (clipper (ScreamerParam::driveA) (*numlen), 1.0f) << v;
    }
}

// The drive gain glides over 0.2 s: 8,820 samples at 44.1 kHz.
TEST_F (NelrekA, ZefenDriveGainGlidesOverTwoTenthsOfASecond)
{
    auto unit = makePedal ("Zefen");
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 441);
    const auto& gain = unit->getRamp (zefenMembers::driveGain);
    EXPECT_EQ (gain.getRampLength(), 8820);
    rig.set ("drive", 10.0f);
    // 19 x 441 = 8,379 samples and 440 more make 8,819, one short of the glide's end.
    rig.playNoise (19, 441);
    juce::AudioBuffer<float> rest (2, 440);
    rig.run (rest);
    EXPECT_LT (gain.getCurrent(), 1111.5f);
    EXPECT_GT (gain.getCurrent(), 1000.0f);
    // Sample 8,820 must land on the target exactly, with no remainder from summed float steps.
    juce::AudioBuffer<float> last (2, 1);
    rig.run (last);
    EXPECT_EQ (gain.getCurrent(), gain.getTarget());
    EXPECT_NEAR (gain.getCurrent(), 1111.5f, 1e-2f);
}

// "hplp" 0 adds the 142.5 Hz shelf and x 0.86 after the tone group; at 1 (the default) both are skipped.
// Everything after them is linear, so the two outputs differ by exactly that shelf.
TEST_F (NelrekA, ZefenHplpOffAddsTheShelfAndTrim)
{
    PedalPair zefens ("Zefen");
    zefens.changedRig.set ("hplp", 0.0f);

    constexpr float shelf[] = { 7, 142.543f, 0.500733f, 5.67316f, 1 };
    // Built once, outside the loop, because its filter memory must run on from block to block.
    ModellingDSP::BrastokDSP::FilterBank reference (shelf, 5);
    reference.prepare (44100.0f);
    for (int block = 0; block < 6; ++block)
    {
        auto [a, b] = zefens.play();
        // b takes the shelf and then the trim in place before it is compared with a.
        juce::dsp::AudioBlock<float> blockB (b);
        reference.process (blockB);
        blockB.multiplyBy (0.86f);
        const float tolerance = 1e-5f * peakOf (a);
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (a.getSample (0, i), b.getSample (0, i), tolerance) << block << ":" << i;
    }
}
