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

    EXPECT_EQ (conv.getEngineB().getCurrentIRSize(), 1024);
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
    EXPECT_EQ (conv.getEngineB().getCurrentIRSize(), 2229);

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
        EXPECT_EQ (conv.getEngineA().getCurrentIRSize(), length);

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

// Host blocks up to 128 run both responses as direct FIRs; they play what the engines play for larger blocks,
// at both rates, in uneven blocks, on each side of a stereo block.
TEST (FixedIRConvolver, DirectFirsPlayAsTheEngines)
{
    const auto table = makeTable (1.0f);
    for (const double rate : { 44100.0, 96000.0 })
    {
        FixedIRConvolver direct (table.data(), 768), engines (table.data(), 768);
        direct.prepare (rate, { rate, 64, 2 });
        engines.prepare (rate, { rate, 512, 2 });
        ASSERT_TRUE (direct.runsDirect());
        ASSERT_FALSE (engines.runsDirect());

        const int length = 6000;
        juce::AudioBuffer<float> a (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                a.setSample (c, i, (float) std::sin (0.37 * i * (c + 1)) * (i % 97 == 0 ? 1.0f : 0.2f));
        auto b = a;

        const auto run = [] (FixedIRConvolver& conv, juce::AudioBuffer<float>& buffer, std::initializer_list<int> sizes) {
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
                    conv.processIrA (context);
                    conv.process (context);
                    start += n;
                }
        };
        run (direct, a, { 64, 1, 17, 200 });
        run (engines, b, { 512 });

        const float peak = b.getMagnitude (0, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), 1e-5f * peak) << rate << " Hz, channel " << c << ", sample " << i;
    }
}
