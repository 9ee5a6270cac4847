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

// The largest block an engine is prepared for and fed. A zero-latency engine transforms a whole partition
// (twice its prepared block) at every call, however few samples the call brings: prepared for a host's
// largest block (8,192 samples in some hosts) and called with the 1,024 of each cycle, two cabinets took
// most of a cycle. 512 keeps a 64-sample host at one transform of 1,024 points per block.
constexpr juce::uint32 maxConvolutionBlock = 512;

// `host` with its largest block cut to maxConvolutionBlock: what an engine is prepared with and fed in.
inline juce::dsp::ProcessSpec convolutionSpec (juce::dsp::ProcessSpec host) noexcept
{
    host.maximumBlockSize = juce::jlimit<juce::uint32> (1, maxConvolutionBlock, host.maximumBlockSize);
    return host;
}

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
