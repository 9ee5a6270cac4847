/*
 * Tests the dynamics processors on their own: the two-stage output limiter, the DynamicsShaper
 * waveshaper and the AnalogCompressor. The shaper keeps its settings, ramps and envelopes in one
 * ChannelState per channel; static functions work on a single state, while the object's setters
 * and process reach its states together, and the tests compare both routes. Expected values mostly
 * come from closed formulas, reached by running long enough for ramps and envelopes to settle.
 * Where two routes must give the same samples, the comparison is exact, and the paths meant for
 * the audio thread are also checked for allocation.
 */
#include "dsp/Compressors.h"

#include "dsp/PairRuns.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace ModellingDSP::BrastokDSP;

//==============================================================================
TEST (OutputLimiter, OutputStaysWithinUnityForAnyInput)
{
    // The inputs go up to 100, 40 dB over full scale, which the stages' ratios alone cannot bring
    // below 1 at once. The bound therefore has to hold for each sample, also during attacks and
    // while the output gain ramps.
    OutputLimiter limiter;
    limiter.setStage (0, { -10.0f, 4.0f, 1.0f, 50.0f });
    limiter.setStage (1, { -3.0f, 20.0f, 0.1f, 20.0f });
    limiter.setGainRampLength (64);
    limiter.prepare ({ 48000.0, 256, 2 });
    limiter.setOutputGain (8.0f);
    EXPECT_FLOAT_EQ (limiter.getStage (1).ratio, 20.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    std::mt19937 rng (42);
    std::uniform_real_distribution<float> dist (-100.0f, 100.0f);
    // Infinities, NaN, a huge finite value and one so small that squaring it underflows a float.
    const float specials[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), 1.0e30f, -1.0e-30f };

    for (int blockIndex = 0; blockIndex < 8; ++blockIndex)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, dist (rng));
        // These come only after six blocks of noise, so the limiter is already working. They land
        // on samples 0, 10, 20, 30 and 40, alternating between the channels. Block 7 repeats them
        // on whatever state block 6 left behind, and the finite samples around them must stay in
        // range too.
        if (blockIndex >= 6)
            for (int i = 0; i < 5; ++i)
                buffer.setSample (i % 2, 10 * i, specials[i]);

        juce::dsp::AudioBlock<float> block (buffer);
        EXPECT_NO_ALLOCATION (limiter.process (juce::dsp::ProcessContextReplacing<float> (block)));

        // Written as a <= test inside ASSERT_TRUE because a comparison with NaN is false, so a NaN
        // in the output fails as well.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::abs (buffer.getSample (ch, i)) <= 1.0f) << "block " << blockIndex << " ch " << ch << " i " << i;
    }

    // Bypassed: untouched.
    buffer.setSample (0, 0, 5.0f);
    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> bypassed (block);
    // 5 is far above the limit of 1, so a bypass that still ran the final stage would show.
    bypassed.isBypassed = true;
    limiter.process (bypassed);
    EXPECT_EQ (buffer.getSample (0, 0), 5.0f);
}

//==============================================================================
namespace
{
// A state whose blend stays 0: transient mode with multiplier 0.
DynamicsShaper::ChannelState plainState (float drive, float altGain)
{
    // Works on a bare state without a DynamicsShaper around it. In transient mode the blend is the
    // transient envelope times the multiplier, so a multiplier of 0 keeps it at 0 whatever the
    // input.
    DynamicsShaper::ChannelState s;
    DynamicsShaper::setParameter (s, "gain", drive);
    DynamicsShaper::setParameter (s, "isTransient", 1.0f);
    DynamicsShaper::setParameter (s, "isTransientMultiply", 0.0f);
    DynamicsShaper::setParameter (s, "altGain", altGain);
    // 882 samples are 20 ms at 44.1 kHz, the rate a fresh state assumes. Fed with silence, so only
    // the ramp moves.
    for (int i = 0; i < 882; ++i) // let the altGain ramp land
        DynamicsShaper::processSample (s, 0.0f);
    return s;
}
} // namespace

TEST (DynamicsShaper, BlendZeroIsNormalisedTanh)
{
    struct Case { float drive, altGain; };
    for (const auto c : { Case { 4.0f, 1.0f }, Case { 4.0f, 2.5f }, Case { 1.5f, 0.3f } })
    {
        auto s = plainState (c.drive, c.altGain);
        // With the blend at 0 the curve has no memory, so one state can take the inputs one after
        // another.
        for (const float x : { -1.0f, -0.2f, 0.05f, 0.4f, 1.3f })
        {
            // Dividing by tanh (drive) and altGain makes an input of 1 come out as 1 when altGain
            // is 1. With drive 4 and altGain 1, x = 0.4 gives tanh (1.6) / tanh (4) = 0.9217 /
            // 0.9993 = 0.922.
            const float expected = std::tanh (c.drive * c.altGain * x) / (std::tanh (c.drive) * c.altGain);
            EXPECT_NEAR (DynamicsShaper::processSample (s, x), expected, 2e-6f) << c.drive << " " << c.altGain << " " << x;
            EXPECT_EQ (s.shapedBlend, 0.0f);
        }
    }
}

TEST (DynamicsShaper, SilenceInSilenceOutForAnyBlend)
{
    // Both curves pass through the origin, the biased one included.
    DynamicsShaper shaper;
    auto& s = *shaper.states[0];
    // 1000 samples of sine raise the blend, then 1000 of silence follow.
    for (int i = 0; i < 2000; ++i)
        DynamicsShaper::processSample (s, i < 1000 ? 0.8f * std::sin (0.03f * (float) i) : 0.0f);
    // The blend must still be above 0 here, or the next check would only cover the unbiased curve.
    EXPECT_GT (s.shapedBlend, 0.0f);
    EXPECT_EQ (DynamicsShaper::processSample (s, 0.0f), 0.0f);
}

TEST (DynamicsShaper, ZeroDriveAndZeroAltGainStayFinite)
{
    // No drive: both curves are the plain signal.
    auto noDrive = plainState (0.0f, 1.0f);
    // Put straight into the formula, a drive of 0 would be 0 / 0.
    EXPECT_FLOAT_EQ (DynamicsShaper::processSample (noDrive, 0.3f), 0.3f);

    // altGain 0: the output is the curves' slope at the origin times x.
    auto noGain = plainState (4.0f, 0.0f);
    // For altGain A near 0, tanh (g A x) / (tanh (g) A) tends to g x / tanh (g): here 4 / 0.9993 *
    // 0.3 = 1.2008.
    const float y = DynamicsShaper::processSample (noGain, 0.3f);
    EXPECT_NEAR (y, 4.0f / std::tanh (4.0f) * 0.3f, 1e-5f);

    // The same through a block with drive (groups of four whose gain is near 0 take the slope).
    {
        // Both settings are made before prepare, so the block starts with the gain already at 0
        // and not on a ramp.
        DynamicsShaper driven;
        driven.setParameter ("altGain", 0.0f);
        driven.setParameter ("gain", 4.0f);
        driven.prepare (44100.0); // the altGain ramp lands on 0
        // A copy of the state, taken before the block runs, so both routes start from the same
        // point.
        auto single = *driven.states.getFirst();
        juce::AudioBuffer<float> block (1, 9);
        // Nine samples are two groups of four and one left over, so the grouped steps and the
        // remainder are both used. The values run from -0.2 to 0.2 through 0.
        for (int i = 0; i < 9; ++i)
            block.setSample (0, i, 0.05f * (float) (i - 4));
        juce::AudioBuffer<float> input (block);
        driven.process (juce::dsp::AudioBlock<float> (block));
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR (block.getSample (0, i), DynamicsShaper::processSample (single, input.getSample (0, i)), 1e-6f) << i;
    }

    // Not prepared after the settings, so altGain ramps down to 0 inside the block. Its 1024
    // samples hold the 882 ramp steps and a stretch at exactly 0, which takes both the ordinary
    // division and the limit case.
    DynamicsShaper shaper;
    shaper.setParameter ("altGain", 0.0f);
    shaper.setParameter ("gain", 0.0f);
    juce::AudioBuffer<float> buffer (2, 1024);
    for (int i = 0; i < 1024; ++i)
        buffer.setSample (0, i, std::sin (0.05f * (float) i)), buffer.setSample (1, i, 0.5f);
    juce::dsp::AudioBlock<float> block (buffer);
    EXPECT_NO_ALLOCATION (shaper.process (block));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST (DynamicsShaper, NamedParametersReachTheState)
{
    DynamicsShaper shaper;
    shaper.prepare (48000.0);
    // Set after prepare, because the attack is turned into a coefficient for the current rate.
    shaper.setParameter ("attack", 10.0f);
    shaper.setParameter ("mixShape", 2.0f);
    shaper.setParameter ("feedbackBiasEnabled", 1.0f);
    // An unknown name must be ignored and leave the settings above as they are.
    shaper.setParameter ("unknown", 5.0f);
    for (auto* s : shaper.states)
    {
        // 10 ms at 48 kHz is 480 samples, so the coefficient is exp (-1 / 480) = 0.99792. The
        // exponent checked next is 1 / mixShape, and the 960 steps are 20 ms at this rate.
        EXPECT_NEAR (s->attack, std::exp (-1.0f / (0.01f * 48000.0f)), 1e-7f);
        EXPECT_FLOAT_EQ (s->blendExponent, 0.5f);
        EXPECT_TRUE (s->feedbackBiasOn);
        EXPECT_EQ (s->altGain.getStepsPerRamp(), 960);
    }
}

TEST (DynamicsShaper, SteadyInputSettlesOnTheShiftedCurve)
{
    // Level mode without feedback: a constant positive input keeps the level rising, the blend goes to 1
    // and the output to (tanh (g (v + b)) - tanh (g b)) / (tanh (g) A) with v = A x.
    struct Case { float g, b, altGain, x; };
    for (const auto c : { Case { 4.0f, 0.08f, 1.0f, 0.3f }, Case { 0.6096f, 3.4919f, 2.0f, 0.25f }, Case { 2.0f, -0.5f, 0.5f, 0.9f } })
    {
        DynamicsShaper shaper;
        shaper.prepare (44100.0);
        shaper.setParameter (DynamicsShaper::Setting::gain, c.g);
        shaper.setParameter (DynamicsShaper::Setting::bias, c.b);
        shaper.setParameter (DynamicsShaper::Setting::altGain, c.altGain);
        auto& s = *shaper.states[0];
        float y = 0.0f;
        // One second, long enough for the level and the blend to come so close to their end that
        // 1e-4 is met.
        for (int i = 0; i < 44100; ++i)
            y = DynamicsShaper::processSample (s, c.x);

        const double v = (double) c.altGain * c.x;
        // Subtracting tanh (g b) makes the biased curve pass through 0. First case: v = 0.3, so
        // (tanh (1.52) - tanh (0.32)) / tanh (4) = (0.9087 - 0.3095) / 0.9993 = 0.5996.
        const double expected = (std::tanh (c.g * (v + c.b)) - std::tanh (c.g * c.b)) / (std::tanh (c.g) * c.altGain);
        EXPECT_NEAR (y, expected, 1e-4) << c.g << " " << c.b << " " << c.altGain << " " << c.x;
    }
}

TEST (DynamicsShaper, DriveRampsOverTwentyMilliseconds)
{
    DynamicsShaper shaper;
    shaper.prepare (44100.0);
    shaper.setParameter (DynamicsShaper::Setting::altGain, 3.0f);
    // The second state this time, as the setter has to reach both.
    auto& s = *shaper.states[1];
    // Set after prepare, so the change ramps: 0.02 * 44100 = 882 steps. The value must still be
    // below 3 after 881 of them and exactly 3 after the last, with no rounding left over.
    EXPECT_EQ (s.altGain.getRemainingSteps(), 882);
    for (int i = 0; i < 881; ++i)
        DynamicsShaper::processSample (s, 0.1f);
    EXPECT_LT (s.altGain.getCurrent(), 3.0f);
    DynamicsShaper::processSample (s, 0.1f);
    EXPECT_EQ (s.altGain.getCurrent(), 3.0f);

    // A prepare lands a running ramp on its target.
    shaper.setParameter (DynamicsShaper::Setting::altGain, 1.0f);
    // The step count belongs to the old rate, so the ramp is ended at its target and not carried
    // on with steps of the wrong length.
    shaper.prepare (88200.0);
    EXPECT_FALSE (s.altGain.isRamping());
    EXPECT_EQ (s.altGain.getCurrent(), 1.0f);
}

TEST (DynamicsShaper, BlendAboveOneSkipsTheShapeExponent)
{
    DynamicsShaper shaper;
    shaper.setParameter ("isTransient", 1.0f);
    shaper.setParameter ("isTransientMultiply", 3.0f);
    shaper.setParameter ("mixShape", 2.0f); // exponent 0.5
    shaper.setParameter ("attack", 0.05f);  // a trigger lifts the envelope near 1 at once
    shaper.setParameter ("release", 5.0f);  // and it falls well below 1 / 3 before the next pulse
    auto& s = *shaper.states[0];
    bool sawAbove = false, sawBelow = false;
    // Four pulses of five samples, 1000 apart. The 5 ms release is about 220 samples at 44.1 kHz,
    // so m falls from near 3 to well under 1 between pulses and passes through both ranges.
    for (int i = 0; i < 4000; ++i)
    {
        DynamicsShaper::processSample (s, i % 1000 < 5 ? 0.8f : 0.0f);
        const float m = s.transientEnvelope * 3.0f;
        if (m > 1.0f)
        {
            sawAbove = true;
            ASSERT_EQ (s.shapedBlend, m) << i;
        }
        else if (m > 0.0f)
        {
            sawBelow = true;
            ASSERT_FLOAT_EQ (s.shapedBlend, std::sqrt (m)) << i;
        }
    }
    // Makes sure that both branches ran; without it the loop could pass having checked one of them
    // or neither.
    EXPECT_TRUE (sawAbove && sawBelow);
}

TEST (DynamicsShaper, SettingsByNameAndByIndexAgree)
{
    // Every name reaches the same field as its Setting; a mono block runs the first state only.
    for (size_t i = 0; i < std::size (DynamicsShaper::settingNames); ++i)
    {
        DynamicsShaper byName, byIndex;
        byName.setParameter (DynamicsShaper::settingNames[i], 0.5f);
        byIndex.setParameter ((DynamicsShaper::Setting) i, 0.5f);
        // The signals are equal and long enough for a setting to act on the sound, so a name that
        // reached another field than its index would make the outputs differ.
        juce::AudioBuffer<float> a (1, 600), b (1, 600);
        for (int n = 0; n < 600; ++n)
            a.setSample (0, n, 0.7f * std::sin (0.02f * (float) n)), b.setSample (0, n, a.getSample (0, n));
        byName.process (juce::dsp::AudioBlock<float> (a));
        byIndex.process (juce::dsp::AudioBlock<float> (b));
        for (int n = 0; n < 600; ++n)
            ASSERT_EQ (a.getSample (0, n), b.getSample (0, n)) << DynamicsShaper::settingNames[i];
        // The envelope of the second state is still at its start value, while that of the first
        // has moved.
        EXPECT_EQ (byName.states[1]->levelEnvelope, 0.0f);
        EXPECT_GT (byName.states[0]->levelEnvelope, 0.0f);
    }
}

//==============================================================================
namespace
{
// The settings come before prepare, so the compressor starts on them. A knee of 0 gives a hard
// corner at the threshold, and the mode travels as a float like the other parameters.
AnalogCompressor makeAnalog (int mode, float ratio, float thresholdDb, float kneeDb)
{
    AnalogCompressor c;
    c.setParameter (CompressorParam::threshold, thresholdDb);
    c.setParameter (CompressorParam::ratio, ratio);
    c.setParameter (CompressorParam::kneeWidth, kneeDb);
    c.setParameter (CompressorParam::mode, (float) mode);
    c.prepare (44100.0f);
    return c;
}
} // namespace

TEST (AnalogCompressor, SteadyLevelSettlesOnStaticCurve)
{
    // Ratio 4, hard knee, threshold -20 dB, a steady -10 dB: -7.5 dB of gain change in every detector mode.
    const float level = std::pow (10.0f, -10.0f / 20.0f);
    // 10 dB over the threshold times the slope 1 / 4 - 1 = -0.75 gives -7.5 dB, a factor of
    // 0.4217.
    const float expectedGain = std::pow (10.0f, -7.5f / 20.0f);
    for (const int mode : { 0, 1, 2 })
    {
        auto c = makeAnalog (mode, 4.0f, -20.0f, 0.0f);
        float y = 0.0f;
        for (int i = 0; i < 44100; ++i)
            y = c.processSample (level);
        EXPECT_NEAR (y / level, expectedGain, 1e-4f) << "mode " << mode;
        // The reduction is reported as the linear share taken away, 1 - 0.4217 = 0.578, and not in
        // dB.
        EXPECT_NEAR (c.getGainReduction(), 1.0f - expectedGain, 1e-4f) << "mode " << mode;
    }
}

// Noise up to 2 is far above the -40 dB threshold, so the gain stays at 1 because of the ratio or
// the mode and not for lack of level. Modes 3 and 7 pass the signal even at ratio 8. The
// comparison is exact, so a gain that is merely close to 1 fails.
TEST (AnalogCompressor, RatioOneAndUnityModesPassUnchanged)
{
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> dist (-2.0f, 2.0f);

    struct Case { int mode; float ratio; };
    for (const auto c : { Case { 0, 1.0f }, Case { 1, 1.0f }, Case { 2, 1.0f }, Case { 3, 8.0f }, Case { 7, 8.0f } })
    {
        auto comp = makeAnalog (c.mode, c.ratio, -40.0f, 6.0f);
        for (int i = 0; i < 2000; ++i)
        {
            const float x = dist (rng);
            ASSERT_EQ (comp.processSample (x), x) << "mode " << c.mode << " sample " << i;
            ASSERT_EQ (comp.getGainReduction(), 0.0f) << "mode " << c.mode;
        }
    }
}

TEST (AnalogCompressor, RatioSlopesAndLimits)
{
    struct Case { float ratio, stored, slope; };
    // Up to 23.9 the slope is 1 / ratio - 1. From there to 24 it moves in a straight line to
    // -1.05, so 23.95 lies halfway: (-0.958159 - 1.05) / 2 = -1.0041. Ratios above 24 are stored
    // as 24. A slope below -1 means that the output falls as the input rises above the threshold.
    const Case cases[] = { { 4.0f, 4.0f, -0.75f }, { 1.0f, 1.0f, 0.0f }, { 23.9f, 23.9f, -0.958159f },
                           { 23.95f, 23.95f, -1.0041f }, { 30.0f, 24.0f, -1.05f } };
    for (const auto& c : cases)
    {
        AnalogCompressor comp;
        comp.setParameter (CompressorParam::ratio, c.ratio);
        EXPECT_NEAR (comp.getParameter (CompressorParam::ratio), c.stored, 1e-5f) << c.ratio;
        EXPECT_NEAR (comp.getSlope(), c.slope, 1e-4f) << c.ratio;
    }
}

// Above 22 the detector hears an 80 Hz low shelf of the value in dB, at every rate: a 40 Hz tone 10 dB under
// the threshold is pulled down, a 4 kHz tone of the same level is not; at 22 neither is.
TEST (AnalogCompressor, SideChainShelfAboveTwentyTwo)
{
    struct Case { float value, frequency; bool compresses; };
    const Case cases[] = { { 22.0f, 40.0f, false }, { 24.0f, 40.0f, true }, { 24.0f, 4000.0f, false }, { 80.0f, 40.0f, true } };
    for (float rate : { 32000.0f, 44100.0f, 96000.0f })
        for (const auto& c : cases)
        {
            auto comp = makeAnalog (1, 8.0f, -20.0f, 0.0f);
            comp.setParameter (CompressorParam::sideChain, c.value);
            // Prepared a second time because makeAnalog used 44.1 kHz; the shelf has to be right
            // for the rate under test.
            comp.prepare (rate);
            const float level = std::pow (10.0f, -30.0f / 20.0f);
            float reduction = 0.0f;
            // One second of signal at each rate, so the tone has the same number of periods and
            // the detector the same time to settle.
            for (int i = 0; i < (int) rate; ++i)
            {
                comp.processSample (level * std::sin (6.2831853f * c.frequency * (float) i / rate));
                // The largest reduction seen, so a short dip at the start of a tone that should
                // pass counts as well.
                reduction = std::max (reduction, comp.getGainReduction());
            }
            // 0.3 is about 3 dB of reduction and 0.01 about 0.09 dB, so the two outcomes lie far
            // apart and small differences between rates do not matter.
            if (c.compresses)
                EXPECT_GT (reduction, 0.3f) << c.value << " dB, " << c.frequency << " Hz at " << rate;
            else
                EXPECT_LT (reduction, 0.01f) << c.value << " dB, " << c.frequency << " Hz at " << rate;
            // The value comes back as it was set, 80 included, so neither the shelf nor prepare
            // alters the stored parameter.
            EXPECT_EQ (comp.getParameter (CompressorParam::sideChain), c.value);
        }
}

TEST (AnalogCompressor, TimeShapeKeepsTimesAndReadsBack)
{
    AnalogCompressor comp;
    comp.prepare (48000.0f);
    comp.setParameter (CompressorParam::attack, 10.0f);
    comp.setParameter (CompressorParam::release, 100.0f);
    // A new shape changes the coefficients but must leave the attack and release times as they
    // were set.
    comp.setParameter (CompressorParam::timeShape, 0.0f);
    EXPECT_EQ (comp.getParameter (CompressorParam::attack), 10.0f);
    EXPECT_EQ (comp.getParameter (CompressorParam::release), 100.0f);
    // 10 ms at 48 samples per ms is 480 samples, so the follower gets exp (-2 / 480) = 0.99584.
    // The core uses 1.5 where the follower uses 2, which gives exp (-1.5 / 480) = 0.99688 for the
    // same attack.
    EXPECT_FLOAT_EQ (comp.getFollower().attackCoefficient, std::exp (-2.0f / (10.0f * 48.0f)));
    EXPECT_NEAR (comp.getCore().attackCoefficient, std::exp (-1.5 / (0.01 * 48000.0)), 1e-9);
    EXPECT_NEAR (comp.getCore().releaseCoefficient, std::exp (-1.5 / (0.1 * 48000.0)), 1e-9);

    comp.setParameter (CompressorParam::timeShape, 5.0f); // not a shape: numerators stay
    EXPECT_EQ (comp.getFollower().K, -2.0f);
    EXPECT_EQ (comp.getCore().K2, -1.5);

    // Ten different values, so two swapped indices would show. All are written before the first is
    // read, which also catches a setter that disturbs a parameter set earlier.
    const float values[] = { -12.0f, 6.0f, 3.0f, 80.0f, 20.0f, 4.0f, 2.0f, 1.0f, 0.0f, 24.0f };
    for (int index = 0; index < 10; ++index)
        comp.setNumberedParameter (index, values[index]);
    for (int index = 0; index < 10; ++index)
        EXPECT_FLOAT_EQ (comp.getNumberedParameter (index), values[index]) << index;
}

TEST (AnalogCompressor, StereoPairDoesNotAllocate)
{
    StereoProcessor<AnalogCompressor> pair;
    pair.prepare (48000.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, std::sin (0.1f * (float) i)), buffer.setSample (1, i, 0.5f);
    juce::dsp::AudioBlock<float> block (buffer);
    // The setters are inside the guard along with process, since parameters may change while audio
    // runs. The time shape is among them because it recomputes coefficients.
    EXPECT_NO_ALLOCATION ({
        pair.setParameter (CompressorParam::threshold, -20.0f);
        pair.setParameter (CompressorParam::ratio, 4.0f);
        pair.setParameter (CompressorParam::timeShape, 1.0f);
        pair.process (block);
    });
}

TEST (DynamicsShaper, StereoBlocksMatchEachChannelAlone)
{
    // A stereo block runs both states' steps in one loop; each channel must come out as a mono block
    // through a state of the same voicing does, to the bit (with feedback, a shape exponent and pieces).
    auto voiced = [] (DynamicsShaper& s) {
        // Prepared first and set afterwards, in the same order for all three shapers, so ramps and
        // coefficients start out the same.
        s.prepare (88200.0);
        s.setParameter ("gain", 0.3f);
        s.setParameter ("bias", 0.2f);
        s.setParameter ("mixShape", 6.0f);
        s.setParameter ("feedbackGain", 0.8f);
        s.setParameter ("feedbackBiasEnabled", 1.0f);
        s.setParameter ("feedbackBias", 0.4f);
    };
    DynamicsShaper stereo, left, right;
    for (auto* s : { &stereo, &left, &right })
        voiced (*s);

    juce::AudioBuffer<float> both (2, 150), l (1, 150), r (1, 150);
    // The channels differ in level, frequency and phase, so a state that read the other channel's
    // sample or envelope would not match.
    for (int i = 0; i < 150; ++i)
    {
        both.setSample (0, i, 0.7f * std::sin (0.05f * (float) i));
        both.setSample (1, i, 0.4f * std::cos (0.11f * (float) i));
    }
    // Copied before processing, because process works in place and would overwrite the input. Both
    // mono shapers run their first state, so the right channel also checks the second state of the
    // stereo one against a first.
    l.copyFrom (0, 0, both, 0, 0, 150);
    r.copyFrom (0, 0, both, 1, 0, 150);

    stereo.process (juce::dsp::AudioBlock<float> (both));
    left.process (juce::dsp::AudioBlock<float> (l));
    right.process (juce::dsp::AudioBlock<float> (r));
    for (int i = 0; i < 150; ++i)
    {
        ASSERT_EQ (both.getSample (0, i), l.getSample (0, i)) << i;
        ASSERT_EQ (both.getSample (1, i), r.getSample (0, i)) << i;
    }
}
