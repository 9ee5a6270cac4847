// The single-sample interface, the stereo wrapper and the simple blocks.
#include "dsp/SingleSampleProcess.h"
#include "dsp/LinearRampStep.h"
#include "dsp/PairRuns.h"
#include "dsp/SimpleBlockSteps.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// Counts its calls and scales its input, so the stereo wrapper's routing can be observed.
class CountingBlock : public SingleSampleProcess
{
public:
    void prepare (float) override {}
    float processSample (float x) override { ++calls; return x * scale; }
    // Index 0 is the scale; other indices are ignored here and read back as 0.
    void setNumberedParameter (int index, float value) override { if (index == 0) scale = value; }
    float getNumberedParameter (int index) const override { return index == 0 ? scale : 0.0f; }

    int calls = 0;
    float scale = 2.0f;
};

// Owns the test samples and the pointer table that an AudioBlock needs. The table points into
// data, so a copy of this struct would still point at the samples of its source.
struct Channels
{
    Channels (int numChannels, int numSamples) : data ((size_t) numChannels, std::vector<float> ((size_t) numSamples))
    {
        for (int c = 0; c < numChannels; ++c)
        {
            // The channels start at different levels, so swapped channels would show: channel 1,
            // sample 3 is 0.2 + 0.03 = 0.23.
            for (int i = 0; i < numSamples; ++i)
                data[(size_t) c][(size_t) i] = 0.1f * (float) (c + 1) + 0.01f * (float) i;
            // The vectors already have their full size, so these pointers stay valid as long as
            // data is not resized.
            pointers.push_back (data[(size_t) c].data());
        }
    }

    // A view without ownership, so it must not outlive this object. Reading data[0] needs at least
    // one channel.
    juce::dsp::AudioBlock<float> block() { return { pointers.data(), pointers.size(), data[0].size() }; }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};
} // namespace

TEST (StereoProcessor, MonoBlockRunsOnlyTheFirstBlock)
{
    StereoProcessor<CountingBlock> stereo;
    Channels ch (1, 16);
    // process works in place, so the input is copied first for the comparison.
    const auto original = ch.data;
    stereo.process (ch.block());

    EXPECT_EQ (stereo.processors[0]->calls, 16);
    // The second processor must not run at all, as its state would otherwise advance on a channel
    // that is not there.
    EXPECT_EQ (stereo.processors[1]->calls, 0);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (ch.data[0][i], original[0][i] * 2.0f);
}

TEST (StereoProcessor, FourChannelsLeaveChannelsTwoAndThreeUntouched)
{
    StereoProcessor<CountingBlock> stereo;
    // Scales of 2 and 3 tell which processor handled which channel.
    stereo.processors[1]->scale = 3.0f;
    Channels ch (4, 32);
    const auto original = ch.data;
    auto block = ch.block();
    // Enters through the context overload, where the mono test passes the block itself. The
    // context refers to the block it is given, hence the named variable.
    stereo.process (juce::dsp::ProcessContextReplacing<float> (block));

    EXPECT_EQ (stereo.processors[0]->calls, 32);
    EXPECT_EQ (stereo.processors[1]->calls, 32);
    for (size_t i = 0; i < 32; ++i)
    {
        EXPECT_FLOAT_EQ (ch.data[0][i], original[0][i] * 2.0f);
        EXPECT_FLOAT_EQ (ch.data[1][i], original[1][i] * 3.0f);
        EXPECT_EQ (ch.data[2][i], original[2][i]);
        EXPECT_EQ (ch.data[3][i], original[3][i]);
    }
}

TEST (StereoProcessor, ProcessDoesNotAllocate)
{
    StereoProcessor<SimpleToneControl> stereo;
    stereo.prepare (48000.0f);
    // Changed after prepare, so the block below is processed while the tone is ramping.
    stereo.setParameter (ToneControlParam::tone, 0.8f);
    Channels ch (2, 256);
    EXPECT_NO_ALLOCATION (stereo.process (ch.block()));
}

TEST (OnePole, CutoffIsLimitedTo20kHz)
{
    OnePoleLP lp;
    lp.setParameter (OnePoleParam::cutoff, 30000.0f);
    EXPECT_FLOAT_EQ (lp.getCutoff(), 20000.0f);
    // The request is stored as given; the limit applies only to the cutoff in use.
    EXPECT_FLOAT_EQ (lp.getParameter (OnePoleParam::cutoff), 30000.0f);

    // The coefficients come from the limited cutoff and the default rate of 44100: w is about
    // 125664, which makes A about 0.0257 and B about 0.487. A + 2 B is 1.
    const float w = 6.2831855f * 20000.0f;
    const float inv = 1.0f / (3.0f * 44100.0f + w);
    EXPECT_FLOAT_EQ (lp.getA(), (3.0f * 44100.0f - w) * inv);
    EXPECT_FLOAT_EQ (lp.getB(), w * inv);
}

TEST (OnePole, OtherIndexRecomputesFromStoredFrequency)
{
    OnePoleLP lp; // defaults: frequency 20, coefficients of 81 Hz
    EXPECT_FLOAT_EQ (lp.getCutoff(), 81.0f);
    // The 5000 is not stored, but the call still recomputes the coefficients, which moves the
    // cutoff from 81 to the stored 20.
    lp.setNumberedParameter (1, 5000.0f);
    EXPECT_FLOAT_EQ (lp.getParameter (OnePoleParam::cutoff), 20.0f);
    EXPECT_FLOAT_EQ (lp.getCutoff(), 20.0f);
}

TEST (OnePole, LowPassHasUnityDcGainAndHighPassRemovesDc)
{
    OnePoleLP lp;
    OnePoleHP hp;
    lp.setParameter (OnePoleParam::cutoff, 1000.0f);
    hp.setParameter (OnePoleParam::cutoff, 1000.0f);
    lp.prepare (48000.0f);
    hp.prepare (48000.0f);
    float yl = 0, yh = 0;
    // 20000 samples are about 0.4 s, far longer than the settling of a 1 kHz one-pole, so both
    // outputs have reached their final value.
    for (int i = 0; i < 20000; ++i)
    {
        yl = lp.processSample (0.5f);
        yh = hp.processSample (0.5f);
    }
    EXPECT_NEAR (yl, 0.5f, 1e-5f);
    EXPECT_NEAR (yh, 0.0f, 1e-5f);
}

TEST (DCBlocker, CoefficientAndDecay)
{
    DCBlocker dc;
    // The float constant is widened to double, so the expected value is cast the same way; the
    // double 0.995 would be too far off for this comparison.
    EXPECT_DOUBLE_EQ (dc.getR(), (double) 0.995f);
    dc.prepare (44100.0f);
    // 0.998333 is 1 - 0.005 / 3 for the time factor 3; the factor 1 in the next test gives 1 -
    // 0.005 = 0.995.
    EXPECT_NEAR (dc.getR(), 0.998333, 1e-6);
    EXPECT_FLOAT_EQ (dc.getParameter (DCBlockerParam::timeFactor), 3.0f);

    float y = 1.0f;
    for (int i = 0; i < 44100; ++i)
        y = dc.processSample (0.7f);
    EXPECT_NEAR (y, 0.0f, 1e-6f);
}

TEST (DCBlocker, TimeFactorChangeClearsState)
{
    DCBlocker dc;
    dc.prepare (44100.0f);
    // Fills the state first, since clearing a fresh filter would prove nothing.
    for (int i = 0; i < 100; ++i)
        dc.processSample (0.7f);
    dc.setParameter (DCBlockerParam::timeFactor, 1.0f);
    EXPECT_NEAR (dc.getR(), 0.995, 1e-6);
    // Fresh state: the first output equals the input.
    EXPECT_FLOAT_EQ (dc.processSample (0.25f), 0.25f);
}

// The gain applies only above zero and starts at 0, so positive input vanishes while zero and
// negative input pass unchanged.
TEST (PostBias, DefaultGainZeroesPositiveHalf)
{
    PostBias pb;
    for (float x : { 0.001f, 0.5f, 1.0f, 7.0f })
        EXPECT_EQ (pb.processSample (x), 0.0f) << x;
    for (float x : { -0.001f, -0.5f, -3.0f, 0.0f })
        EXPECT_EQ (pb.processSample (x), x) << x;
    // NaN belongs to neither half and must come out as NaN, not as 0.
    EXPECT_TRUE (std::isnan (pb.processSample (std::nanf (""))));

    pb.setParameter (PostBiasParam::gain, 0.5f);
    EXPECT_FLOAT_EQ (pb.getParameter (PostBiasParam::gain), 0.5f);
    EXPECT_FLOAT_EQ (pb.processSample (0.8f), 0.4f);
}

TEST (SimpleToneControl, HalfIsExactIdentity)
{
    SimpleToneControl tone;
    tone.prepare (44100.0f);
    juce::Random rng (1234);
    for (int i = 0; i < 5000; ++i)
    {
        const float x = rng.nextFloat() * 2.0f - 1.0f;
        // Splitting into x - y and y and adding them again can round, so exact equality asks more
        // than the band formula alone would give.
        ASSERT_EQ (tone.processSample (x), x);
    }
}

TEST (SimpleToneControl, RampOfHalfToOneTakes881Samples)
{
    SimpleToneControl tone;
    tone.prepare (44100.0f);
    EXPECT_EQ (tone.getToneRamp().getStepsPerRamp(), 881);
    tone.setParameter (ToneControlParam::tone, 1.0f);
    // The parameter reads back as its target at once, before the ramp has taken a step.
    EXPECT_FLOAT_EQ (tone.getParameter (ToneControlParam::tone), 1.0f);

    // One step per sample: 880 leave the ramp one short, and the next call must land on exactly 1,
    // with no rounding left over.
    for (int i = 0; i < 880; ++i)
        tone.processSample (0.0f);
    EXPECT_TRUE (tone.getToneRamp().isRamping());
    EXPECT_LT (tone.getToneRamp().getCurrent(), 1.0f);
    tone.processSample (0.0f);
    EXPECT_FALSE (tone.getToneRamp().isRamping());
    EXPECT_EQ (tone.getToneRamp().getCurrent(), 1.0f);
}

TEST (SimpleToneControl, ExtremesGiveTwiceTheBands)
{
    // Tone 1 is 2 (x - y) and tone 0 is 2 y with y the 600 Hz low-pass: at DC tone 0 doubles, tone 1 removes.
    SimpleToneControl low, high;
    low.setParameter (ToneControlParam::tone, 0.0f);
    high.setParameter (ToneControlParam::tone, 1.0f);
    low.prepare (44100.0f);
    high.prepare (44100.0f);
    float yl = 0, yh = 0;
    // Long enough for the 600 Hz low-pass to settle, so 0.25 becomes 0.5 at tone 0 and vanishes at
    // tone 1.
    for (int i = 0; i < 20000; ++i)
    {
        yl = low.processSample (0.25f);
        yh = high.processSample (0.25f);
    }
    EXPECT_NEAR (yl, 0.5f, 1e-5f);
    EXPECT_NEAR (yh, 0.0f, 1e-5f);
}

TEST (SimpleToneControl, ApproximatelyEqualTargetStartsNoRamp)
{
    SimpleToneControl tone;
    tone.prepare (44100.0f);
    tone.setParameter (ToneControlParam::tone, 0.5f);
    EXPECT_FALSE (tone.getToneRamp().isRamping());
    // The next float above 0.5 still counts as equal, so repeated or barely changed values do not
    // restart the ramp; 0.51 does.
    tone.setParameter (ToneControlParam::tone, std::nextafter (0.5f, 1.0f));
    EXPECT_FALSE (tone.getToneRamp().isRamping());
    tone.setParameter (ToneControlParam::tone, 0.51f);
    EXPECT_TRUE (tone.getToneRamp().isRamping());
}

TEST (LinearRamp, MatchesTheNewerFrameworkEqualityTest)
{
    EXPECT_TRUE (approximatelyEqualFloat (0.0f, 1.0e-39f)); // below the smallest normal
    // Neighbouring floats count as equal, while the value three steps above 1 in the next check
    // does not, so the tolerance lies between.
    EXPECT_TRUE (approximatelyEqualFloat (-2.0f, std::nextafter (-2.0f, 0.0f)));
    EXPECT_FALSE (approximatelyEqualFloat (1.0f, 1.0f + 3.0f * std::numeric_limits<float>::epsilon()));
}
