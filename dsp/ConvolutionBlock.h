#pragma once

#include <juce_dsp/juce_dsp.h>

namespace ModellingDSP::BrastokDSP
{
// The largest block a zero-latency engine is prepared for and fed. Prepared for a host's largest block
// (8,192 samples in some hosts), its partitions would be that long, and every call, however few samples
// it brings, would transform twice that.
constexpr juce::uint32 maxConvolutionBlock = 512;

// `host` with its largest block cut to maxConvolutionBlock: what an engine is prepared with and fed in.
inline juce::dsp::ProcessSpec convolutionSpec (juce::dsp::ProcessSpec host) noexcept
{
    host.maximumBlockSize = juce::jlimit<juce::uint32> (1, maxConvolutionBlock, host.maximumBlockSize);
    return host;
}
} // namespace ModellingDSP::BrastokDSP
