#include "dsp/heads/AmpModellerAmp.h"

#include "dsp/heads/HeadBiquadStep.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// An identity head that records what the template asks of it.
struct ProbeHead
{
    float processSample (float x) { ++samples; return x; }
    void processBlock (float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] = processSample (x[i]);
    }
    void prepare (float rate) { preparedRate = rate; ++prepares; }
    void parameterChanged (const juce::String& id, float value)
    {
        lastId = id;
        lastValue = value;
    }

    long samples = 0;
    int prepares = 0;
    float preparedRate = 0.0f;
    juce::String lastId;
    float lastValue = 0.0f;
};

struct Buffer
{
    Buffer (int channels, int n, float value = 1.0f) : data ((size_t) (channels * n), value), numChannels (channels), numSamples (n)
    {
        for (int c = 0; c < channels; ++c)
            pointers.push_back (data.data() + c * n);
    }

    float* channel (int c) { return pointers[(size_t) c]; }

    template <typename Amp>
    void run (Amp& amp, int start = 0, int length = -1)
    {
        juce::dsp::AudioBlock<float> block (pointers.data(), (size_t) numChannels, (size_t) numSamples);
        auto sub = block.getSubBlock ((size_t) start, (size_t) (length < 0 ? numSamples - start : length));
        amp.process (juce::dsp::ProcessContextReplacing<float> (sub));
    }

    std::vector<float> data;
    std::vector<float*> pointers;
    int numChannels, numSamples;
};

// Runs blocks of ones until the factor index is current and the fade is back at 1.
template <typename Amp>
void settle (Amp& amp, int blockSize = 441)
{
    for (int i = 0; i < 200; ++i)
    {
        Buffer b (2, blockSize);
        b.run (amp);
        const auto& lp = amp.getLambdaProcessor();
        if (lp.getCurrentFactorIndex() == lp.getRequestedFactorIndex() && ! lp.getFade().isRamping()
            && lp.getFade().getCurrent() == 1.0f)
            return;
    }
    FAIL() << "factor switch did not settle";
}
} // namespace

// 0 -> 3 at 44.1 kHz: 8820 host samples down to 0, both heads prepared at 352.8 kHz at that sample, 8820 back.
TEST (AmpModellerAmp, SwitchFadesOutPreparesBothHeadsAtTheNewRateAndFadesIn)
{
    AmpModellerAmp<ProbeHead> amp;
    amp.prepare ({ 44100.0, 512, 2 });
    EXPECT_EQ (amp.getLeftHead().preparedRate, 44100.0f);
    EXPECT_EQ (amp.getRightHead().preparedRate, 44100.0f);
    EXPECT_EQ (amp.getLambdaProcessor().getFade().getStepsPerRamp(), 8820);

    amp.setIntMode (3);
    Buffer b (2, 8820 * 2 + 500);
    for (int start = 0; start < b.numSamples; start += 512)
        b.run (amp, start, std::min (512, b.numSamples - start));

    for (int i : { 0, 4409, 8818 })
    {
        EXPECT_NEAR (b.channel (0)[i], 1.0f - (float) (i + 1) / 8820.0f, 1e-4f) << i;
        EXPECT_EQ (b.channel (1)[i], b.channel (0)[i]) << i;
    }
    EXPECT_EQ (b.channel (0)[8819], 0.0f);
    EXPECT_EQ (b.channel (1)[8819], 0.0f);
    EXPECT_EQ (amp.getLeftHead().preparedRate, 352800.0f);
    EXPECT_EQ (amp.getRightHead().preparedRate, 352800.0f);
    EXPECT_EQ (amp.getLambdaProcessor().getCurrentFactorIndex(), 3);

    // Fading in at 8x: the identity heads through the half-band round trip keep the level of a constant.
    EXPECT_GT (b.channel (0)[8819 + 4410], 0.3f);
    EXPECT_NEAR (b.channel (0)[8819 + 8820 + 100], 1.0f, 1e-3f);
    EXPECT_NEAR (b.channel (1)[8819 + 8820 + 100], 1.0f, 1e-3f);
    EXPECT_FALSE (amp.getLambdaProcessor().getFade().isRamping());
}

TEST (AmpModellerAmp, MonoBlockRunsTheLeftHeadOnly)
{
    AmpModellerAmp<ProbeHead> probe;
    probe.prepare ({ 48000.0, 256, 2 });
    Buffer mono (1, 256);
    mono.run (probe);
    EXPECT_EQ (probe.getLeftHead().samples, 256);
    EXPECT_EQ (probe.getRightHead().samples, 0);

    // With a real head the right one's state stays where it was.
    AmpModellerAmp<AmpHeadMono> amp;
    amp.prepare ({ 48000.0, 256, 2 });
    Buffer noise (1, 256);
    const auto samples = vandrel::test::uniformNoise (256, 1, 0.5f);
    std::copy (samples.begin(), samples.end(), noise.channel (0));
    noise.run (amp);
    EXPECT_NE (amp.getLeftHead().toneStack.lowFilter.y1, 0.0f);
    EXPECT_EQ (amp.getRightHead().toneStack.lowFilter.y1, 0.0f);
    EXPECT_EQ (amp.getRightHead().dcBlocker.y1, 0.0);
}

// After a prepare while at 4x the channel plays at 1x (heads at the host rate) and the next block fades out and
// returns to 4x.
TEST (AmpModellerAmp, PrepareFallsBackToHostRateAndReturnsToTheFactorInUse)
{
    AmpModellerAmp<ProbeHead> amp;
    amp.prepare ({ 44100.0, 441, 2 });
    amp.setIntMode (2);
    settle (amp);
    ASSERT_EQ (amp.getLeftHead().preparedRate, 176400.0f);

    amp.prepare ({ 44100.0, 441, 2 });
    EXPECT_EQ (amp.getLambdaProcessor().getCurrentFactorIndex(), 0);
    EXPECT_EQ (amp.getLambdaProcessor().getRequestedFactorIndex(), 2);
    EXPECT_EQ (amp.getLeftHead().preparedRate, 44100.0f);
    EXPECT_EQ (amp.getRightHead().preparedRate, 44100.0f);

    Buffer b (2, 441);
    b.run (amp);
    EXPECT_LT (b.channel (0)[440], 1.0f); // fading out
    EXPECT_EQ (amp.getLeftHead().samples % 441, 0); // still at the host rate
    settle (amp);
    EXPECT_EQ (amp.getLambdaProcessor().getCurrentFactorIndex(), 2);
    EXPECT_EQ (amp.getLeftHead().preparedRate, 176400.0f);
    EXPECT_EQ (amp.getRightHead().preparedRate, 176400.0f);
}

// The slot's choice runs 0 to 4 against a four-entry table: 4 plays as 8x, anything below 0 as 1x.
TEST (AmpModellerAmp, ChoiceIsClampedToTheTable)
{
    struct Case { int choice, index; float rate; };
    const Case cases[] = { { 4, 3, 352800.0f }, { 17, 3, 352800.0f }, { -2, 0, 44100.0f }, { 1, 1, 88200.0f } };

    for (const auto& c : cases)
    {
        AmpModellerAmp<ProbeHead> amp;
        amp.prepare ({ 44100.0, 441, 2 });
        amp.setIntMode (c.choice);
        settle (amp);
        EXPECT_EQ (amp.getLambdaProcessor().getCurrentFactorIndex(), c.index) << c.choice;
        EXPECT_EQ (amp.getLeftHead().preparedRate, c.rate) << c.choice;
    }
}

TEST (AmpModellerAmp, EveryIdReachesBothHeads)
{
    AmpModellerAmp<ProbeHead> amp;
    for (const char* id : { "power", "gain", "special9", "channel" })
    {
        amp.parameterChanged (id, 0.25f);
        EXPECT_EQ (amp.getLeftHead().lastId, id);
        EXPECT_EQ (amp.getRightHead().lastId, id);
        EXPECT_EQ (amp.getRightHead().lastValue, 0.25f);
    }
}

// Without a prepare the fade has no steps: a pending switch mutes exactly one sample and completes at once.
TEST (AmpModellerAmp, WithoutPrepareAPendingSwitchMutesOneSample)
{
    AmpModellerAmp<ProbeHead> amp;
    amp.setIntMode (1);
    Buffer b (2, 16);
    b.run (amp);
    EXPECT_EQ (b.channel (0)[0], 0.0f);
    EXPECT_EQ (b.channel (1)[0], 0.0f);
    for (int i = 1; i < 16; ++i)
    {
        EXPECT_EQ (b.channel (0)[i], 1.0f) << i;
        EXPECT_EQ (b.channel (1)[i], 1.0f) << i;
    }
    EXPECT_EQ (amp.getLambdaProcessor().getCurrentFactorIndex(), 1);
}

// The same output for one large block, single samples and an uneven split, at every factor; blocks longer
// than the prepared maximum are split inside.
TEST (AmpModellerAmp, OutputDoesNotDependOnTheBlockSplit)
{
    const auto input = vandrel::test::uniformNoise (1500, 17, 0.3f);

    for (int choice = 0; choice <= 3; ++choice)
    {
        std::vector<std::vector<float>> outputs;

        for (const std::vector<int>& split : { std::vector<int> { 1500 }, std::vector<int> (1500, 1),
                                                std::vector<int> { 7, 300, 1, 600, 592 } })
        {
            AmpModellerAmp<AmpHeadMono> amp;
            amp.prepare ({ 48000.0, 512, 2 });
            amp.setIntMode (choice);
            settle (amp, 480);

            Buffer b (2, 1500);
            std::copy (input.begin(), input.end(), b.channel (0));
            std::copy (input.begin(), input.end(), b.channel (1));
            int start = 0;
            for (int length : split)
            {
                b.run (amp, start, length);
                start += length;
            }
            outputs.push_back (b.data);
        }

        EXPECT_EQ (outputs[0], outputs[1]) << "choice " << choice;
        EXPECT_EQ (outputs[0], outputs[2]) << "choice " << choice;

        float peak = 0.0f;
        for (float y : outputs[0])
            peak = std::max (peak, std::abs (y));
        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_GT (peak, 1e-3f) << "choice " << choice;
    }
}

TEST (AmpModellerAmp, ProcessParameterChangesAndFactorSwitchesDoNotAllocate)
{
    AmpModellerAmp<AmpHeadMono> amp;
    amp.prepare ({ 44100.0, 256, 2 });

    const juce::String ids[] = { "gain", "master", "power", "special1", "treble" };
    Buffer b (2, 256, 0.1f);
    Buffer longBlock (2, 1000, 0.1f);

    EXPECT_NO_ALLOCATION ({
        for (int choice : { 3, 1, 4, 0, 2 })
        {
            amp.setIntMode (choice);
            for (int i = 0; i < 80; ++i) // past the fade-out and the fade-in
            {
                for (const auto& id : ids)
                    amp.parameterChanged (id, (float) (i % 11));
                b.run (amp);
            }
            longBlock.run (amp);
        }
    });
    EXPECT_EQ (amp.getLambdaProcessor().getCurrentFactorIndex(), 2);
}
