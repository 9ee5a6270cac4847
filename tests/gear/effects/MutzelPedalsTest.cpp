#include "dsp/BiquadStep.h"
#include "gear/effects/MutzelPedals.h"
#include "tests/gear/effects/UnitLaws.h"

#include <complex>

using namespace vandrel::test;
using Effects::FekfelProcessor;
using Effects::NamdarProcessor;
using Effects::StulnestProcessor;
using Effects::VremtorProcessor;

namespace
{
struct Mutzel : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

constexpr double rate = 44100.0;
constexpr int glide = 8820; // floor (0.2 x 44100)

// The section's gain at a frequency.
double magnitude (const ModellingDSP::BrastokDSP::BiquadSection& s, double hz, double sampleRate)
{
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / sampleRate); // z^-1
    return std::abs ((s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z));
}

// A constant block of `length` samples on both channels.
juce::AudioBuffer<float> constant (float value, int length)
{
    juce::AudioBuffer<float> b (2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, length);
    return b;
}

// Plays the input in 512-sample blocks; returns the output.
juce::AudioBuffer<float> play (GearUnitRig& rig, juce::AudioBuffer<float> buffer)
{
    rig.runInBlocks (buffer, { 512 });
    return buffer;
}
} // namespace

// The knob laws on both channels' records: "drive" 10 gives k = 242.153, "level" 5 unity, "tone" 0 / 5 / 10
// give t = 0.85 / 0.75 / 0 with the tone corner at 60 / 120 / 120 Hz.
TEST_F (Mutzel, NamdarLaws)
{
    using Law = UnitLaw<NamdarProcessor>;
    const auto k = [] (int ch) { return [ch] (const NamdarProcessor& u) { return (float) NamdarProcessor::driveFactor (u.getChannel (ch).drive.getTarget()); }; };
    const auto level = [] (const NamdarProcessor& u) { return u.getChannel (1).level.getTarget(); };
    const auto t = [] (const NamdarProcessor& u) { return u.getChannel (1).tone.getTarget(); };
    const auto corner = [] (const NamdarProcessor& u) { return (float) NamdarProcessor::toneCorner (u.getChannel (0).tone.getTarget()); };
    const Law cases[] = {
        { "drive", 10.0f, k (0), 242.153f, 1e-3f, "k, channel 0" },
        { "drive", 10.0f, k (1), 242.153f, 1e-3f, "k, channel 1" },
        { "drive", 0.0f, k (0), 29.0f, 1e-4f, "k" },
        { "level", 5.0f, level, 1.0f, 0.0f, "L" },
        { "level", 10.0f, level, 2.0f, 0.0f, "L" },
        { "level", 0.0f, level, 0.0f, 0.0f, "L" },
        { "tone", 0.0f, t, 0.85f, 1e-6f, "t" },
        { "tone", 5.0f, t, 0.75f, 1e-5f, "t" },
        { "tone", 10.0f, t, 0.0f, 0.0f, "t" },
        { "tone", 0.0f, corner, 60.0f, 1e-3f, "tone corner, Hz" },
        { "tone", 5.0f, corner, 120.0f, 1e-3f, "tone corner, Hz" },
        { "tone", 10.0f, corner, 120.0f, 0.0f, "tone corner, Hz" },
    };
    checkUnitLaws<NamdarProcessor> ("Namdar", cases);
}

// A new Namdar plays at d 0.1 and t 0.7767247 (not its knobs' 0.5 and 0.75) until they move; every change
// glides over 0.2 s on both channels.
TEST_F (Mutzel, NamdarStartsOffItsKnobsAndGlides)
{
    auto unit = makeUnit<NamdarProcessor> ("Namdar");
    GearUnitRig rig (*unit);
    rig.prepare (rate, 512);
    for (int ch : { 0, 1 })
    {
        const auto& c = unit->getChannel (ch);
        EXPECT_EQ (c.drive.getCurrent(), 0.1f);
        EXPECT_EQ (c.tone.getCurrent(), 0.7767247f);
        EXPECT_EQ (c.level.getCurrent(), 1.0f);
        EXPECT_NEAR (c.k, 29.0 + 21.3153, 1e-5);
        EXPECT_FALSE (c.drive.isRamping() || c.tone.isRamping() || c.level.isRamping());
    }

    rig.set ("drive", 10.0f);
    rig.set ("tone", 10.0f);
    auto buffer = noiseBuffer (2, glide - 1, 0.1f);
    rig.run (buffer);
    for (int ch : { 0, 1 })
    {
        EXPECT_TRUE (unit->getChannel (ch).drive.isRamping());
        EXPECT_EQ (unit->getChannel (ch).drive.getRemainingSteps(), 1);
        EXPECT_GT (unit->getChannel (ch).tone.getCurrent(), 0.0f);
    }
    auto last = noiseBuffer (2, 1, 0.1f);
    rig.run (last);
    for (int ch : { 0, 1 })
    {
        EXPECT_EQ (unit->getChannel (ch).drive.getCurrent(), 1.0f);
        EXPECT_EQ (unit->getChannel (ch).tone.getCurrent(), 0.0f);
        EXPECT_NEAR (unit->getChannel (ch).k, 242.153, 1e-9);
    }
}

// At 32 kHz the input and output low-passes (17.9 and 15.8 kHz) are designed at 0.45 x rate: stable sections, and
// a loud, fully driven signal stays bounded.
TEST_F (Mutzel, NamdarStaysStableAt32kHz)
{
    auto unit = makeUnit<NamdarProcessor> ("Namdar");
    GearUnitRig rig (*unit);
    rig.prepare (32000.0, 512);
    for (const auto* s : { &unit->getChannel (0).inputLowPass, &unit->getChannel (0).outputLowPass })
    {
        EXPECT_LT (std::abs (s->a2), 1.0);
        EXPECT_LT (std::abs (s->a1), 1.0 + s->a2);
    }
    rig.set ("drive", 10.0f);
    rig.set ("level", 10.0f);
    rig.set ("tone", 10.0f);
    const auto out = play (rig, noiseBuffer (2, 16000, 1.0f));
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i)) && std::abs (out.getSample (0, i)) < 10.0f) << i;
}

// What plays: "level" scales the output exactly; "tone" 0 takes the highs down (t 0.85 of a high-pass at
// 60 Hz is taken away: -13.6 dB at 2 kHz); more drive lifts a quiet signal into the clipper.
TEST_F (Mutzel, NamdarLevelToneAndDriveShapeTheOutput)
{
    const auto input = sineBuffer (rate, 2000.0f, glide + 4096, 0.01f);
    const auto settled = [&] (std::initializer_list<std::pair<const char*, float>> knobs)
    {
        auto unit = makeUnit<NamdarProcessor> ("Namdar");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        for (const auto& [id, value] : knobs)
            rig.set (id, value);
        return play (rig, input);
    };

    const auto unity = settled ({ { "level", 5.0f } }), doubled = settled ({ { "level", 10.0f } });
    for (int i = glide; i < input.getNumSamples(); ++i)
        ASSERT_EQ (doubled.getSample (1, i), 2.0f * unity.getSample (1, i)) << i;

    const auto bright = settled ({ { "tone", 10.0f } }), dark = settled ({ { "tone", 0.0f } });
    const float toneDrop = decibels (rmsOf (dark, 0, glide, 4096) / rmsOf (bright, 0, glide, 4096));
    EXPECT_NEAR (toneDrop, -13.6f, 0.5f);

    const auto low = settled ({ { "drive", 0.0f } }), high = settled ({ { "drive", 10.0f } });
    EXPECT_GT (decibels (rmsOf (high, 0, glide, 4096) / rmsOf (low, 0, glide, 4096)), 8.0f);
}

// Both knobs at 0 leave the signal untouched; "low" adds a shelf below 200 Hz (+20 dB at 10) with a dip at
// 146.282 Hz of half its gain; "high" a shelf above 6 kHz. Gains measured once the 0.2 s glide is over: DC
// for the low shelf, alternating samples (the Nyquist frequency) for the high one.
TEST_F (Mutzel, VremtorShelvesAndDip)
{
    {
        auto unit = makeUnit<VremtorProcessor> ("Vremtor");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        rig.set ("low", 0.0f);
        rig.set ("high", 0.0f);
        const auto input = noiseBuffer (2, 2048, 0.5f);
        const auto out = play (rig, input);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i)) << ch << ", " << i;
    }

    struct Case { const char* id; float knob; bool nyquist; float expectedDb; };
    const Case cases[] = {
        { "low", 10.0f, false, 20.0f }, { "low", 10.0f, true, 0.0f }, { "low", 5.0f, false, 10.0f },
        { "high", 10.0f, true, 20.0f }, { "high", 10.0f, false, 0.0f }, { "high", 2.5f, true, 5.0f },
    };
    for (const auto& c : cases)
    {
        auto unit = makeUnit<VremtorProcessor> ("Vremtor");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        rig.set (c.id, c.knob);
        auto input = constant (0.01f, glide + 8192);
        if (c.nyquist)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 1; i < input.getNumSamples(); i += 2)
                    input.setSample (ch, i, -0.01f);
        const auto out = play (rig, input);
        const int end = input.getNumSamples() - 1;
        EXPECT_NEAR (decibels (std::abs (out.getSample (1, end)) / 0.01f), c.expectedDb, 0.01f) << c.id << " " << c.knob << (c.nyquist ? " at Nyquist" : " at DC");
        if (c.expectedDb > 0.0f)
            EXPECT_LT (std::abs (out.getSample (0, 64)), 0.01f * 1.1f) << "the gain glides in";
        if (juce::String (c.id) == "low")
            EXPECT_NEAR (decibels ((float) magnitude (unit->getChannel (0).dip, VremtorProcessor::dipFrequency, rate)), -c.knob, 1e-4f)
                << "dip at " << c.knob;
    }
}

TEST_F (Mutzel, StulnestThresholdLaw)
{
    const auto threshold = [] (const StulnestProcessor& u) { return u.getThreshold(); };
    const UnitLaw<StulnestProcessor> cases[] = {
        { "thresh", -120.0f, threshold, 1.0e-6f, 1e-11f, "linear threshold" },
        { "thresh", -80.0f, threshold, 1.0e-4f, 1e-9f, "linear threshold" },
        { "thresh", -20.0f, threshold, 0.1f, 1e-7f, "linear threshold" },
        { "thresh", 0.0f, threshold, 1.0f, 0.0f, "linear threshold" },
    };
    checkUnitLaws<StulnestProcessor> ("Stulnest", cases);
}

// At -120 dB a -40 dB sine passes whole once the gate has opened (97 Hz: no sample lands within 1e-6 of a
// zero crossing); a signal that drops below the threshold
// fades through the 10 Hz smoothing (about 16 ms per step of its two poles) instead of stopping.
TEST_F (Mutzel, StulnestOpensAndFadesThroughItsSmoothing)
{
    {
        auto unit = makeUnit<StulnestProcessor> ("Stulnest");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 512);
        rig.set ("thresh", -120.0f);
        const auto input = sineBuffer (rate, 97.0f, 22050, 0.01f);
        const auto out = play (rig, input);
        EXPECT_LT (out.getSample (0, 100), 0.9f * input.getSample (0, 100)) << "the gate opens gradually";
        for (int i = 11025; i < 22050; ++i)
            ASSERT_NEAR (out.getSample (0, i), input.getSample (0, i), 1e-3f * 0.01f) << i;
    }

    auto unit = makeUnit<StulnestProcessor> ("Stulnest");
    GearUnitRig rig (*unit);
    rig.prepare (rate, 512);
    play (rig, constant (0.5f, 22050)); // open at the default -80 dB
    EXPECT_NEAR (unit->getChannel (1).gain, 1.0f, 1e-4f);

    rig.set ("thresh", 0.0f); // 0.5 is now below the threshold
    const auto out = play (rig, constant (0.5f, 22050));
    const auto gainAfter = [&] (double seconds) { return out.getSample (1, (int) (seconds * rate)) / 0.5f; };
    EXPECT_GT (gainAfter (0.005), 0.9f);
    EXPECT_LT (gainAfter (0.1), 0.03f);
    EXPECT_LT (gainAfter (0.2), 1e-3f);
    for (int i = 1; i < 22050; ++i)
        ASSERT_LE (out.getSample (1, i), out.getSample (1, i - 1)) << "falls without a jump, sample " << i;
}

// "width" 100 leaves the pair, 0 plays the mean on both sides, -100 swaps them, values between blend;
// "level" scales at once, and -100 dB is silence. A mono block passes unchanged whatever the knobs say.
TEST_F (Mutzel, FekfelWidthAndLevel)
{
    struct Case { float width, level, left, right; };
    const Case cases[] = {
        { 100.0f, 0.0f, 0.5f, -0.25f },   { -100.0f, 0.0f, -0.25f, 0.5f }, { 0.0f, 0.0f, 0.125f, 0.125f },
        { 50.0f, 0.0f, 0.28125f, 0.0f },  { -50.0f, 0.0f, 0.0f, 0.28125f }, { 100.0f, 12.0f, 1.9905359f, -0.99526795f },
        { 100.0f, -100.0f, 0.0f, 0.0f }, { -100.0f, -6.0f, -0.12529681f, 0.25059362f },
    };
    for (const auto& c : cases)
    {
        auto unit = makeUnit<FekfelProcessor> ("Fekfel");
        GearUnitRig rig (*unit);
        rig.prepare (rate, 64);
        rig.set ("width", c.width);
        rig.set ("level", c.level);
        juce::AudioBuffer<float> pair (2, 1);
        pair.setSample (0, 0, 0.5f);
        pair.setSample (1, 0, -0.25f);
        rig.run (pair);
        EXPECT_NEAR (pair.getSample (0, 0), c.left, 1e-6f) << "width " << c.width << ", level " << c.level;
        EXPECT_NEAR (pair.getSample (1, 0), c.right, 1e-6f) << "width " << c.width << ", level " << c.level;

        auto mono = noiseBuffer (1, 64, 0.5f);
        const auto input = mono;
        rig.run (mono);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (mono.getSample (0, i), input.getSample (0, i)) << "mono, width " << c.width;
    }
}
