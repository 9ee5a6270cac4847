#include "dsp/FixedIRConvolver.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using ModellingDSP::BrastokDSP::FixedIRConvolver;

namespace
{
// A synthetic pair: IR A a fast-decaying 2 kHz tone over all 1024 slots (so a shorter IR A shows which
// floats it read), IR B a slow 300 Hz tone, and a gain value.
std::array<float, FixedIRConvolver::tableSize> makeTable (float gainValue)
{
    std::array<float, FixedIRConvolver::tableSize> table {};
    for (int i = 0; i < 1024; ++i)
    {
        table[(size_t) i] = (float) (std::exp (-i / 200.0) * std::cos (2.0 * M_PI * 2000.0 * i / 44100.0));
        table[(size_t) (1024 + i)] = (float) (0.5 * std::exp (-i / 300.0) * std::sin (2.0 * M_PI * 300.0 * i / 44100.0));
    }
    table[2048] = gainValue;
    return table;
}

// An impulse through one of the convolver's paths; returns channel 0 (channel 1 must match).
std::vector<float> impulseResponseOf (FixedIRConvolver& conv, bool irAPath, int samples)
{
    juce::AudioBuffer<float> block (2, samples);
    block.clear();
    block.setSample (0, 0, 1.0f);
    block.setSample (1, 0, 1.0f);
    juce::dsp::AudioBlock<float> audio (block);
    juce::dsp::ProcessContextReplacing<float> context (audio);
    if (irAPath)
        conv.processIrA (context);
    else
        conv.process (context);

    for (int i = 0; i < samples; ++i)
        EXPECT_EQ (block.getSample (0, i), block.getSample (1, i));
    return { block.getReadPointer (0), block.getReadPointer (0) + samples };
}
} // namespace

TEST (FixedIRConvolver, At44100TheResponsesPassUnchangedAndProcessScalesBy0425)
{
    const auto table = makeTable (1.0f);
    FixedIRConvolver conv (table.data());
    conv.prepare (44100.0, { 44100.0, 2048, 2 });

    juce::AudioBuffer<float> irB (1, 1024);
    irB.copyFrom (0, 0, table.data() + 1024, 1024);
    const auto resampled = FixedIRConvolver::resampleImpulse (irB, 44100.0f);
    ASSERT_EQ (resampled.getNumSamples(), 1024);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (resampled.getSample (0, i), irB.getSample (0, i)) << i;

    EXPECT_EQ (conv.getPlayingLengthB(), 1024);
    const auto out = impulseResponseOf (conv, false, 2048);
    for (int i = 0; i < 2048; ++i)
        ASSERT_NEAR (out[(size_t) i], i < 1024 ? 0.425f * table[(size_t) (1024 + i)] : 0.0f, 1e-5f) << i;
}

TEST (FixedIRConvolver, At96000IrBIs2229SamplesAndTheLevelIsAbout02881)
{
    const auto table = makeTable (1.0f);
    FixedIRConvolver conv (table.data());
    conv.prepare (96000.0, { 96000.0, 512, 2 });

    juce::AudioBuffer<float> irB (1, 1024);
    irB.copyFrom (0, 0, table.data() + 1024, 1024);
    const auto resampled = FixedIRConvolver::resampleImpulse (irB, 96000.0f);
    ASSERT_EQ (resampled.getNumSamples(), 2229);
    EXPECT_EQ (conv.getPlayingLengthB(), 2229);

    // Resampled samples follow the 44.1 kHz ones scaled by sqrt (0.459375): 320 samples at 96 kHz = 147 at 44.1.
    const float r = 44100.0f / 96000.0f;
    for (int k : { 320, 640, 960 })
        EXPECT_NEAR (resampled.getSample (0, k), std::sqrt (r) * table[(size_t) (1024 + k * 147 / 320)], 2e-3f) << k;

    const float level = std::sqrt (r) * 0.425f;
    EXPECT_NEAR (level, 0.2881f, 1e-4f);
    const auto out = impulseResponseOf (conv, false, 2560);
    for (int i = 0; i < 2560; ++i)
        ASSERT_NEAR (out[(size_t) i], i < 2229 ? level * resampled.getSample (0, i) : 0.0f, 1e-5f) << i;
}

TEST (FixedIRConvolver, IrAUsesOnlyItsOwnLength)
{
    const auto table = makeTable (1.0f);
    for (int length : { 512, 768, 1024 })
    {
        FixedIRConvolver conv (table.data(), length);
        conv.prepare (44100.0, { 44100.0, 256, 2 });
        EXPECT_EQ (conv.getPlayingLengthA(), length);

        const auto out = impulseResponseOf (conv, true, 1280);
        for (int i = 0; i < 1280; ++i)
            ASSERT_NEAR (out[(size_t) i], i < length ? table[(size_t) i] : 0.0f, 1e-5f) << length << " at " << i;
    }
}

TEST (FixedIRConvolver, TheTableGainNeverChangesTheOutput)
{
    std::vector<float> reference;
    for (float gainValue : { 1.0f, 0.0f, 7.5f, -2.0f })
    {
        const auto table = makeTable (gainValue);
        FixedIRConvolver conv (table.data(), 768);
        conv.prepare (48000.0, { 48000.0, 256, 2 });
        EXPECT_EQ (conv.getGain(), gainValue);

        auto out = impulseResponseOf (conv, false, 256);
        const auto outA = impulseResponseOf (conv, true, 256);
        out.insert (out.end(), outA.begin(), outA.end());
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ (out, reference) << "gain " << gainValue;
    }
}

TEST (FixedIRConvolver, ProcessNeverAllocatesAndSplitsLongBlocks)
{
    const auto table = makeTable (1.0f);
    FixedIRConvolver conv (table.data());
    conv.prepare (44100.0, { 44100.0, 64, 2 });

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    juce::dsp::AudioBlock<float> audio (block);
    juce::dsp::ProcessContextReplacing<float> context (audio);
    EXPECT_NO_ALLOCATION (conv.process (context));
    EXPECT_NO_ALLOCATION (conv.processIrA (context));

    // A host block 20 times the prepared size gives the same response as the plain FIR.
    const auto out = impulseResponseOf (conv, false, 1280);
    for (int i = 0; i < 1280; ++i)
        ASSERT_NEAR (out[(size_t) i], i < 1024 ? 0.425f * table[(size_t) (1024 + i)] : 0.0f, 1e-5f) << i;
}

namespace
{
// Runs a stereo buffer through both of the convolver's steps (IR A, then IR B), or IR B's alone, in blocks
// of the given sizes.
void runBoth (FixedIRConvolver& conv, juce::AudioBuffer<float>& buffer, std::initializer_list<int> sizes,
              bool bypassed = false, bool withIrA = true)
{
    int start = 0;
    while (start < buffer.getNumSamples())
        for (int size : sizes)
        {
            const int n = std::min (size, buffer.getNumSamples() - start);
            if (n <= 0)
                break;
            juce::dsp::AudioBlock<float> all (buffer);
            auto part = all.getSubBlock ((size_t) start, (size_t) n);
            juce::dsp::ProcessContextReplacing<float> context (part);
            context.isBypassed = bypassed;
            if (withIrA)
                conv.processIrA (context);
            conv.process (context);
            start += n;
        }
}

// Noise with sparse peaks, different on each side.
juce::AudioBuffer<float> testSignal (int length)
{
    juce::AudioBuffer<float> a (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            a.setSample (c, i, (float) std::sin (0.37 * i * (c + 1)) * (i % 97 == 0 ? 1.0f : 0.2f));
    return a;
}

void expectClose (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float relative, const std::string& name)
{
    const float peak = b.getMagnitude (0, b.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), relative * peak) << name << ", channel " << c << ", sample " << i;
}
} // namespace

// Uniform partitions and a head with a tail of longer ones (small host blocks, long responses) play the
// plain sum, at both rates, in uneven blocks, on each side of a stereo block.
TEST (FixedIRConvolver, EveryPartitioningPlaysThePlainSum)
{
    const auto table = makeTable (1.0f);
    const int length = 3000;
    for (const double rate : { 44100.0, 96000.0 })
    {
        // Both steps as plain sums of the resampled responses, in double.
        const float scale = std::sqrt (44100.0f / (float) rate);
        const auto input = testSignal (length);
        auto expected = input;
        for (const bool irAStep : { true, false })
        {
            juce::AudioBuffer<float> raw (1, irAStep ? 768 : 1024);
            raw.copyFrom (0, 0, table.data() + (irAStep ? 0 : 1024), raw.getNumSamples());
            const auto h = FixedIRConvolver::resampleImpulse (raw, (float) rate);
            const double gain = irAStep ? scale : scale * FixedIRConvolver::outputLevel;
            const auto x = expected;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                {
                    double sum = 0.0;
                    for (int k = 0; k < std::min (i + 1, h.getNumSamples()); ++k)
                        sum += (double) h.getSample (0, k) * x.getSample (c, i - k);
                    expected.setSample (c, i, (float) (sum * gain));
                }
        }

        for (const int block : { 4, 16, 64, 512 })
        {
            FixedIRConvolver conv (table.data(), 768);
            conv.prepare (rate, { rate, (juce::uint32) block, 2 });
            auto out = input;
            runBoth (conv, out, { block, 1, 3, block / 2 + 1 });
            expectClose (out, expected, 1e-5f, std::to_string ((int) rate) + " Hz, block " + std::to_string (block));
        }
    }
}

// Against the framework's engine loaded with the same resampled responses: normalised or not, the rate
// passed equal to the process rate or not (the engine then converts the responses and, unless normalising,
// scales them by the ratio), on each path.
TEST (FixedIRConvolver, NormalisingAndRateConversionPlayAsTheFrameworkEngine)
{
    const auto table = makeTable (1.0f);
    struct Case
    {
        bool normalise;
        double rate, specRate;
        juce::uint32 block;
    };
    for (const auto& k : { Case { true, 48000.0, 48000.0, 512 }, Case { true, 44100.0, 44100.0, 8 },
                           Case { false, 44100.0, 48000.0, 256 }, Case { true, 96000.0, 88200.0, 64 } })
    {
        const auto name = std::string (k.normalise ? "normalised" : "plain") + " " + std::to_string ((int) k.rate) + " to "
                        + std::to_string ((int) k.specRate) + ", block " + std::to_string (k.block);
        const juce::dsp::ProcessSpec spec { k.specRate, k.block, 2 };
        FixedIRConvolver conv (table.data(), 512);
        conv.normalise = k.normalise;
        conv.prepare (k.rate, spec);

        juce::dsp::Convolution engines[2];
        const juce::AudioBuffer<float>* irs[] = { &conv.getIrA(), &conv.getIrB() };
        for (int e = 0; e < 2; ++e)
        {
            engines[e].loadImpulseResponse (FixedIRConvolver::resampleImpulse (*irs[e], (float) k.rate), k.rate,
                                            juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                            k.normalise ? juce::dsp::Convolution::Normalise::yes : juce::dsp::Convolution::Normalise::no);
            engines[e].prepare (spec);
        }
        EXPECT_EQ (conv.getPlayingLengthA(), engines[0].getCurrentIRSize()) << name;
        EXPECT_EQ (conv.getPlayingLengthB(), engines[1].getCurrentIRSize()) << name;

        auto a = testSignal (3000), b = a;
        runBoth (conv, a, { (int) k.block });
        const float scale = std::sqrt (44100.0f / (float) k.rate);
        for (int start = 0; start < b.getNumSamples(); start += (int) k.block)
        {
            juce::dsp::AudioBlock<float> all (b);
            auto part = all.getSubBlock ((size_t) start, std::min<size_t> (k.block, (size_t) (b.getNumSamples() - start)));
            juce::dsp::ProcessContextReplacing<float> context (part);
            engines[0].process (context);
            part.multiplyBy (scale);
            engines[1].process (context);
            part.multiplyBy (scale * FixedIRConvolver::outputLevel);
        }
        expectClose (a, b, 1e-5f, name);
    }
}

// A bypassed block passes (only the level applies) while the response's history follows it: after the
// bypass, the output is what a convolver that never was bypassed plays. IR B's step, with a tail and without.
TEST (FixedIRConvolver, BypassedBlocksPassWhileTheHistoryFollows)
{
    const auto table = makeTable (1.0f);
    for (const juce::uint32 block : { 16, 512 })
    {
        FixedIRConvolver bypassed (table.data()), plain (table.data());
        for (auto* conv : { &bypassed, &plain })
            conv->prepare (44100.0, { 44100.0, block, 2 });

        auto input = testSignal (4000);
        auto a = input, b = input;
        juce::AudioBuffer<float> head (a.getArrayOfWritePointers(), 2, 1500);
        runBoth (bypassed, head, { 100 }, true, false);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1500; ++i)
                ASSERT_EQ (a.getSample (c, i), input.getSample (c, i) * FixedIRConvolver::outputLevel) << block << ", " << i;

        juce::AudioBuffer<float> tail (a.getArrayOfWritePointers(), 2, 1500, 2500);
        runBoth (bypassed, tail, { 100 }, false, false);
        runBoth (plain, b, { 100 }, false, false);
        juce::AudioBuffer<float> expected (b.getArrayOfWritePointers(), 2, 1500, 2500);
        expectClose (tail, expected, 1e-5f, "block " + std::to_string (block));
    }
}
