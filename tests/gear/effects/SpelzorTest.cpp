/*
 * Checks the three SPELZOR drive pedals in two ways: by reading internal settings after a knob
 * change, and by measuring the sound they put out. The knob tables run through checkLaws, first
 * with the cases common to all three names and then with the presence cases, where the Overdrive
 * differs. The audio tests stay on the Boost, whose linear chain lets a sine ratio or a plain
 * convolution predict the output. Each of them prepares its unit before playing, and gain changes
 * are judged only after enough samples have passed.
 */
#include "gear/effects/Spelzor.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/effects/DrivePedalLaws.h"

using ScreamerParam = ModellingDSP::BrastokDSP::ScreamerParam;

using namespace vandrel::test;
using namespace Effects::spelzor;

namespace
{
struct Spelzor : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Steady-state peak of a sine at `hz` through a unit at 44.1 kHz, over the last of 2 s.
    static float sinePeak (Effects::DrivePedal& unit, double hz)
    {
        // A knob changed by the caller before this call is in place before prepare, and the 2 s
        // run leaves start-up transients behind.
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 4410);
        juce::AudioBuffer<float> buffer (2, 4410);
        float peak = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            // The phase counts from the start of the run, not of the block, so the sine has no
            // jump at block edges that would add false peaks.
            for (int i = 0; i < 4410; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (block * 4410 + i) / 44100.0));
            rig.run (buffer);
            // Overwritten on each pass, so only the last 0.1 s block counts. At 30 Hz that block
            // holds exactly three cycles, enough to contain a true peak.
            peak = peakOf (buffer);
        }
        return peak;
    }
};

// `in` through one 1,024-tap response, in double.
std::vector<double> convolve (const std::vector<double>& in, const float* taps, int numTaps)
{
    // The result is cut to the input's length and the tail is dropped. Samples before the start
    // count as zero through the k <= n limit, which also keeps the index from wrapping below zero.
    std::vector<double> out (in.size(), 0.0);
    for (size_t n = 0; n < in.size(); ++n)
        for (int k = 0; k < numTaps && k <= (int) n; ++k)
            out[n] += (double) taps[k] * in[n - (size_t) k];
    return out;
}
} // namespace

TEST_F (Spelzor, KnobLaws)
{
    // The drive law is a low end plus a span times a power of the knob: at 5, 0.5 to the power
    // 3.375 is about 0.0964, so 10.92 + 322.53 x 0.0964 gives about 42.0. The two tight banks work
    // on opposite halves of the knob, so 2.5 gives (5 - 2.5) / 5 = 0.5 on the boost bank.
    const LawCase shared[] = {
        { "drive", 0.0f, clipper (ScreamerParam::driveA), 10.92f, 1e-4f, "clipping drive" },
        { "drive", 10.0f, clipper (ScreamerParam::driveA), 333.45f, 1e-3f, "clipping drive" },
        { "drive", 5.0f, clipper (ScreamerParam::driveA), 10.92f + 322.53f * std::pow (0.5f, 1.0f / 0.2962634f), 1e-3f, "clipping drive" },
        { "level", 0.0f, rampTarget (0), 0.0f, 0.0f, "output gain" },
        { "level", 5.0f, rampTarget (0), 1.0f, 0.0f, "output gain" },
        { "level", 10.0f, rampTarget (0), 2.0f, 0.0f, "output gain (+6 dB)" },
        { "tight", 10.0f, groupBank (tight, 1), 1.0f, 0.0f, "cut bank" },
        { "tight", 10.0f, groupBank (tight, 2), 0.0f, 0.0f, "boost bank" },
        { "tight", 0.0f, groupBank (tight, 1), 0.0f, 0.0f, "cut bank" },
        { "tight", 0.0f, groupBank (tight, 2), 1.0f, 0.0f, "boost bank" },
        { "tight", 2.5f, groupBank (tight, 2), 0.5f, 1e-6f, "boost bank" },
        { "bass", 10.0f, groupFilterGain (bass, 1, 0), 6.0f, 1e-6f, "80 Hz peak" },
        { "treble", 0.0f, groupFilterGain (treble, 2, 0), -8.2684908f, 1e-6f, "483 Hz shelf" },
    };
    for (const char* name : { "SPELZORBoost", "SPELZOROverdrive", "SPELZORDistortion" })
        checkLaws (name, shared);

    const LawCase presenceKnob[] = {
        { "pres", 10.0f, groupBank (presence, 1), 1.0f, 0.0f, "presence up" },
        { "pres", 0.0f, groupBank (presence, 2), 1.0f, 0.0f, "presence down" },
        { "pres", 10.0f, clipper (ScreamerParam::cleanMix), 0.0f, 0.0f, "clean blend" },
    };
    checkLaws ("SPELZORBoost", presenceKnob);
    checkLaws ("SPELZORDistortion", presenceKnob);

    // The Overdrive's presence knob is its clean blend, 0.5 t; no filter moves.
    const LawCase overdrivePresence[] = {
        { "pres", 0.0f, clipper (ScreamerParam::cleanMix), 0.0f, 0.0f, "clean blend" },
        { "pres", 5.0f, clipper (ScreamerParam::cleanMix), 0.25f, 0.0f, "clean blend" },
        { "pres", 10.0f, clipper (ScreamerParam::cleanMix), 0.5f, 0.0f, "clean blend" },
        { "pres", 10.0f, groupBank (presence, 1), 0.0f, 0.0f, "presence up" },
        { "pres", 0.0f, groupBank (presence, 2), 0.0f, 0.0f, "presence down" },
        { "pres", 10.0f, groupBank (tight, 1), 0.0f, 0.0f, "tight" },
        { "pres", 10.0f, groupBank (bass, 1), 0.0f, 0.0f, "bass" },
        { "pres", 10.0f, groupBank (treble, 1), 0.0f, 0.0f, "treble" },
    };
    // The tight, bass and treble rows prove that turning presence leaves the other groups' banks
    // at rest.
    checkLaws ("SPELZOROverdrive", overdrivePresence);
}

// The Boost's chain is linear, so its output ratio at 30 Hz is the tight group's low shelf there.
TEST_F (Spelzor, TightShelvesTheLowEnd)
{
    // The third case sits halfway between centre and full cut and expects half the decibels,
    // -10.35 / 2 = -5.175.
    struct Case { float knob; float expectedDb; };
    const Case cases[] = { { 10.0f, -10.35f }, { 0.0f, 13.39f }, { 7.5f, -5.175f } };

    // The unit with untouched knobs is the reference, so dividing by its peak cancels all gain
    // that does not depend on tight.
    auto flat = makePedal ("SPELZORBoost");
    const float reference = sinePeak (*flat, 30.0);
    ASSERT_GT (reference, 0.0f);
    for (const auto& c : cases)
    {
        auto unit = makePedal ("SPELZORBoost");
        unit->parameterChanged ("tight", c.knob);
        EXPECT_NEAR (decibels (sinePeak (*unit, 30.0) / reference), c.expectedDb, 0.3f) << "tight " << c.knob;
    }
}

// With every knob at 5 the Boost is a fixed voicing: x 17.6 x 9.6, IR A, IR B x 0.425, x 2 x 4.5, each
// impulse stage scaled by sqrt (44100 / rate) after the responses were brought to the rate.
TEST_F (Spelzor, BoostAtItsDefaultsIsTheImpulsePairComputedDirectly)
{
    using ModellingDSP::BrastokDSP::FixedIRConvolver;
    for (double rate : { 44100.0, 96000.0 })
    {
        auto unit = makePedal ("SPELZORBoost");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);

        // The table holds the two 1,024-sample responses back to back, A first and B from offset
        // 1,024.
        juce::AudioBuffer<float> table (1, 1024);
        table.copyFrom (0, 0, vandrel::impulse_tables::Spelzor, 1024);
        const auto a = FixedIRConvolver::resampleImpulse (table, (float) rate);
        table.copyFrom (0, 0, vandrel::impulse_tables::Spelzor + 1024, 1024);
        const auto b = FixedIRConvolver::resampleImpulse (table, (float) rate);
        const double scale = std::sqrt (44100.0 / rate);

        auto buffer = noiseBuffer (2, 1536, 0.2f, 3);
        std::vector<double> x ((size_t) buffer.getNumSamples());
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (double) buffer.getSample (0, (int) i) * 17.6 * 9.6;
        auto y = convolve (convolve (x, a.getReadPointer (0), a.getNumSamples()), b.getReadPointer (0), b.getNumSamples());

        rig.runInBlocks (buffer, { 512 });
        double peak = 0.0;
        for (auto& v : y)
        {
            // The scale enters twice, once for each impulse stage. At 96 kHz it is about 0.678, so
            // the pair contributes 0.459; at 44.1 kHz it is 1.
            v *= scale * scale * 0.425 * 2.0 * 4.5;
            peak = std::max (peak, std::abs (v));
        }
        // The tolerance below is relative to this peak, so a silent reference must fail here
        // instead of matching a silent unit.
        ASSERT_GT (peak, 0.01);
        // Both channels are held to a reference computed from channel 0, which requires noise that
        // is identical in both.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), y[(size_t) i], 1e-4 * peak) << rate << " Hz, sample " << i;
    }
}

TEST_F (Spelzor, LevelZeroFadesToSilenceOver882SamplesAt44k)
{
    auto unit = makePedal ("SPELZORBoost");
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 1024);
    // Signal is already running when the knob moves, so the block after it shows the fade itself.
    rig.playNoise (2, 1024);
    rig.set ("level", 0.0f);
    const auto out = rig.playNoise (1, 1024);
    EXPECT_NE (out.getSample (0, 0), 0.0f);
    EXPECT_NE (out.getSample (0, 880), 0.0f);
    // Index 881 is the 882nd sample, 20 ms at 44.1 kHz, and the first that must be exactly zero;
    // index 880 must still sound.
    EXPECT_EQ (peakOf (out, 881), 0.0f);
}

// The Boost runs no clipping stage: "drive" reaches it and nothing is heard.
TEST_F (Spelzor, DriveIsInaudibleOnTheBoost)
{
    PedalPair boosts ("SPELZORBoost");
    boosts.plainRig.set ("drive", 0.0f);
    boosts.changedRig.set ("drive", 10.0f);
    boosts.expectSameOutputs (4);
    // Shows that the knob did arrive at the clipper, so equal outputs cannot come from a change
    // that was never delivered.
    EXPECT_EQ (boosts.changed->getClipper().processors[0]->getParameter (ScreamerParam::driveA), 333.45f);
}
