/*
 * Checks five effect units by their knob laws and by the audio they produce. Law tables pair a
 * knob setting with a getter and the value it must return, and checkUnitLaws runs them. The audio
 * tests build a unit, wrap it in a GearUnitRig, prepare it, set knobs and then run buffers that
 * are overwritten in place, so a copy taken beforehand serves as the reference. Preparing comes
 * before setting because a prepare can override what a knob has set, as Brosta's resonance shows.
 * One test drives a bare SisvaSingle voice sample by sample, without a rig.
 */
#include "gear/effects/Kenzel.h"
#include "tests/gear/effects/UnitLaws.h"

using SisvaSingleParam = ModellingDSP::BrastokDSP::SisvaSingleParam;

using namespace vandrel::test;
using namespace Effects;

namespace
{
struct Kenzel : ::testing::Test
{
    // Keeps JUCE's message manager alive for one test, since GoogleTest builds a new fixture each
    // time. The member's name does not hide the namespace: lookup of a name before :: ignores
    // variables.
    juce::ScopedJuceInitialiser_GUI juce;
};

// Compares from sample `from` onwards; a tolerance of 0 demands equal values. The loops take their
// bounds from `out`, so `in` must be at least as large. A failed ASSERT leaves only this helper,
// and the calling test carries on.
void expectSame (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int from, float tolerance, const char* what)
{
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = from; i < out.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (ch, i), in.getSample (ch, i), tolerance) << what << ", channel " << ch << ", sample " << i;
}
} // namespace

TEST_F (Kenzel, EnvelopePedalLaws)
{
    // One-pole smoothing coefficient for a time in ms at 44.1 kHz, where 44.1 is the samples per
    // ms. 100 ms is 4410 samples, giving exp (-2 / 4410), about 0.99955. Zero ms is handled apart,
    // to avoid dividing by zero, and gives 0: no smoothing at all.
    const auto coefficient = [] (float ms) { return ms > 0.0f ? std::exp (-2.0f / (ms * 44.1f)) : 0.0f; };
    // Each row holds the knob's id, its setting, the getter, the expected value, the tolerance and
    // a label for failures.
    const UnitLaw<BriszelProcessor> briszel[] = {
        { "level", 3.0f, [] (const BriszelProcessor& u) { return u.getLevel(); }, 0.3f, 1e-7f, "wet share" },
        { "range", 10.0f, [] (const BriszelProcessor& u) { return u.getRange(); }, 1.0f, 0.0f, "sweep depth" },
        { "attack", 2.0f, [] (const BriszelProcessor& u) { return u.getFollower().attackCoefficient; }, coefficient (100.0f), 1e-6f,
          "100 ms" },
        { "release", 4.0f, [] (const BriszelProcessor& u) { return u.getFollower().releaseCoefficient; }, coefficient (300.0f), 1e-6f,
          "300 ms" },
        { "release", 10.0f, [] (const BriszelProcessor& u) { return u.getFollower().releaseCoefficient; }, 0.0f, 0.0f, "instant" },
    };
    checkUnitLaws<BriszelProcessor> ("Briszel", briszel);

    const UnitLaw<BrostaProcessor> brosta[] = {
        { "attack", 0.0f, [] (const BrostaProcessor& u) { return u.getResonance(); }, 8.3f, 1e-6f, "resonance" },
        { "attack", 10.0f, [] (const BrostaProcessor& u) { return u.getResonance(); }, 2.1f, 1e-6f, "resonance" },
        { "wah", 10.0f, [] (const BrostaProcessor& u) { return u.getRestingFrequency(); }, 700.0f, 1e-4f, "resting frequency" },
        { "release", 10.0f, [] (const BrostaProcessor& u) { return u.getFollower().releaseCoefficient; }, 0.0f, 0.0f, "instant" },
        { "release", 0.0f, [] (const BrostaProcessor& u) { return u.getFollower().releaseCoefficient; }, coefficient (500.0f), 1e-6f,
          "500 ms" },
    };
    checkUnitLaws<BrostaProcessor> ("Brosta", brosta);

    // After a prepare Brosta's resonance is 3.3 although "attack" rests at 2; moving "attack" restores the law.
    auto unit = makeUnit<BrostaProcessor> ("Brosta");
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 512);
    EXPECT_FLOAT_EQ (unit->getResonance(), 3.3f);
    rig.set ("attack", 3.0f);
    // No audio block runs between the knob change and the getter here, so the pending change has
    // to be delivered by hand.
    unit->deliverPendingParameterChanges();
    // The law falls linearly from 8.3 at 0 to 2.1 at 10, so a setting of 3 gives 8.3 - 1.86 =
    // 6.44.
    EXPECT_FLOAT_EQ (unit->getResonance(), 8.3f - 6.2f * 0.3f);
    rig.prepare (48000.0, 512);
    EXPECT_FLOAT_EQ (unit->getResonance(), 3.3f);
}

// Briszel: "level" 0 is the dry input bit for bit; "range" 0 brings the delay to 0 within 20 ms, after which
// the output is the input whatever "level" says.
TEST_F (Kenzel, BriszelDryEnds)
{
    for (float level : { 0.0f, 3.0f, 10.0f })
    {
        auto unit = makeUnit<BriszelProcessor> ("Briszel");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("level", level);
        // With "level" 0, "range" is left alone, so "level" by itself must give the dry signal
        // from the first sample. The other two levels rely on "range" 0 and are compared only
        // after the delay has settled.
        const bool dry = level == 0.0f;
        if (! dry)
            rig.set ("range", 0.0f);
        auto out = noiseBuffer (2, 8192, 0.8f, 4);
        const auto input = out;
        rig.runInBlocks (out, { 512 });
        // The first block sets the delay's target, which is reached 882 samples (20 ms) later.
        expectSame (out, input, dry ? 0 : 882, dry ? 0.0f : 1e-6f, dry ? "level 0" : "range 0");
    }
}

// Brosta: with "range" 0 the centre rests at 150 .. 700 Hz by "wah", however loud the playing; a hot input at
// full range keeps the centre within 20 Hz .. 0.45 x rate and the output finite.
TEST_F (Kenzel, BrostaRestsByWahAndStaysBelowNyquist)
{
    for (const auto& [wah, hz] : { std::pair { 0.0f, 150.0f }, std::pair { 5.0f, 425.0f }, std::pair { 10.0f, 700.0f } })
    {
        auto unit = makeUnit<BrostaProcessor> ("Brosta");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("range", 0.0f);
        rig.set ("wah", wah);
        auto loud = noiseBuffer (2, 8192, 1.0f, 2);
        rig.runInBlocks (loud, { 512 });
        EXPECT_NEAR (unit->getCutoff(), hz, 1e-3f) << "wah " << wah;
    }

    // The upper limit follows the rate: 14400 Hz at 32 kHz and 19845 Hz at 44.1 kHz.
    for (double rate : { 32000.0, 44100.0 })
    {
        auto unit = makeUnit<BrostaProcessor> ("Brosta");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 256);
        rig.set ("wah", 10.0f);
        float highest = 0.0f;
        for (int block = 0; block < 200; ++block)
        {
            auto hot = noiseBuffer (2, 256, 4.0f, (unsigned) block + 1);
            rig.run (hot);
            highest = std::max (highest, unit->getCutoff());
            ASSERT_LE (unit->getCutoff(), 0.45f * (float) rate) << rate;
            ASSERT_GE (unit->getCutoff(), 20.0f) << rate;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (hot.getSample (ch, i))) << rate << " Hz, block " << block;
        }
        // Without this the upper bound above would also pass for a centre that never came near the
        // limit. The peak must equal the limit, which shows that the clamp was really reached.
        EXPECT_FLOAT_EQ (highest, 0.45f * (float) rate) << "the hot input pushes the centre to the limit";
    }
}

TEST_F (Kenzel, SisvaLaws)
{
    // Builds a getter for one parameter of block 1. The index is captured by value because the
    // returned lambda outlives this call.
    const auto block = [] (SisvaSingleParam index) { return [index] (const SisvaProcessor& u) { return u.getBlock (1).getParameter (index); }; };
    const auto driveUp = [] (const SisvaProcessor& u) { return u.getBlock (0).getDriveUp(); };
    const UnitLaw<SisvaProcessor> cases[] = {
        { "drive", 0.0f, block (SisvaSingleParam::drive), 1.0f, 0.0f, "driveIn" },
        { "drive", 0.0f, driveUp, 1.0f, 0.0f, "driveUp" },
        { "drive", 10.0f, block (SisvaSingleParam::drive), 31.0f, 0.0f, "driveIn" },
        { "drive", 10.0f, driveUp, 61.0f, 0.0f, "driveUp" },
        { "octdown", 10.0f, block (SisvaSingleParam::downGain), 2.0f, 0.0f, "octave-down weight" },
        { "octup", 10.0f, block (SisvaSingleParam::upGain), 1.0f, 0.0f, "octave-up weight" },
        { "clean", 10.0f, block (SisvaSingleParam::cleanGain), 1.0f, 0.0f, "clean weight" },
        { "output", 0.0f, block (SisvaSingleParam::cleanGain), 0.5f, 0.0f, "\"output\" acts on nothing" },
    };
    // "drive" feeds two gains that both start at 1 but grow differently, to 31 and 61 at setting
    // 10, so each has its own rows.
    checkUnitLaws<SisvaProcessor> ("Sisva", cases);
}

// "clean" 10 with both octaves at 0 is the input bit for bit; "octdown" alone turns a steady tone into one of
// half its frequency (a 441 Hz sine, period 100 samples, gives a period of 200).
TEST_F (Kenzel, SisvaCleanIdentityAndOctaveDown)
{
    auto clean = makeUnit<SisvaProcessor> ("Sisva");
    GearUnitRig cleanRig (*clean);
    cleanRig.prepare (44100.0, 512);
    cleanRig.set ("clean", 10.0f);
    cleanRig.set ("octup", 0.0f);
    cleanRig.set ("octdown", 0.0f);
    auto out = noiseBuffer (2, 4096, 1.0f, 8);
    const auto input = out;
    cleanRig.runInBlocks (out, { 512 });
    expectSame (out, input, 0, 0.0f, "clean only");

    auto down = makeUnit<SisvaProcessor> ("Sisva");
    GearUnitRig downRig (*down);
    downRig.prepare (44100.0, 512);
    downRig.set ("clean", 0.0f);
    downRig.set ("octup", 0.0f);
    downRig.set ("octdown", 10.0f);
    auto tone = sineBuffer (44100.0, 441.0f, 44100, 0.5f);
    downRig.runInBlocks (tone, { 512 });

    float periodic = 0.0f, halfPeriod = 0.0f, level = 0.0f;
    // Starts half a second in, to skip the start-up, and stops 200 samples early so that i + 200
    // stays inside the buffer.
    for (int i = 22050; i < 44100 - 200; ++i)
    {
        const float y = tone.getSample (0, i);
        periodic = std::max (periodic, std::abs (tone.getSample (0, i + 200) - y));
        halfPeriod = std::max (halfPeriod, std::abs (tone.getSample (0, i + 100) - y));
        level = std::max (level, std::abs (y));
    }
    // A floor on the peak keeps the relative checks below from being judged on a nearly silent
    // output.
    EXPECT_GT (level, 0.05f);
    EXPECT_LT (periodic, 1e-3f * level) << "repeats every 200 samples";
    // An unchanged 441 Hz tone would also repeat every 200 samples, as two periods of 100. Only a
    // clear difference at 100 samples proves that the octave dropped.
    EXPECT_GT (halfPeriod, 0.3f * level) << "does not repeat every 100 samples";
}

// Silence keeps the flip-flop and its counter where the last note left them.
TEST_F (Kenzel, SisvaSilenceKeepsTheFlipFlop)
{
    ModellingDSP::BrastokDSP::SisvaSingle voice;
    voice.prepare (44100.0f);
    EXPECT_EQ (voice.getFlip(), 1.0f);
    for (int i = 0; i < 1000; ++i)
        voice.processSample (0.0f);
    EXPECT_EQ (voice.getFlip(), 1.0f);
    EXPECT_EQ (voice.getCounter(), 0.0f);

    // 1037 samples are ten whole periods and 37 samples of the next, so the note stops inside a
    // positive half-wave.
    for (int i = 0; i < 1000 + 37; ++i) // a 441 Hz note, stopped mid-cycle
        voice.processSample (0.5f * std::sin (juce::MathConstants<float>::twoPi * 441.0f * (float) i / 44100.0f));
    const float flip = voice.getFlip(), counter = voice.getCounter();
    // 100 ms of silence, ten periods of the note, gives any drift or reset time to show in the
    // exact comparisons below.
    for (int i = 0; i < 4410; ++i)
        voice.processSample (0.0f);
    EXPECT_EQ (voice.getFlip(), flip);
    EXPECT_EQ (voice.getCounter(), counter);
}

// Livwen at its defaults: closed after prepare, open to any non-zero sample once the 0.1 ms attack settles;
// "hold" 500 keeps it open 500 ms after the signal stops, then the release closes it.
TEST_F (Kenzel, LivwenOpensHoldsAndReleases)
{
    auto unit = makeUnit<LivwenProcessor> ("Livwen");
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 441);
    EXPECT_EQ (unit->getBlock (0).getGain(), 0.0f);

    auto tiny = noiseBuffer (2, 441, 1e-4f, 3);
    // Exact zeros are replaced because the gate opens only to non-zero samples. It also makes the
    // strict comparison on sample 0 possible, as nothing is quieter than zero.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 441; ++i)
            if (tiny.getSample (ch, i) == 0.0f)
                tiny.setSample (ch, i, 1e-5f);
    const auto input = tiny;
    rig.run (tiny);
    EXPECT_LT (std::abs (tiny.getSample (0, 0)), std::abs (input.getSample (0, 0))) << "opens with the attack";
    // The 0.1 ms attack is about 4.4 samples, so by sample 50 more than eleven attack times have
    // passed.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 50; i < 441; ++i)
            ASSERT_NEAR (tiny.getSample (ch, i), input.getSample (ch, i), 1e-9f) << i;

    rig.set ("hold", 500.0f);
    auto note = noiseBuffer (2, 441, 0.5f, 4);
    rig.run (note);
    juce::AudioBuffer<float> silence (2, 441); // 10 ms blocks
    // 49 blocks reach 490 ms, just short of the 500 ms hold, so the test does not depend on the
    // exact sample where the hold ends.
    for (int block = 0; block < 49; ++block)
    {
        silence.clear();
        rig.run (silence);
        ASSERT_NEAR (unit->getBlock (0).getGain(), 1.0f, 1e-6f) << "held after " << (block + 1) * 10 << " ms";
    }
    // These three blocks bring the silence to 520 ms. The release has then only begun, so the
    // check asks for a gain below 0.9 and not for a closed gate.
    for (int block = 0; block < 3; ++block)
    {
        silence.clear();
        rig.run (silence);
    }
    EXPECT_LT (unit->getBlock (0).getGain(), 0.9f) << "released after 520 ms";

    rig.prepare (44100.0, 441);
    EXPECT_EQ (unit->getBlock (1).getGain(), 0.0f) << "prepare closes the gate";
}

// Metsel: "ratio" 1 passes everything bit for bit; otherwise it never raises the level of any sample.
TEST_F (Kenzel, MetselIdentityAtRatioOneAndNeverLouder)
{
    struct Case { float ratio, level, attack, release; };
    for (const auto c : { Case { 1.0f, -60.0f, 2.0f, 2.0f }, Case { 20.0f, -60.0f, 2.0f, 2.0f }, Case { 4.0f, 0.0f, 500.0f, 500.0f },
                          Case { 20.0f, -30.0f, 2.0f, 500.0f } })
    {
        // A new unit per case, so no envelope state carries over from the previous settings.
        auto unit = makeUnit<MetselProcessor> ("Metsel");
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set ("ratio", c.ratio);
        rig.set ("level", c.level);
        rig.set ("attack", c.attack);
        rig.set ("release", c.release);
        for (int block = 0; block < 40; ++block)
        {
            // Loud and quiet blocks alternate, so the gain has to move both ways while the
            // never-louder rule is checked.
            auto out = noiseBuffer (2, 512, block % 2 == 0 ? 1.5f : 0.01f, (unsigned) block + 1);
            // Silencing the first half puts a sudden onset in the middle of the block. Where the
            // input is 0 the output must be exactly 0 too, since the comparison has no tolerance.
            if (block % 5 == 0)
                out.applyGain (0, 256, 0.0f);
            const auto input = out;
            rig.run (out);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    if (c.ratio == 1.0f)
                        ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i)) << "block " << block;
                    else
                        ASSERT_LE (std::abs (out.getSample (ch, i)), std::abs (input.getSample (ch, i))) << "ratio " << c.ratio;
                }
        }
    }
}
