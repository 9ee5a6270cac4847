#include "dsp/AmpCore.h"
#include "dsp/OnePoleSectionStep.h"
#include "dsp/BiquadStep.h"
#include "dsp/Saturation.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ModellingDSP::BrastokDSP;

TEST (AmpCore, GainCurve)
{
    struct Case { const char* name; float initial, trim, maxGain, position, gain, makeup; };
    const Case cases[] = {
        { "position 0", 0.5f, 3.0f, 20.0f, 0.0f, 0.001f, 1.0f },
        { "at the threshold", 0.5f, 3.0f, 20.0f, 0.5f, ampCoreToGain (3.0f), 1.0f },
        { "position 1", 0.5f, 3.0f, 20.0f, 1.0f, ampCoreToGain (20.0f), ampCoreToGain (3.0f - 20.0f) },
        { "below the threshold", 0.5f, 0.0f, 20.0f, 0.25f, ampCoreToGain (-30.0f), 1.0f },
        { "initial 0.05 acts as 0.1", 0.05f, 0.0f, 20.0f, 0.1f, 1.0f, 1.0f },
        { "initial 0.95 acts as 0.9", 0.95f, 0.0f, 20.0f, 0.9f, 1.0f, 1.0f },
        { "initial 0.05, position 0.55", 0.05f, 0.0f, 20.0f, 0.55f, ampCoreToGain (10.0f), ampCoreToGain (-10.0f) },
    };

    for (const auto& c : cases)
    {
        AmpCoreSettings s;
        s.initialGainPosition = c.initial;
        s.inputTrimDB = c.trim;
        s.maxGain = c.maxGain;
        AmpCoreStereo core (&s);
        core.setGain (c.position);

        for (auto* k : { &core.left, &core.right })
        {
            EXPECT_NEAR (k->gain, c.gain, 1e-5f * std::max (1.0f, c.gain)) << c.name;
            EXPECT_NEAR (k->makeup, c.makeup, 1e-5f) << c.name;
            EXPECT_EQ (k->gainPosition, c.position) << c.name;
        }
    }
}

TEST (AmpCore, MasterCurve)
{
    struct Case { float position, master, outputGain, level; };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 0.0f },
        { 0.25f, 0.5f, 1.0f, 0.5f },
        { 0.5f, 1.0f, 1.0f, 1.0f },
        { 1.0f, 1.9953f, 0.7079f, 2.0f },
    };

    AmpCoreSettings s;
    s.powerampMax = 6.0f;
    AmpCoreStereo core (&s);

    for (const auto& c : cases)
    {
        core.setMaster (c.position);
        EXPECT_NEAR (core.right.master, c.master, 1e-4f) << c.position;
        EXPECT_NEAR (core.right.outputGain, c.outputGain, 1e-4f) << c.position;
        EXPECT_NEAR (core.right.level, c.level, 1e-6f) << c.position;
        EXPECT_EQ (core.left.masterPosition, c.position);
    }

    EXPECT_EQ (ampCoreToGain (-100.0f), 0.0f);
}

// With the limiter off, tone positions at 0.5 (the plain split sums back to its input) and no power stage,
// a fresh core's first output is the clipper's output (the DC blocker passes its first sample).
TEST (AmpCore, ClipperLimitsWithKnee0025AndSlope1)
{
    AmpCoreSettings s;
    s.maxGain = 40.0f;

    const double t = std::tanh (0.025);
    const double limit = t + 1.0 - t * t; // about 1.0244

    for (float x : { 1.0f, -1.0f })
    {
        AmpCore core (&s);
        core.useTriodes = false;
        core.limiterEnabled = false;
        core.prepare (44100.0f);
        core.setGain (1.0f);
        core.setMaster (0.5f);
        const float y = core.processSample (x);
        EXPECT_NEAR (y, x * limit, 1e-4) << x;
        EXPECT_NEAR (std::abs (y), 1.0244, 1e-4);
    }
}

TEST (AmpCore, TonestackRaisesBassAndMidFloors)
{
    for (bool stack : { true, false })
    {
        AmpCoreSettings s;
        s.tonestackEnabled = stack;
        AmpCoreStereo core (&s);
        core.prepare (44100.0f);
        core.bass = 0.01f;
        core.mid = 0.1f;

        float l = 0.1f, r = 0.1f;
        float* ch[] = { &l, &r };
        core.process (juce::dsp::AudioBlock<float> (ch, 2, 1));

        EXPECT_FLOAT_EQ (core.left.bass, stack ? 0.06f : 0.01f);
        EXPECT_FLOAT_EQ (core.right.mid, stack ? 0.14f : 0.1f);
    }
}

TEST (AmpCore, TriodeStageLimits)
{
    AmpCoreSettings s;
    AmpCore core (&s);
    core.prepare (44100.0f);

    EXPECT_FLOAT_EQ (core.triodeStage (100.0f, 1), -0.38f * core.triodeCeiling);
    EXPECT_FLOAT_EQ (core.lastTriodeOutput, -core.triodeCeiling);
    EXPECT_FLOAT_EQ (core.triodeStage (-100.0f, 0), -0.38f * core.triodeFloor);
    EXPECT_GT (core.triodeStage (-100.0f, 0), 0.0f);

    // Up to the bias point the stage is linear: 2.4 x 0.9924837, inverted and scaled by 0.38.
    AmpCore fresh (&s);
    fresh.prepare (44100.0f);
    EXPECT_NEAR (fresh.triodeStage (0.1f, 0), -0.38 * 0.24 * 0.9924837, 1e-5);

    // Ceiling at or below 1: the cubic uses d = 1 (not ceiling - bias), so it stays below the ceiling up to it.
    AmpCore low (&s);
    low.triodeBias = 0.2f;
    low.triodeCeiling = 1.0f;
    low.prepare (44100.0f);
    double v = 0.45 * 2.4;
    v *= 0.5451584 * std::exp (-0.3241584 * (v - 0.2)) + 0.4473253;
    const double u = v - 0.2;
    EXPECT_NEAR (low.triodeStage (0.45f, 0), -0.38 * (0.2 + 0.8 * 1.5 * u * (1.0 - u * u / 3.0)), 1e-5);
    EXPECT_LT (-low.lastTriodeOutput, 0.95f);
}

// A drive of 0 in a tanh normalisation passes the plain signal instead of 0 / 0.
TEST (AmpCore, ZeroDrivesStayFinite)
{
    AmpCoreSettings s;
    s.triodeNegativeDrive = 0.0f;
    AmpCore core (&s);
    core.prepare (44100.0f);
    core.limiterDrive = 0.0f;

    EXPECT_NEAR (core.triodeStage (-0.1f, 1), -0.38f * -0.24f, 1e-4f); // |floor| x v / |floor|
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (std::isfinite (core.processSample (0.01f * (float) std::sin (i))));
}

TEST (AmpCore, TiltFromMidAtPrepare)
{
    struct Case { float mid, tilt, highCut, lowCut; };
    const Case cases[] = {
        { 0.5f, 0.0f, 22.0f, 234.0f },
        { 1.0f, 1.0f, 1064.0f, 20000.0f },
        { 0.0f, -1.0f, 22.0f, 234.0f },
    };

    for (const auto& c : cases)
    {
        AmpCoreSettings s;
        s.tonestackEnabled = true;
        AmpCore core (&s);
        core.toneKind = 1;
        core.mid = c.mid;
        core.prepare (44100.0f);
        EXPECT_FLOAT_EQ (core.tilt, c.tilt) << c.mid;
        EXPECT_NEAR (core.tiltHigh.cutoff, c.highCut, 1e-2f) << c.mid;
        if (c.tilt < 0.0f)
        {
            EXPECT_NEAR (core.tiltLow.cutoff, c.lowCut, 1e-2f) << c.mid;
        }
    }

    // Tilt 0 leaves the tone stage's input unchanged: with the limiter off and unity gain the core is the
    // clipper on the first sample.
    AmpCoreSettings s;
    s.tonestackEnabled = true;
    s.initialGainPosition = 0.5f;
    AmpCore core (&s);
    core.toneKind = 1;
    core.useTriodes = false;
    core.limiterEnabled = false;
    core.prepare (44100.0f);
    core.setGain (0.5f);
    core.setMaster (0.5f);
    const double t = std::tanh (0.025);
    EXPECT_NEAR (core.processSample (1.0e-4f), t + (1.0 - t * t) * std::tanh (0.125 - 0.025), 1e-6);
}

TEST (AmpCore, ToneSectionsRampToTheirFrequenciesOver2ms)
{
    AmpCoreSettings s;
    AmpCore core (&s);
    core.trebleFreq = 2000.0f;
    core.prepare (48000.0f);

    auto& section = core.toneSections[0];
    EXPECT_EQ (section.frequency.getStepsPerRamp(), 96);
    EXPECT_EQ (section.frequency.getTarget(), 2000.0f);
    for (int i = 0; i < 96; ++i)
        section.update();
    EXPECT_EQ (section.frequency.getCurrent(), 2000.0f);

    // A high-pass blocks DC: b0 + b1 + b2 = 0.
    EXPECT_NEAR (section.getB0() + section.getB1() + section.getB2(), 0.0f, 1e-6f);
}

TEST (AmpCore, PowerStageAndProcessingDoNotAllocate)
{
    AmpCoreSettings s;
    s.hasPoweramp = true;
    s.hasPresenceAndDepth = true;
    s.tonestackEnabled = true;
    s.capEnabled = true;
    AmpCoreStereo core (&s);
    core.applyCapSettings();
    core.setGain (0.8f);
    core.setMaster (0.9f);

    std::vector<float> l (256), r (256);
    for (int i = 0; i < 256; ++i)
        l[(size_t) i] = r[(size_t) i] = 0.5f * std::sin (0.07f * (float) i);
    float* ch[] = { l.data(), r.data() };

    EXPECT_NO_ALLOCATION (core.prepare (96000.0f));
    EXPECT_NO_ALLOCATION (core.process (juce::dsp::AudioBlock<float> (ch, 2, 256)));

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_TRUE (std::isfinite (l[(size_t) i]));
        ASSERT_EQ (l[(size_t) i], r[(size_t) i]);
    }
}

// The triode drive takes the grid compression's value at an excess of 200 for every larger one, without the
// exponential: that holds only while the compression is flat to the bit there.
TEST (AmpCore, GridCompressionIsFlatBeyondAnExcessOf200)
{
    const double flat = gridCompressionFactor (200.0);
    for (const double excess : { 200.0001, 250.0, 1.0e3, 1.0e6, 1.0e300, std::numeric_limits<double>::infinity() })
        EXPECT_EQ (gridCompressionFactor (excess), flat) << excess;
    EXPECT_NE (gridCompressionFactor (100.0), flat); // not flat long before
}
