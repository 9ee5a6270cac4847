#pragma once

#include <juce_dsp/juce_dsp.h>

namespace ModellingDSP::BrastokDSP
{
// The background loader that every juce::dsp::Convolution of the process shares (each engine would otherwise
// start a thread of its own). Hold one of these as a member declared before the engines built on it: the
// queue lives as long as any holder, and the engines are destroyed before it.
// [message thread] construct and destroy; get() is safe from any thread.
class SharedConvolutionQueue
{
public:
    juce::dsp::ConvolutionMessageQueue& get() const noexcept { return holder->queue; }

private:
    struct Holder
    {
        // Room for the load and release commands of many engines posted in one burst (a preset load).
        juce::dsp::ConvolutionMessageQueue queue { 4096 };
    };

    juce::SharedResourcePointer<Holder> holder;
};

// [audio thread] Runs an engine over a block in place, in pieces of at most the prepared block size (the
// engine's crossfade buffers hold that many samples). The engines take mono or stereo only: channels from
// index 2 on are left as they are.
inline void processConvolutionInChunks (juce::dsp::Convolution& engine, juce::dsp::AudioBlock<float> block,
                                        juce::uint32 maxBlockSize, bool bypassed = false) noexcept
{
    if (block.getNumChannels() > 2)
        block = block.getSubsetChannelBlock (0, 2);

    const size_t total = block.getNumSamples();
    const size_t chunk = std::max<size_t> (1, maxBlockSize);

    for (size_t start = 0; start < total; start += chunk)
    {
        auto part = block.getSubBlock (start, std::min (chunk, total - start));
        juce::dsp::ProcessContextReplacing<float> context (part);
        context.isBypassed = bypassed;
        engine.process (context);
    }
}
} // namespace ModellingDSP::BrastokDSP
