// The oversamplers against renders recorded before their stages were rewritten for speed: the same sound
// at every factor, 44.1 and 96 kHz, in host blocks of 16, 64 and 4096. Between up and down a soft clipper
// runs at the raised rate, so the renders also hold what the filters make of the harmonics it adds.

#include "dsp/HalfBandOversampler.h"
#include "dsp/LinearPhaseOversampler.h"
#include "tests/support/ReferenceRenders.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Holds the recorded renders, looked up by the text caseName builds.
const std::filesystem::path referenceFile = VANDREL_SOURCE_DIR "/tests/dsp/reference/Oversamplers.txt";

constexpr double rates[] = { 44100.0, 96000.0 };
// The sizes also produce short last blocks: the 4410 samples at 44.1 kHz leave 10 after blocks of
// 16, 58 after 64 and 314 after 4096.
constexpr int blocks[] = { 16, 64, 4096 };

// 0.1 s: a 220 Hz sine plus noise on the left, louder noise on the right, from silence.
juce::AudioBuffer<float> makeInput (double rate)
{
    const int length = (int) (0.1 * rate);
    juce::AudioBuffer<float> input (2, length);
    // Fixed seeds repeat the same noise on every run, without which no recording could be matched.
    // The two channels use different seeds, so swapped or mixed channels would show.
    const auto noise = vandrel::test::uniformNoise (length, 5u, 0.2f);
    const auto other = vandrel::test::uniformNoise (length, 6u, 0.6f);
    for (int i = 0; i < length; ++i)
    {
        input.setSample (0, i, 0.7f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate) + noise[(size_t) i]);
        input.setSample (1, i, other[(size_t) i]);
    }
    return input;
}

// Keeps no state between samples, so the cut into blocks cannot change its result. Small values
// are nearly doubled and large ones bend towards 1: 0.7 becomes tanh (1.4), about 0.885. The const
// applies to the view only; the samples are overwritten.
void softClip (const juce::dsp::AudioBlock<float>& block)
{
    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        auto* x = block.getChannelPointer (c);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            x[i] = std::tanh (2.0f * x[i]);
    }
}

// Hands processBlock consecutive views of render. It must write its output back into the view,
// because render is what gets compared afterwards. The last view is shortened to stay inside the
// buffer.
template <typename ProcessBlock>
void renderInBlocks (juce::AudioBuffer<float>& render, int block, ProcessBlock&& processBlock)
{
    for (int start = 0; start < render.getNumSamples(); start += block)
    {
        juce::dsp::AudioBlock<float> whole (render);
        processBlock (whole.getSubBlock ((size_t) start, (size_t) std::min (block, render.getNumSamples() - start)));
    }
}

// Gives keys such as halfBand_x2_44100_16. The cast keeps decimals out of the rate, and a changed
// format would no longer match the recorded names.
std::string caseName (const char* engine, int factor, double rate, int block)
{
    return std::string (engine) + "_x" + std::to_string (factor) + "_" + std::to_string ((int) rate) + "_" + std::to_string (block);
}
} // namespace

using namespace ModellingDSP::BrastokDSP;

TEST (OversamplerReference, HalfBandSoundsAsRecorded)
{
    for (const int factor : { 2, 4, 8, 16 })
        for (const double rate : rates)
            for (const int block : blocks)
            {
                const auto name = caseName ("halfBand", factor, rate, block);
                SCOPED_TRACE (name);

                // A new engine for each case, so no filter state carries over from the one before.
                HalfBandOversampler engine;
                engine.prepare (factor, 2, block);
                auto render = makeInput (rate);
                renderInBlocks (render, block, [&] (const juce::dsp::AudioBlock<float>& part)
                {
                    engine.ensureCapacity ((int) part.getNumSamples());
                    // The order matters: upsample fills the engine's own buffers, the clipper
                    // changes them there, and downsample writes the result over the samples of
                    // part.
                    engine.upsample (part);
                    softClip ({ engine.getChannelPointers(), 2, (size_t) engine.getOversampledLength() });
                    float* destinations[] = { part.getChannelPointer (0), part.getChannelPointer (1) };
                    engine.downsample (destinations, 2);
                });
                EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, name, render));
            }
}

TEST (OversamplerReference, LinearPhaseSoundsAsRecorded)
{
    for (int stages = 1; stages <= LinearPhaseOversampler::maxStageCount; ++stages)
        for (const double rate : rates)
            for (const int block : blocks)
            {
                // Each stage doubles the rate, so one stage is named x2 and two are x4.
                const auto name = caseName ("linearPhase", 1 << stages, rate, block);
                SCOPED_TRACE (name);

                LinearPhaseOversampler oversampler (stages);
                oversampler.processCallback = [] (const juce::dsp::ProcessContextReplacing<float>& context)
                { softClip (context.getOutputBlock()); };
                // Requested before prepare, since the count is expected to be in force right after
                // it, with no block processed yet.
                oversampler.setRequestedStageCount (stages);
                oversampler.prepare ({ rate, (juce::uint32) block, 2 });
                // Ends the test at once, as a render at another factor would be compared with the
                // wrong recording.
                ASSERT_EQ (oversampler.getCurrentStageCount(), stages);

                auto render = makeInput (rate);
                // The part is taken by value because the context needs a block it can bind to as
                // non-const; the copy is still a view of the same samples.
                renderInBlocks (render, block, [&] (juce::dsp::AudioBlock<float> part)
                { oversampler.process (juce::dsp::ProcessContextReplacing<float> (part)); });
                EXPECT_TRUE (vandrel::test::matchesReference (referenceFile, name, render));
            }
}
