#include "dsp/SpringReverb.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// The channel defaults as the fifteen construction numbers.
constexpr std::array<float, 15> defaultSettings { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 473.98f, 0.06f, 1.0f,
                                                  1.0f, 1.0f, 0.5f, 0.6f, 62.21f, 40.0f, 40.0f };

juce::AudioBuffer<float> noiseBuffer (int channels, int samples, float level, unsigned seed = 11)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, dist (rng));
    return b;
}
} // namespace

TEST (SpringReverb, WetZeroGivesDryTimesInput)
{
    auto reverb = std::make_unique<SpringReverb> (defaultSettings);
    reverb->prepare (48000.0, 2);
    reverb->dryGain = 0.8f;
    ASSERT_EQ (reverb->wetGain, 0.0f);

    auto buffer = noiseBuffer (2, 2048, 0.9f);
    const auto input = buffer;
    juce::dsp::AudioBlock<float> block (buffer);
    EXPECT_NO_ALLOCATION (reverb->process (block));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (buffer.getSample (c, i), 0.8f * input.getSample (c, i));
}

TEST (SpringReverb, SpringDelaysKeepTheirSampleCountsAtEveryRate)
{
    auto reverb = std::make_unique<SpringReverb> (defaultSettings);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        reverb->prepare (rate, 2);
        for (const auto& channel : reverb->channels)
        {
            EXPECT_EQ (channel.d1.delaySamples, 2205) << rate;
            EXPECT_EQ (channel.d2.delaySamples, 2937) << rate;
            EXPECT_EQ (channel.d3.delaySamples, 3876) << rate;
            EXPECT_EQ (channel.d4.delaySamples, 3016) << rate;
        }
    }
}

TEST (SpringReverb, OneChannelBlockTouchesChannelZeroOnly)
{
    auto reverb = std::make_unique<SpringReverb> (defaultSettings);
    reverb->prepare (44100.0, 1);
    reverb->wetGain = 1.0f;

    auto buffer = noiseBuffer (1, 4096, 0.5f);
    juce::dsp::AudioBlock<float> block (buffer);
    reverb->process (block);

    EXPECT_GT (buffer.getMagnitude (0, 0, 4096), 0.0f);
    const auto& right = reverb->channels[1];
    EXPECT_EQ (right.d4.lastOutput, 0.0f);
    EXPECT_EQ (right.tankB.lastWetLeft, 0.0f);
    EXPECT_EQ (right.bandPass1.envelope, 0.0f);
}

TEST (SpringReverb, BandPassCentreFollowsTheSideLevel)
{
    struct Case { float sideLevel, depth, expectedCentre; };
    for (const auto& c : { Case { 0.01f, 0.5f, 2755.2f },            // -40 dB: below the threshold
                           Case { 1.0f, 0.5f, 0.5f * 24020.0f },     // full scale
                           Case { 1.0f, 1.0f, 24020.0f } })          // above Nyquist: designed at 0.45 x rate
    {
        // Silence in, the side block alternating at the level: the first band-pass follows the side.
        auto reverb = std::make_unique<SpringReverb> (defaultSettings);
        reverb->prepare (44100.0, 1);
        auto& bp = reverb->channels[0].bandPass1;
        bp.prepare (44100.0f, 2755.2f, c.depth);

        const int length = 44100 * 3, block = 512;
        juce::AudioBuffer<float> buffer (1, length), side (1, length);
        buffer.clear();
        for (int i = 0; i < length; ++i)
            side.setSample (0, i, (i & 1) ? c.sideLevel : -c.sideLevel);
        const juce::dsp::AudioBlock<float> all (buffer);
        const juce::dsp::AudioBlock<const float> allSide (side.getArrayOfReadPointers(), 1, (size_t) length);
        for (int start = 0; start < length; start += block)
        {
            const auto m = (size_t) std::min (block, length - start);
            const auto sideBlock = allSide.getSubBlock ((size_t) start, m);
            reverb->process (all.getSubBlock ((size_t) start, m), &sideBlock);
        }
        EXPECT_NEAR (bp.getCentreFrequency(), c.expectedCentre, 0.01f * c.expectedCentre) << c.sideLevel << ", " << c.depth;
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << i;
    }
}

TEST (SpringReverb, FullScaleInputForTenSecondsStaysBounded)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        auto reverb = std::make_unique<SpringReverb> (defaultSettings); // band-pass 1 depth 1: 24020 Hz
        reverb->prepare (rate, 1);
        reverb->wetGain = 1.0f;

        juce::AudioBuffer<float> buffer (1, 4800);
        float peak = 0.0f;
        const int blocks = (int) (rate * 10.0 / 4800.0);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 4800; ++i)
                buffer.setSample (0, i, (i / 40) % 2 ? 1.0f : -1.0f); // full-scale square wave
            juce::dsp::AudioBlock<float> block (buffer);
            reverb->process (block);
            peak = std::max (peak, buffer.getMagnitude (0, 0, 4800));
        }
        EXPECT_TRUE (std::isfinite (peak)) << rate;
        EXPECT_LT (peak, 50.0f) << rate;
    }
}

// A stereo block runs the four tanks as the lanes of one vector network; a one-channel block runs its tanks
// one pair at a time, as do stereo blocks once the two channels' tanks are out of step. The channels are
// alike and independent, so each channel of a stereo engine must equal a one-channel engine fed that side,
// sample for sample, and so must an engine whose tanks were put out of step by a one-channel block first.
TEST (SpringReverb, TankLanesGiveTheValuesOfTheTankPairs)
{
    constexpr int length = 3000, block = 256;
    const auto input = noiseBuffer (2, length, 0.5f, 21);

    auto run = [&] (SpringReverb& reverb, juce::AudioBuffer<float>& buffer, int from)
    {
        juce::dsp::AudioBlock<float> all (buffer);
        for (int start = from; start < length; start += block)
            reverb.process (all.getSubBlock ((size_t) start, (size_t) std::min (block, length - start)));
    };
    auto engine = []
    {
        auto reverb = std::make_unique<SpringReverb> (defaultSettings);
        reverb->prepare (48000.0, 2);
        reverb->wetGain = 1.0f;
        return reverb;
    };

    auto stereo = engine();
    auto both = input;
    run (*stereo, both, 0);

    for (int side = 0; side < 2; ++side)
    {
        auto mono = engine();
        juce::AudioBuffer<float> one (1, length);
        one.copyFrom (0, 0, input, side, 0, length);
        run (*mono, one, 0);
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (both.getSample (side, i), one.getSample (0, i)) << "side " << side << ", sample " << i;
    }

    // One block of the left side alone, then stereo: the right tanks lag the left ones by that block.
    auto lagging = engine();
    auto late = input;
    {
        juce::AudioBuffer<float> first (late.getArrayOfWritePointers(), 1, block);
        juce::dsp::AudioBlock<float> firstBlock (first);
        lagging->process (firstBlock);
    }
    run (*lagging, late, block);
    for (int i = 0; i < length; ++i)
        ASSERT_EQ (late.getSample (0, i), both.getSample (0, i)) << "sample " << i;
    EXPECT_GT (late.getMagnitude (1, block, length - block), 0.0f);
}

// One signal on both channels runs channel 0's own stages and channel 1 takes their output, then their state
// where the signals part (here at a block of channel 0 alone, which channel 1 sits out, then two signals):
// each channel plays what it plays in an engine whose other channel hears something else throughout.
TEST (SpringReverb, ChannelsOnOneSignalPlayWhatEachPlaysBesideAnother)
{
    constexpr int n = 3000;
    const auto shared = noiseBuffer (1, n, 0.7f, 1);
    const auto other = noiseBuffer (4, n, 0.7f, 2);

    // Per engine: the two channels of the first stretch, channel 0 of the mono block, the last stretch.
    struct Feed
    {
        const float* first[2];
        const float* mono;
        const float* last[2];
    };
    const Feed feeds[] = {
        { { shared.getReadPointer (0), shared.getReadPointer (0) }, other.getReadPointer (0), { other.getReadPointer (1), other.getReadPointer (2) } },
        { { shared.getReadPointer (0), other.getReadPointer (3) }, other.getReadPointer (0), { other.getReadPointer (1), other.getReadPointer (0) } },
        { { other.getReadPointer (3), shared.getReadPointer (0) }, other.getReadPointer (1), { other.getReadPointer (0), other.getReadPointer (2) } },
    };

    juce::AudioBuffer<float> outputs[3];
    for (int e = 0; e < 3; ++e)
    {
        auto reverb = std::make_unique<SpringReverb> (defaultSettings);
        reverb->prepare (48000.0, 2);
        reverb->wetGain = 1.0f;
        outputs[e].setSize (2, 3 * n);
        outputs[e].clear();
        for (int c = 0; c < 2; ++c)
        {
            outputs[e].copyFrom (c, 0, feeds[e].first[c], n);
            outputs[e].copyFrom (c, 2 * n, feeds[e].last[c], n);
        }
        outputs[e].copyFrom (0, n, feeds[e].mono, n);

        juce::dsp::AudioBlock<float> whole (outputs[e]);
        for (int start = 0; start < 3 * n; start += 500)
        {
            if (start == n / 2) // the owners' settings reach both channels
                for (auto& channel : reverb->channels)
                    channel.p[12] = 0.6f;
            const bool mono = start >= n && start < 2 * n;
            auto block = whole.getSubBlock ((size_t) start, 500);
            EXPECT_NO_ALLOCATION (reverb->process (mono ? block.getSingleChannelBlock (0) : block));
        }
    }

    const auto sameChannel = [&] (int e, int c, int f, int d)
    {
        return std::equal (outputs[e].getReadPointer (c), outputs[e].getReadPointer (c) + 3 * n, outputs[f].getReadPointer (d));
    };
    EXPECT_TRUE (sameChannel (0, 0, 1, 0));
    EXPECT_TRUE (sameChannel (0, 1, 2, 1));
    EXPECT_FALSE (sameChannel (0, 0, 0, 1));
}
