#include "dsp/OversamplingHost.h"

#include "dsp/FactorFade.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
OversamplingHost::OversamplingHost()
{
    for (int i = 1; i < numFactors; ++i)
        engines[(size_t) i] = std::make_unique<HalfBandOversampler>();

    fadeGain.setCurrentAndTarget (1.0f);
}

void OversamplingHost::prepare (const juce::dsp::ProcessSpec& spec)
{
    const int numChannels = (int) std::max (1u, spec.numChannels);
    const int maxBlock = (int) std::max (1u, spec.maximumBlockSize);

    for (int i = 1; i < numFactors; ++i)
        engines[(size_t) i]->prepare (1 << i, numChannels, maxBlock);

    hostSpec = spec;
    fadeGain.reset ((int) std::floor (fadeSeconds * spec.sampleRate));

    if (innerPrepare)
    {
        // Once at the largest factor first, so that anything the wrapped blocks size by rate is already big
        // enough when a factor switch re-prepares them on the audio thread.
        oversampledSpec = hostSpec;
        oversampledSpec.sampleRate = (double) (juce::int32) (hostSpec.sampleRate * factorTable.back());
        oversampledSpec.maximumBlockSize = hostSpec.maximumBlockSize * (juce::uint32) factorTable.back();
        innerPrepare();
    }

    updateOversampledSpec();

    if (innerPrepare)
        innerPrepare();
}

void OversamplingHost::updateOversampledSpec() noexcept
{
    indexInUse = factorIndex;
    oversampledSpec = hostSpec;
    // Whole hertz: 44100.5 Hz at 2x gives 88201 Hz.
    oversampledSpec.sampleRate = (double) (juce::int32) (hostSpec.sampleRate * factorTable[(size_t) factorIndex]);
    // The wrapped blocks see chunks of up to factor x the host maximum.
    oversampledSpec.maximumBlockSize = hostSpec.maximumBlockSize * (juce::uint32) factorTable[(size_t) factorIndex];
}

void OversamplingHost::setFactorIndex (int index) noexcept
{
    index = juce::jlimit (0, numFactors - 1, index);

    if (index == factorIndex)
        return;

    factorIndex = index;
    fadeGain.setTarget (0.0f);
}

void OversamplingHost::applyPendingFactor (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (fadedOut == 0)
        return;

    // The channels the wrapper processes and fades: 0 and 1; others pass as they are.
    if (block.getNumChannels() > 0)
        block.getSubsetChannelBlock (0, std::min<size_t> (2, block.getNumChannels())).clear();

    // The new engine starts from silence; its buffers were sized in prepare.
    if (factorIndex > 0)
        engines[(size_t) factorIndex]->reset();

    updateOversampledSpec();

    if (innerPrepare)
        innerPrepare();

    fadeGain.setTarget (1.0f);
    fadedOut = 0;
}

juce::dsp::AudioBlock<float> OversamplingHost::upsample (const juce::dsp::AudioBlock<float>& chunk) noexcept
{
    if (! engineActive())
        return chunk;

    auto& engine = *engines[(size_t) indexInUse];
    // Chunks are never longer than the prepared maximum, so this only sets the length.
    engine.ensureCapacity ((int) chunk.getNumSamples());
    engine.upsample (chunk);

    return { engine.getChannelPointers(), (size_t) engine.getNumChannels(), 0, (size_t) engine.getOversampledLength() };
}

void OversamplingHost::downsample (const juce::dsp::AudioBlock<float>& chunk) noexcept
{
    if (! engineActive() || chunk.getNumChannels() == 0)
        return;

    float* destinations[] = { chunk.getChannelPointer (0), chunk.getNumChannels() >= 2 ? chunk.getChannelPointer (1) : nullptr };
    engines[(size_t) indexInUse]->downsample (destinations, (int) std::min<size_t> (2, chunk.getNumChannels()));
}

void OversamplingHost::applyFade (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (block.getNumSamples() == 0)
        return;

    applyFactorFade (fadeGain, block, [this] { fadedOut = 1; });
}
} // namespace ModellingDSP::BrastokDSP
