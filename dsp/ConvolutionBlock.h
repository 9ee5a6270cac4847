#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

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

// A response's energy, summed in float in sample order (as the framework's engine summed it).
float responseEnergy (const float* samples, int length) noexcept;

// The gain that normalises a response of that energy as the framework's engine did: 0.125 / sqrt (energy),
// or 1 for an almost silent response.
float normalisationGain (float energy) noexcept;
} // namespace ModellingDSP::BrastokDSP
