#include "dsp/BlockRamps.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

// applyGain must play what juce::dsp::Gain::process plays, to the bit, and leave the gain where process
// leaves it: steady gains (1 untouched, others multiplied, 0 and a negative one), a gain that moves and
// settles within the blocks, and a mono block. Blocks of uneven lengths, so a ramp ends inside one.
TEST (BlockRamps, ApplyGainPlaysAsGainProcess)
{
    struct Case
    {
        const char* name;
        float start, target;
        double rampSeconds;
        int channels;
    };
    const Case cases[] = {
        { "steady 1", 1.0f, 1.0f, 0.0, 2 },     { "steady 0.5", 0.5f, 0.5f, 0.0, 2 },
        { "steady 0", 0.0f, 0.0f, 0.0, 2 },     { "steady -1.7", -1.7f, -1.7f, 0.0, 2 },
        { "ramp to 1", 0.0f, 1.0f, 0.004, 2 },  { "ramp to 0.3", 1.0f, 0.3f, 0.004, 2 },
        { "mono ramp", 0.2f, 1.0f, 0.004, 1 },  { "mono steady", 0.7f, 0.7f, 0.0, 1 },
    };
    constexpr double rate = 48000.0;
    constexpr int blocks[] = { 64, 17, 128, 1, 512, 90 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::dsp::Gain<float> ours, theirs;
        for (auto* gain : { &ours, &theirs })
        {
            gain->prepare ({ rate, 512, (juce::uint32) c.channels });
            gain->setRampDurationSeconds (c.rampSeconds);
            gain->setGainLinear (c.start);
            gain->reset();
            gain->setGainLinear (c.target);
        }

        int seed = 1;
        for (const int n : blocks)
        {
            juce::AudioBuffer<float> a (c.channels, n);
            for (int ch = 0; ch < c.channels; ++ch)
            {
                const auto noise = vandrel::test::uniformNoise (n, (unsigned) seed++, 1.0f);
                a.copyFrom (ch, 0, noise.data(), n);
            }
            auto b = a;
            juce::dsp::AudioBlock<float> blockA (a), blockB (b);
            ModellingDSP::BrastokDSP::applyGain (ours, juce::dsp::ProcessContextReplacing<float> (blockA));
            theirs.process (juce::dsp::ProcessContextReplacing<float> (blockB));
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (std::bit_cast<uint32_t> (a.getSample (ch, i)), std::bit_cast<uint32_t> (b.getSample (ch, i)))
                        << "block of " << n << ", channel " << ch << ", sample " << i;
            EXPECT_EQ (ours.isSmoothing(), theirs.isSmoothing());
        }
    }
}
