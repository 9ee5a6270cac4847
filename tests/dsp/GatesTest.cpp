// Envelope follower, simple gate and one-knob gate.
#include "dsp/Gates.h"
#include "dsp/EnvelopeFollowerStep.h"
#include "dsp/PairRuns.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ModellingDSP::BrastokDSP;

// A constant input has an RMS equal to its own level, so the detector chosen by value 2 must end
// at 0.5. One second of samples gives it time to converge.
TEST (EnvelopeFollower, RmsDetectorSettlesOnTheLevel)
{
    EnvelopeFollower env;
    env.detector = 2;
    env.prepare (44100.0f);
    EXPECT_NEAR (env.rmsCoefficient, 0.0141466f, 1e-7f);
    float y = 0.0f;
    for (int i = 0; i < 44100; ++i)
        y = env.process (0.5f);
    EXPECT_NEAR (y, 0.5f, 1e-5f);
    // The follower keeps its last result in output as well, and the two must be identical, not
    // merely close.
    EXPECT_EQ (env.output, y);
}

TEST (EnvelopeFollower, LinearReleaseStepsDownAndStopsAtZero)
{
    EnvelopeFollower env;
    env.linearRelease = true;
    env.releaseCoefficient = 0.999f;
    env.envelope = 0.0105f;
    // With silent input the fall per sample is a constant 1 - 0.999 = 0.001, not a fraction of the
    // envelope.
    float previous = env.envelope;
    for (int i = 0; i < 10; ++i)
    {
        const float y = env.process (0.0f);
        EXPECT_NEAR (previous - y, 0.001f, 1e-6f);
        previous = y;
    }
    // Ten steps bring 0.0105 down to about 0.0005, less than one step. The next would land near
    // -0.0005, so it has to be cut off at zero.
    for (int i = 0; i < 5; ++i)
        EXPECT_GE (env.process (0.0f), 0.0f);
    EXPECT_EQ (env.envelope, 0.0f);
}

TEST (EnvelopeFollower, ExponentAndInvertedDirection)
{
    EnvelopeFollower env;
    env.envelope = 0.5f;
    env.holdCounter = 0;
    // The second argument is an exponent on the returned value only. The stored envelope stays
    // unraised, so the expectation squares it as it stands after the call.
    const float y = env.process (0.0f, 2.0f);
    EXPECT_FLOAT_EQ (y, env.envelope * env.envelope);

    EnvelopeFollower down;
    down.inverted = true;
    down.envelope = 1.0f;
    // Inverted, a falling input is followed with the attack coefficient, which weighs the old
    // envelope: 0.9, for instance, would give 0.9 x 1.0 + 0.1 x 0.2 = 0.92.
    const float a = down.attackCoefficient;
    EXPECT_FLOAT_EQ (down.process (0.2f), (float) (a * 1.0 + (1.0 - a) * 0.2));
}

TEST (SimpleGate, HoldAt48kHzHolds2400Samples)
{
    SimpleGate gate;
    gate.prepare (48000.0f);
    gate.setParameter (SimpleGateParam::hold, 50.0f);
    // Hold is set in milliseconds and counted in samples: 0.050 x 48000 = 2400.
    EXPECT_EQ (gate.follower.holdSamples, 2400);
    EXPECT_EQ (gate.getParameter (SimpleGateParam::hold), 50.0f);

    auto& env = gate.follower;
    for (int i = 0; i < 10; ++i)
        env.process (1.0f); // still rising: every sample reloads the hold
    const float held = env.envelope;
    // The level must stay bit-identical through the whole hold; the 2401st silent sample is the
    // first to release.
    for (int i = 0; i < 2400; ++i)
        ASSERT_EQ (env.process (0.0f), held) << i;
    EXPECT_LT (env.process (0.0f), held);
}

TEST (SimpleGate, FloorAndOpening)
{
    SimpleGate gate;
    gate.setParameter (SimpleGateParam::attack, 1.0f);
    gate.setParameter (SimpleGateParam::release, 20.0f);
    gate.setParameter (SimpleGateParam::threshold, -20.0f);
    gate.setFloor (0.2f);
    gate.prepare (44100.0f);
    EXPECT_NEAR (gate.threshold, 0.1f, 1e-7f);

    // A loud 1 kHz tone opens the gate.
    float g = 0.0f;
    for (int i = 0; i < 4410; ++i)
        g = gate.detect (0.8f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / 44100.0f));
    EXPECT_GT (g, 0.9f);

    // A quiet one settles on the floor with the release time constant (1 - e^-2 of the step in 20 ms).
    int i = 0;
    for (; i < 882; ++i)
        g = gate.detect (0.01f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / 44100.0f));
    // After 882 samples (20 ms) about 0.135 of the 0.8 step is left, a gain near 0.31. The limit
    // of 0.36 leaves some margin.
    EXPECT_LT (g, 0.2f + 0.8f * 0.2f);
    // i carries on from 882, so the tone continues without a phase jump.
    EXPECT_NO_ALLOCATION (for (; i < 44100; ++i) g = gate.processSample (0.01f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / 44100.0f)));
    EXPECT_NEAR (gate.gain, 0.2f, 1e-4f);

    gate.setParameter (SimpleGateParam::threshold, -120.0f);
    // Plain conversion of -120 dB would give 1e-6; the threshold has to be exactly zero instead.
    EXPECT_EQ (gate.threshold, 0.0f);
}

TEST (SimpleGate, SoftWindowInterpolates)
{
    SimpleGate gate;
    gate.setParameter (SimpleGateParam::attack, 0.001f); // practically instant attack
    gate.prepare (44100.0f);
    gate.threshold = 0.5f;
    gate.setWindow (0.2f);
    gate.setFloor (0.0f);
    // Bypass the side chain: identity sections.
    for (auto* r : { &gate.highPass, &gate.lowPass })
    {
        // With b0 = 1 and the rest 0 each section returns its input, so the detector sees 0.45
        // itself and not a filtered version.
        r->b0 = 1.0; r->b1 = r->b2 = r->a1 = r->a2 = 0.0;
    }
    EXPECT_NEAR (gate.detect (0.45f), 0.25f, 1e-4f); // a quarter of the way through 0.4 .. 0.6
}

TEST (OneKnobGate, OffIsBitExact)
{
    StereoProcessor<OneKnobGate> gates;
    EXPECT_EQ (gates[0].getParameter (OneKnobGateParam::threshold), -150.0f);
    EXPECT_NEAR (gates[0].threshold, 3.1622776e-8f, 1e-14f);
    juce::Random rng (3);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = (rng.nextFloat() * 2.0f - 1.0f) * 1.0e-3f;
        ASSERT_EQ (gates[0].processSample (x), x);
    }
}

TEST (OneKnobGate, ClosesOnSilenceAndOpensOnABurstThroughTheSmoother)
{
    OneKnobGate gate;
    gate.prepare (48000.0f);
    gate.setParameter (OneKnobGateParam::threshold, -60.0f);

    // Reference: the 10 Hz, q 0.5 low-pass of the open/closed decision.
    Filter reference;
    reference.updateCoefficients (0, 10.0, 48000.0, 0.5, 1.0);

    for (int i = 0; i < 4800; ++i)
    {
        const float x = i < 2400 ? 0.5f : 0.0f; // burst, then silence
        const float expectedGain = reference.processSample (std::abs (x) > gate.threshold ? 1.0f : 0.0f);
        ASSERT_EQ (gate.processSample (x), expectedGain * x);
        // During the silence the output is 0 whatever the gain, so only this check follows the
        // smoother there.
        ASSERT_EQ (gate.getGateGain(), expectedGain);
    }
    EXPECT_LT (gate.getGateGain(), 0.8f); // falling after the burst
    EXPECT_GT (gate.getGateGain(), 0.0f);
}

TEST (OneKnobGate, SwitchingOffFreezesTheSmoother)
{
    OneKnobGate gate;
    gate.prepare (44100.0f);
    gate.setParameter (OneKnobGateParam::threshold, -40.0f);
    for (int i = 0; i < 1000; ++i)
        gate.processSample (0.5f);
    const float g = gate.getGateGain();
    gate.setParameter (OneKnobGateParam::threshold, -150.0f);
    for (int i = 0; i < 1000; ++i)
        gate.processSample (0.5f);
    gate.setParameter (OneKnobGateParam::threshold, -40.0f);
    // A copy by value: stepping it predicts the next gain without moving the gate's own smoother.
    Filter copy = gate.getSmoother();
    const float expected = copy.processSample (1.0f);
    gate.processSample (0.5f);
    EXPECT_EQ (gate.getGateGain(), expected);
    // 1000 samples are about 23 ms, too short for a 10 Hz smoother to reach 1, so another open
    // sample must still raise the gain.
    EXPECT_GT (expected, g);
}
