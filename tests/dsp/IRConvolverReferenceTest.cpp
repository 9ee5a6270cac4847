// The cabinet convolution against renders recorded from the engine before its partitioning was chosen by
// block size: the same sound at 44.1 and 96 kHz, in host blocks of 16, 64 and 4096.

#include "dsp/IRConvolver.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const std::filesystem::path referenceFile = VANDREL_SOURCE_DIR "/tests/dsp/reference/IRConvolver.txt";

// Decaying noise, one channel per seed.
juce::AudioBuffer<float> makeResponse (int channels, int samples, unsigned seed)
{
    juce::AudioBuffer<float> ir (channels, samples);
    for (int c = 0; c < channels; ++c)
    {
        const auto noise = vandrel::test::uniformNoise (samples, seed + (unsigned) c, 0.5f);
        for (int i = 0; i < samples; ++i)
            ir.setSample (c, i, noise[(size_t) i] * std::exp (-5.0f * (float) i / (float) samples));
    }
    return ir;
}

struct Response
{
    const char* name;
    int channels;
    double seconds, rate; // rate 0: the host rate
    bool normalise, doubleOutput;
    float maxLengthMs;
};
} // namespace

TEST (IRConvolverReference, SoundsAsRecorded)
{
    // A stereo response at 48 kHz converted to the host rate; a mono one at the host rate, cut and normalised.
    const Response responses[] = { { "stereo48k", 2, 0.25, 48000.0, false, true, 0.0f },
                                   { "monoHostCut", 1, 0.3, 0.0, true, false, 200.0f } };

    for (const auto& r : responses)
        for (const double rate : { 44100.0, 96000.0 })
            for (const int block : { 16, 64, 4096 })
            {
                const auto name = std::string (r.name) + "_" + std::to_string ((int) rate) + "_" + std::to_string (block);
                SCOPED_TRACE (name);

                IRConvolver conv;
                conv.normalise = r.normalise;
                conv.doubleOutput = r.doubleOutput;
                conv.maxLengthMs = r.maxLengthMs;
                conv.prepare ({ rate, (juce::uint32) block, 2 });
                const double irRate = r.rate > 0.0 ? r.rate : rate;
                auto ir = makeResponse (r.channels, (int) (r.seconds * irRate), 7);
                ASSERT_TRUE (conv.setAndStoreImpulseResponse (ir, irRate)); // the first response runs from the first block

                // 0.2 s of different noise on each side, from silence.
                const int length = (int) (0.2 * rate);
                auto render = vandrel::test::stereoNoise (length, 20u, 0.25f);
                for (int start = 0; start < length; start += block)
                {
                    juce::dsp::AudioBlock<float> part (render);
                    auto sub = part.getSubBlock ((size_t) start, (size_t) std::min (block, length - start));
                    conv.process (juce::dsp::ProcessContextReplacing<float> (sub));
                }
                EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, name, render));
            }
}
