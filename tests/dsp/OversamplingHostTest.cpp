#include "dsp/OversamplingHost.h"
#include "dsp/PairRuns.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// Identity block that records its rate and how many samples it saw.
struct ProbeBlock
{
    void prepare (float sampleRate) { preparedRate = sampleRate; ++prepareCount; }
    float processSample (float x) { ++samples; return x; }

    float preparedRate = 0.0f;
    int prepareCount = 0;
    long samples = 0;
};

using ProbeHost = StereoProcessorOversampled<ProbeBlock>;

struct StereoBuffer
{
    StereoBuffer (int channels, int n) : data ((size_t) (channels * n), 1.0f), numChannels (channels), numSamples (n)
    {
        for (int c = 0; c < channels; ++c)
            pointers.push_back (data.data() + c * n);
    }

    void fill (float v) { std::fill (data.begin(), data.end(), v); }
    juce::dsp::AudioBlock<float> block() { return { pointers.data(), (size_t) numChannels, (size_t) numSamples }; }
    float* channel (int c) { return pointers[(size_t) c]; }

    std::vector<float> data;
    std::vector<float*> pointers;
    int numChannels, numSamples;
};

void run (ProbeHost& host, StereoBuffer& buffer)
{
    auto block = buffer.block();
    host.process (juce::dsp::ProcessContextReplacing<float> (block));
}
} // namespace

TEST (OversamplingHost, FadeLengthAndOversampledRates)
{
    struct Case { double rate; int index; int fadeSteps; float expectedRate; };
    const Case cases[] = {
        { 44100.0, 0, 2205, 44100.0f },
        { 48000.0, 0, 2400, 48000.0f },
        { 48000.0, 4, 2400, 768000.0f },
        { 44100.5, 1, 2205, 88201.0f }, // whole hertz
    };

    for (const auto& c : cases)
    {
        ProbeHost host;
        host.setFactorIndex (c.index);
        host.prepare ({ c.rate, 256, 2 });
        EXPECT_EQ (host.getFade().getStepsPerRamp(), c.fadeSteps) << c.rate;
        EXPECT_EQ (host.processors[0]->preparedRate, c.expectedRate) << c.rate << " index " << c.index;
        EXPECT_EQ (host.processors[1]->preparedRate, c.expectedRate);
    }
}

TEST (OversamplingHost, FactorIndexIsClampedAndTheSameIndexDoesNothing)
{
    ProbeHost host;
    host.prepare ({ 48000.0, 64, 2 });

    host.setFactorIndex (0);
    EXPECT_EQ (host.getFade().getTarget(), 1.0f);
    EXPECT_FALSE (host.getFade().isRamping());

    host.setFactorIndex (-3);
    EXPECT_EQ (host.getFactorIndex(), 0);
    EXPECT_FALSE (host.getFade().isRamping());

    host.setFactorIndex (9);
    EXPECT_EQ (host.getFactorIndex(), 4);
    EXPECT_EQ (host.getFade().getTarget(), 0.0f);
}

// 0 -> 2 (4x) at 48 kHz with a DC input: silent within 50 ms, one cleared block, back to 1 within 50 ms.
TEST (OversamplingHost, FactorChangeFadesOutSwitchesAndFadesIn)
{
    ProbeHost host;
    host.prepare ({ 48000.0, 480, 2 });
    StereoBuffer buffer (2, 480);

    run (host, buffer);
    EXPECT_EQ (buffer.channel (0)[100], 1.0f);

    host.setFactorIndex (2);

    std::vector<float> out;
    int clearedBlocks = 0;
    for (int b = 0; b < 20; ++b)
    {
        buffer.fill (1.0f);
        EXPECT_NO_ALLOCATION (run (host, buffer));
        bool allZero = true;
        for (int i = 0; i < 480; ++i)
        {
            out.push_back (buffer.channel (0)[i]);
            EXPECT_EQ (buffer.channel (1)[i], buffer.channel (0)[i]);
            allZero = allZero && buffer.channel (0)[i] == 0.0f;
        }
        clearedBlocks += allZero ? 1 : 0;
    }

    // Within 50 ms the gain reaches 0 (the oversampled round trip of DC settles to 1 well before).
    size_t firstZero = 0;
    while (firstZero < out.size() && out[firstZero] != 0.0f)
        ++firstZero;
    EXPECT_LE (firstZero, 2400u);
    EXPECT_GE (firstZero, 2399u);
    EXPECT_NEAR (out[1200], 0.5f, 0.05f);

    // The switch block is cleared (the fade's zero sample ends the previous block, then one full block).
    EXPECT_EQ (clearedBlocks, 1);
    // The fade-out plays at the old factor: the blocks ran 480 samples each until the switch block.
    EXPECT_EQ (host.processors[0]->samples, 480 + (long) (firstZero / 480 + 1) * 480 + (long) (20 - firstZero / 480 - 1) * 1920);
    EXPECT_EQ (host.processors[0]->preparedRate, 192000.0f);

    // The fade-in starts with the cleared block and is back at 1 within the next 50 ms.
    const size_t switchStart = (firstZero / 480 + 1) * 480;
    EXPECT_NEAR (out[switchStart + 1199], 0.5f, 0.01f);
    EXPECT_NEAR (out[switchStart + 2399], 1.0f, 1e-3f);
    EXPECT_NEAR (out.back(), 1.0f, 1e-4f);
    EXPECT_EQ (host.getIndexInUse(), 2);
}

TEST (OversamplingHost, FactorZeroProcessesInPlaceAndMonoRunsTheFirstBlockOnly)
{
    ProbeHost host;
    host.prepare ({ 44100.0, 64, 2 });

    StereoBuffer mono (1, 64);
    run (host, mono);
    EXPECT_EQ (host.processors[0]->samples, 64);
    EXPECT_EQ (host.processors[1]->samples, 0);

    host.setFactorIndex (3);
    for (int b = 0; b < 60; ++b)
        run (host, mono);
    host.processors[0]->samples = 0;
    run (host, mono);
    EXPECT_EQ (host.processors[0]->samples, 64 * 8);
    EXPECT_EQ (host.processors[1]->samples, 0);
}

// Blocks longer than the prepared maximum run in chunks: same result as one prepared-size block, no
// allocation, also through the switch to 2x; channels past the prepared two are left alone outside the
// switch block.
TEST (OversamplingHost, LongBlocksAndExtraChannelsAreSafe)
{
    ProbeHost chunked, whole;
    chunked.prepare ({ 44100.0, 64, 2 });
    whole.prepare ({ 44100.0, 1000, 2 });
    chunked.setFactorIndex (1);
    whole.setFactorIndex (1);

    StereoBuffer a (2, 1000), b (4, 1000);
    for (int round = 0; round < 8; ++round)
    {
        for (int i = 0; i < 1000; ++i)
        {
            const float v = std::sin (0.05f * (float) (i + 1000 * round));
            a.channel (0)[i] = a.channel (1)[i] = b.channel (0)[i] = b.channel (1)[i] = v;
            b.channel (2)[i] = b.channel (3)[i] = 0.25f;
        }

        run (whole, a);
        EXPECT_NO_ALLOCATION (run (chunked, b));

        for (int i = 0; i < 1000; ++i)
        {
            ASSERT_FLOAT_EQ (b.channel (0)[i], a.channel (0)[i]) << round << ":" << i;
            if (round >= 5) // the switch block (cleared whole) lies behind
            {
                ASSERT_EQ (b.channel (2)[i], 0.25f);
                ASSERT_EQ (b.channel (3)[i], 0.25f);
            }
        }
    }
    EXPECT_EQ (chunked.getIndexInUse(), 1);
    EXPECT_EQ (chunked.getLatencyInSamples(), chunked.getEngine (1).getLatencyInSamples());
}
