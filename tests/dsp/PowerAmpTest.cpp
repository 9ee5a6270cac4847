#include "dsp/PowerAmp.h"

#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ModellingDSP::BrastokDSP;

TEST (PowerAmp, MasterSetsShelfCutsAndPresenceFactor)
{
    struct Case { float master, factor, shelfA, shelfB; };
    const Case cases[] = { { 0.3f, 1.0f, 0.0f, 0.0f },
                           { 0.5f, 1.0f, 0.0f, 0.0f },
                           { 0.75f, 0.55f, -20.0f, -6.0f },
                           { 1.0f, 0.1f, -40.0f, -12.0f },
                           { 1.5f, 0.1f, -40.0f, -12.0f } };

    for (const auto& c : cases)
    {
        PowerAmp amp;
        amp.setParameter (13, c.master);
        EXPECT_NEAR (amp.getMasterFactor(), c.factor, 1e-6f) << c.master;
        EXPECT_NEAR (amp.getShelfA().getParameter (3), c.shelfA, 1e-4f) << c.master;
        EXPECT_NEAR (amp.getShelfB().getParameter (3), c.shelfB, 1e-4f) << c.master;
        EXPECT_FLOAT_EQ (amp.getParameter (13), c.master);
    }
}

TEST (PowerAmp, ModeOnePresenceAddsDoubledBandPassWithWeight)
{
    PowerAmp amp;
    amp.setParameter (6, 1.0f);
    amp.setParameter (9, 2.0f);
    EXPECT_FLOAT_EQ (amp.getPresenceDepthWeight(), 1.3f);
    EXPECT_EQ (amp.getPresenceFilter().getParameter (2), 3.0f);

    amp.setParameter (1, 0.5f); // input gain below 1 weighs the terms by itself
    EXPECT_FLOAT_EQ (amp.getPresenceDepthWeight(), 0.5f);
    amp.setParameter (1, 1.0f);
    amp.setParameter (6, 2.0f); // shelving mode: 0.4 of the boost, shelf types
    EXPECT_FLOAT_EQ (amp.getPresenceDepthWeight(), 1.12f);
    EXPECT_EQ (amp.getPresenceFilter().getParameter (2), 8.0f);
    EXPECT_EQ (amp.getDepthFilter().getParameter (2), 7.0f);

    // With mode 1, bypass returns input gain x (x + presence x band-pass + depth x band-pass).
    PowerAmp bypassed;
    Filter reference;
    reference.setParameter (2, 3.0f);
    reference.setParameter (0, 1000.0f);
    reference.setParameter (1, 0.55f);
    reference.prepare (44100.0f);
    bypassed.setParameter (6, 1.0f);
    bypassed.setParameter (9, 2.0f);
    bypassed.setParameter (36, 1.0f);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int i = 0; i < 256; ++i)
    {
        const float x = dist (rng);
        const float bp = reference.processSample (x);
        ASSERT_NEAR (bypassed.processSample (x), x + 2.0f * bp, 1e-5f) << i;
    }
}

TEST (PowerAmp, BypassModeZeroIsInputGain)
{
    PowerAmp amp;
    amp.setParameter (36, 1.0f);
    amp.setParameter (1, 0.7f);
    for (const float x : { -0.9f, 0.0f, 0.3f, 2.0f })
        EXPECT_FLOAT_EQ (amp.processSample (x), 0.7f * x);

    amp.setParameter (36, 0.5f); // anything but exactly 1 switches bypass off
    EXPECT_EQ (amp.getParameter (36), 0.0f);
}

TEST (PowerAmp, ExtraFilterUseAndType)
{
    struct Case { float value; float type; float use; };
    const Case cases[] = { { 1.0f, 10.0f, 1.0f }, { 2.0f, 9.0f, 2.0f }, { 3.0f, 2.0f, 3.0f }, { 4.0f, 9.0f, 4.0f }, { 0.0f, 9.0f, 0.0f } };

    for (const auto& c : cases)
    {
        PowerAmp amp;
        amp.setParameter (33, c.value);
        EXPECT_EQ (amp.getExtraFilter().getParameter (2), c.type) << c.value;
        EXPECT_EQ (amp.getParameter (33), c.use) << c.value;
    }
}

TEST (PowerAmp, PresenceByNameKeepsFilterGain)
{
    PowerAmp amp;
    amp.setParameter ("presence", 3.0f);
    EXPECT_EQ (amp.getParameter (9), 3.0f);
    EXPECT_EQ (amp.getPresenceFilter().getParameter (3), 0.0f);
    amp.setParameter (9, 4.0f);
    EXPECT_EQ (amp.getPresenceFilter().getParameter (3), 4.0f);

    amp.setParameter ("presenceFreq", 2500.0f);
    EXPECT_EQ (amp.getParameter (8), 2500.0f);
    amp.setParameter ("def", 1.9f);
    EXPECT_EQ (amp.getParameter (0), 1.0f);
}

TEST (PowerAmp, ParametersReadBack)
{
    // Plain stores: index -> value read back unchanged.
    const int plain[] = { 1, 2, 3, 4, 5, 7, 8, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 30, 31, 32, 34, 35 };
    PowerAmp amp;
    for (const int index : plain)
    {
        const float value = 0.3f + 0.01f * (float) index;
        amp.setParameter (index, value);
        EXPECT_FLOAT_EQ (amp.getParameter (index), value) << index;
    }
    amp.setParameter (26, 0.2f);
    EXPECT_EQ (amp.getParameter (26), 1.0f);
    amp.setParameter (37, 5.0f); // ignored
    EXPECT_EQ (amp.getParameter (37), 0.0f);
}

TEST (PowerAmp, BothModelsStayFiniteAndDoNotAllocate)
{
    for (const float model : { 0.0f, 1.0f })
    {
        PowerAmp amp;
        amp.setParameter (0, model);
        amp.setParameter (6, 1.0f);
        amp.setParameter (9, 1.5f);
        amp.setParameter (14, 2.0f);
        amp.setParameter (26, 1.0f);
        amp.setParameter (33, 2.0f);
        amp.setParameter (34, 0.1f);
        amp.prepare (48000.0f);

        float peak = 0.0f;
        EXPECT_NO_ALLOCATION ({
            amp.setParameter (13, 0.9f);
            amp.setParameter (8, 3000.0f);
            for (int i = 0; i < 4800; ++i)
            {
                const float y = amp.processSample (0.8f * std::sin (0.05f * (float) i));
                ASSERT_TRUE (std::isfinite (y)) << model;
                peak = std::max (peak, std::abs (y));
            }
        });
        EXPECT_GT (peak, 0.01f) << model;
    }
}

TEST (PowerAmp, ArctangentModelWithZeroDriveStaysFinite)
{
    PowerAmp amp;
    amp.setParameter (0, 1.0f);
    amp.setParameter (1, 0.0f); // input gain 0 is the arctangent drive
    amp.setParameter (34, 0.5f);
    for (int i = 0; i < 512; ++i)
    {
        const float x = std::sin (0.01f * (float) i);
        const float y = amp.processSample (x);
        ASSERT_TRUE (std::isfinite (y));
        EXPECT_NEAR (y, 0.5f * std::atan (x), 1e-3f); // only the dry arctangent remains
    }
}

TEST (PowerAmpSingle, KnobMappings)
{
    PowerAmpSingle amp;
    amp.setParameter (12, 0.25f);
    EXPECT_FLOAT_EQ (amp.getParameter (12), 0.5f);
    amp.setParameter (12, 1.0f);
    EXPECT_NEAR (amp.getParameter (12), 1.9953f, 1e-4f);
    amp.setParameter (11, 0.75f);
    EXPECT_NEAR (amp.getParameter (11), std::pow (10.0f, 3.0f / 20.0f), 1e-5f);

    // Master curve around the unity position t = 0.5 with a 6 dB maximum boost.
    amp.setParameter (0, 6.0f);
    struct Case { float p, master, output; };
    const Case cases[] = { { 0.25f, 0.50119f, 1.0f },
                           { 0.1f, std::pow (10.0f, -9.6f / 20.0f) * 0.4f, 1.0f },
                           { 0.5f, 1.0f, 1.0f },
                           { 1.0f, 1.99526f, 0.70795f },
                           { 0.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        amp.setParameter (9, c.p);
        EXPECT_NEAR (amp.getMaster(), c.master, 1e-4f) << c.p;
        EXPECT_NEAR (amp.getOutputGain(), c.output, 1e-4f) << c.p;
        EXPECT_FLOAT_EQ (amp.getParameter (9), c.p);
    }

    // Continuous at t / 2 from both sides.
    amp.setParameter (9, 0.2499f);
    const float below = amp.getMaster();
    amp.setParameter (9, 0.25f);
    EXPECT_NEAR (below, amp.getMaster(), 1e-3f);
}

TEST (PowerAmpSingle, ProcessesAsymmetricallyWithoutAllocation)
{
    PowerAmpSingle amp;
    amp.prepare (48000.0f);
    amp.setParameter (10, 0.5f);
    float maxPos = 0.0f, maxNeg = 0.0f;
    EXPECT_NO_ALLOCATION ({
        amp.setParameter (9, 0.8f);
        for (int i = 0; i < 9600; ++i)
        {
            const float y = amp.processSample (3.0f * std::sin (0.02f * (float) i));
            ASSERT_TRUE (std::isfinite (y));
            maxPos = std::max (maxPos, y);
            maxNeg = std::min (maxNeg, y);
        }
    });
    EXPECT_GT (maxPos, 0.0f);
    EXPECT_LT (maxNeg, 0.0f);
    EXPECT_LE (maxPos, 0.5f * 0.5f / 0.11f + 1e-4f); // output tanh bounds each half
}

TEST (PowerAmpSingle, StereoBlockMatchesProcessSampleToTheBit)
{
    // The block path (filters side by side, each tanh over a chunk) against processSample per side, over
    // chunk edges and a ragged end, with and without the presence/depth split and the master above and
    // below unity; also a mono block.
    struct Case { float presenceDepth, masterKnob; };
    for (const Case c : { Case { 1.0f, 0.9f }, Case { 1.0f, 0.3f }, Case { 0.0f, 0.9f }, Case { 0.0f, 0.3f } })
        for (const int channels : { 2, 1 })
        {
            StereoProcessor<PowerAmpSingle> block;
            PowerAmpSingle single[2];
            auto voice = [&c] (PowerAmpSingle& amp) {
                amp.prepare (96000.0f);
                amp.setParameter (0, 6.0f);
                amp.setParameter (1, 0.4f);
                amp.setParameter (4, c.presenceDepth);
                amp.setParameter (10, 0.7f);
                amp.setParameter (9, c.masterKnob);
            };
            for (auto* amp : block.processors)
                voice (*amp);
            for (auto& amp : single)
                voice (amp);

            constexpr int n = 150;
            juce::AudioBuffer<float> buffer (channels, n);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, (ch == 0 ? 4.0f : 0.3f) * std::sin (0.07f * (float) (i + 11 * ch)));
            juce::AudioBuffer<float> input (buffer);
            block.process (juce::dsp::AudioBlock<float> (buffer));
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), single[ch].processSample (input.getSample (ch, i)))
                        << "presence/depth " << c.presenceDepth << " master " << c.masterKnob << " channel " << ch << " sample " << i;
        }
}
