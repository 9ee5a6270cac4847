/*
 * Checks how a processor that runs its owner's function at 1, 2, 4 or 8 times the host rate moves
 * between those factors behind a fade. Buffers start at 1, so with a process function that changes
 * nothing the output can be read directly as the gain. A recorder notes the rates, lengths and
 * channel counts the owner's functions are given. A requested index takes effect only when the
 * fade out has reached zero, so the tests that switch request an index, run more samples than the
 * fade needs and then check the current index.
 */
#include "dsp/AmpCore.h"
#include "dsp/OversampledLambdaProcessor.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// Channels laid end to end in one vector, with a pointer to each for building an AudioBlock.
struct Buffer
{
    Buffer (int channels, int n) : data ((size_t) (channels * n), 1.0f), numChannels (channels), numSamples (n)
    {
        for (int c = 0; c < channels; ++c)
            pointers.push_back (data.data() + c * n);
    }

    void fill (float v) { std::fill (data.begin(), data.end(), v); }
    float* channel (int c) { return pointers[(size_t) c]; }

    // Works in place: the output replaces the samples, so a second run without fill takes the
    // first one's output as its input.
    void run (OversampledLambdaProcessor& p)
    {
        juce::dsp::AudioBlock<float> block (pointers.data(), (size_t) numChannels, (size_t) numSamples);
        p.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    std::vector<float> data;
    // These are addresses inside data, so data must keep its size once the constructor has filled
    // them in.
    std::vector<float*> pointers;
    int numChannels, numSamples;
};

// Identity processing that records what the owner's functions saw.
struct Recorder
{
    std::vector<double> preparedRates;
    juce::uint32 lastMaxBlock = 0;
    size_t lastBlockLength = 0, lastChannels = 0;
    long calls = 0;

    // Both lambdas hold this recorder's address, so it must stay where it is for as long as p may
    // call them.
    void attach (OversampledLambdaProcessor& p)
    {
        p.setPrepareFunction ([this] (const juce::dsp::ProcessSpec& s)
        {
            preparedRates.push_back (s.sampleRate);
            lastMaxBlock = s.maximumBlockSize;
        });
        p.setProcessFunction ([this] (const juce::dsp::ProcessContextReplacing<float>& c)
        {
            lastBlockLength = c.getOutputBlock().getNumSamples();
            lastChannels = c.getOutputBlock().getNumChannels();
            ++calls;
        });
    }
};
} // namespace

TEST (OversampledLambdaProcessor, StaysAtHostRateWithUnityGainAtIndexZero)
{
    OversampledLambdaProcessor p;
    Recorder r;
    r.attach (p);
    p.prepare ({ 44100.0, 256, 2 });
    // The fade lasts 0.2 s: 0.2 * 44100 = 8820 steps.
    EXPECT_EQ (p.getFade().getStepsPerRamp(), 8820);

    Buffer b (2, 256);
    b.run (p);
    EXPECT_EQ (r.lastBlockLength, 256u);
    EXPECT_EQ (b.channel (0)[255], 1.0f);
    EXPECT_EQ (b.channel (1)[0], 1.0f);
}

// 0 -> 2 at 48 kHz: fade out over 9600 host samples, switch at the zero sample (prepare sees 192 kHz), fade in
// over 9600 samples while processing at 4x. Nothing allocates on the way.
TEST (OversampledLambdaProcessor, SwitchFadesOutPreparesAtTheNewRateAndFadesIn)
{
    OversampledLambdaProcessor p;
    Recorder r;
    r.attach (p);
    p.prepare ({ 48000.0, 480, 2 });
    EXPECT_EQ (p.getFade().getStepsPerRamp(), 9600);
    // Drops whatever prepare itself reported, so the single entry expected below can only come
    // from the switch.
    r.preparedRates.clear();

    p.setRequestedFactorIndex (2);
    Buffer b (2, 480);
    std::vector<float> out;

    // 45 blocks are 21600 samples: 9600 fading out, 9600 fading in and 2400 at full gain.
    for (int block = 0; block < 45; ++block)
    {
        // Refilled each time because run overwrites its input; otherwise the gains of successive
        // blocks would multiply.
        b.fill (1.0f);
        EXPECT_NO_ALLOCATION (b.run (p));
        out.insert (out.end(), b.channel (0), b.channel (0) + 480);

        if (block == 19) // the fade ends on the last sample of the 20th block
        {
            // The last process call still had the host length: the switch follows this block's
            // audio, and 4x processing starts with the next block.
            EXPECT_EQ (r.lastBlockLength, 480u);
            ASSERT_EQ (r.preparedRates.size(), 1u);
            EXPECT_EQ (r.preparedRates[0], 192000.0);
            EXPECT_EQ (r.lastMaxBlock, 480u * 4); // the longest block the process function will see
            EXPECT_EQ (p.getCurrentFactorIndex(), 2);
        }
    }

    EXPECT_EQ (out[9599], 0.0f);
    EXPECT_GT (out[9598], 0.0f);
    // Step 4800 of 9600, hence half gain.
    EXPECT_NEAR (out[4799], 0.5f, 1e-3f);
    EXPECT_EQ (r.lastBlockLength, 480u * 4);
    EXPECT_EQ (r.lastChannels, 2u);
    // Fading in over the 4x round trip of DC.
    EXPECT_NEAR (out[9599 + 4800], 0.5f, 1e-3f);
    EXPECT_NEAR (out[9599 + 9600], 1.0f, 1e-3f);
    EXPECT_NEAR (out.back(), 1.0f, 1e-4f);
}

TEST (OversampledLambdaProcessor, WithoutAProcessFunctionThereIsNoFadeAndNoSwitch)
{
    OversampledLambdaProcessor p;
    std::vector<double> rates;
    p.setPrepareFunction ([&] (const juce::dsp::ProcessSpec& s) { rates.push_back (s.sampleRate); });
    p.prepare ({ 48000.0, 480, 2 });
    rates.clear();

    p.setRequestedFactorIndex (1);
    Buffer b (2, 480);
    // 24000 samples, more than twice the 9600 a fade would take, so a pending switch would have
    // had time to happen.
    for (int i = 0; i < 50; ++i)
        b.run (p);

    EXPECT_EQ (p.getCurrentFactorIndex(), 0);
    EXPECT_EQ (p.getFade().getCurrent(), 1.0f);
    EXPECT_TRUE (rates.empty());
    // The buffer is never refilled, so a gain below 1 in any of the 50 runs would still show here.
    EXPECT_EQ (b.channel (0)[0], 1.0f);
}

TEST (OversampledLambdaProcessor, RequestedIndexIsClampedAndSwitchWorksWithoutPrepareFunction)
{
    OversampledLambdaProcessor p;
    p.setRequestedFactorIndex (-2);
    EXPECT_EQ (p.getRequestedFactorIndex(), 0);
    p.setRequestedFactorIndex (7);
    EXPECT_EQ (p.getRequestedFactorIndex(), 3);

    long calls = 0;
    size_t length = 0;
    p.setProcessFunction ([&] (const juce::dsp::ProcessContextReplacing<float>& c)
    {
        ++calls;
        length = c.getOutputBlock().getNumSamples();
    });
    p.prepare ({ 1000.0, 10, 1 }); // 200-sample fade
    p.setRequestedFactorIndex (3);

    Buffer mono (1, 10);
    // 300 samples, past the 200 of the fade out. The 10 host samples of a block then reach the
    // process function as 80, eight times as many.
    for (int i = 0; i < 30; ++i)
        mono.run (p);
    EXPECT_EQ (p.getCurrentFactorIndex(), 3);
    EXPECT_EQ (length, 80u);
}

// Host blocks longer than the prepared maximum are split, never reallocated.
TEST (OversampledLambdaProcessor, LongBlocksAreSplitWithoutAllocation)
{
    OversampledLambdaProcessor p;
    Recorder r;
    r.attach (p);
    p.prepare ({ 1000.0, 64, 2 });
    p.setRequestedFactorIndex (1);

    Buffer b (2, 64);
    // 640 samples cover a 200-sample fade out and the fade in after it, so the factor is settled
    // before calls are counted.
    for (int i = 0; i < 10; ++i)
        b.run (p);
    ASSERT_EQ (p.getCurrentFactorIndex(), 1);

    Buffer longBlock (3, 200);
    r.calls = 0;
    EXPECT_NO_ALLOCATION (longBlock.run (p));
    EXPECT_EQ (r.calls, 4); // 64 + 64 + 64 + 8
    // The last piece has 8 host samples, which are 16 at 2x.
    EXPECT_EQ (r.lastBlockLength, 16u);
    EXPECT_EQ (r.lastChannels, 2u);
    EXPECT_EQ (longBlock.channel (2)[150], 1.0f); // third channel untouched
}

// The amp core as the owner's function: the whole switch path, including its re-prepare, is allocation-free.
TEST (OversampledLambdaProcessor, AmpCoreOwnerSwitchesWithoutAllocation)
{
    AmpCoreSettings settings;
    settings.hasPoweramp = true;
    // The core is given the address of settings, which is therefore declared first and outlives
    // it.
    AmpCoreStereo core (&settings);
    OversampledLambdaProcessor p;
    p.setPrepareFunction ([&] (const juce::dsp::ProcessSpec& s) { core.prepare ((float) s.sampleRate); });
    p.setProcessFunction ([&] (const juce::dsp::ProcessContextReplacing<float>& c) { core.process (c.getOutputBlock()); });
    p.prepare ({ 16000.0, 32, 2 }); // 3200-sample fade

    Buffer b (2, 32);
    // The order goes both up and down in factor and ends back at the host rate.
    for (int index : { 3, 1, 2, 0 })
    {
        p.setRequestedFactorIndex (index);
        // 7040 samples per index, more than the 6400 of fading out and in again, so each request
        // meets a settled processor.
        for (int i = 0; i < 220; ++i)
        {
            for (int s = 0; s < 32; ++s)
                b.channel (0)[s] = b.channel (1)[s] = 0.1f * std::sin (0.3f * (float) (s + 32 * i));
            EXPECT_NO_ALLOCATION (b.run (p));
        }
        EXPECT_EQ (p.getCurrentFactorIndex(), index);
        // Shows that the prepare function really ran with the new rate, not just that the index
        // moved: index 3 gives 16000 * 8 = 128000.
        EXPECT_EQ (core.left.sampleRate, 16000.0f * (float) OversampledLambdaProcessor::factorTable[(size_t) index]);
        EXPECT_TRUE (std::isfinite (b.channel (1)[31]));
    }
}
