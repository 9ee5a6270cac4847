#include "dsp/LinearPhaseOversampler.h"

#include "dsp/BlockRamps.h"

#include <algorithm>
#include <cmath>

namespace ModellingDSP::BrastokDSP
{
LinearPhaseOversampler::LinearPhaseOversampler (int largest)
    : largestStageCount (juce::jlimit (0, maxStageCount, largest))
{
    fade.setCurrentAndTarget (1.0f);
}

LinearPhaseOversampler::~LinearPhaseOversampler() = default;

juce::dsp::ProcessSpec LinearPhaseOversampler::specForStageCount (int count) const noexcept
{
    const int factor = factorTable[(size_t) count];
    // The block length is computed in float, as the factor table's users expect.
    return { hostSpec.sampleRate * factor, (juce::uint32) ((float) factor * (float) hostSpec.maximumBlockSize),
             hostSpec.numChannels };
}

void LinearPhaseOversampler::buildChains()
{
    const auto numChannels = (size_t) std::max (1u, hostSpec.numChannels);
    const auto maxBlock = (size_t) std::max (1u, hostSpec.maximumBlockSize);

    for (int count = 1; count <= largestStageCount; ++count)
    {
        auto chain = std::make_unique<Chain> (numChannels, 0, Chain::filterHalfBandFIREquiripple, true, false);
        chain->clearOversamplingStages();

        for (int i = 0; i < count; ++i)
        {
            // The first stage works next to the audio band and needs half the transition width; each later
            // stage sees an already band-limited signal and may give up 11 dB of stop band.
            const double w = i == 0 ? 0.5 : 1.0;
            chain->addOversamplingStage (Chain::filterHalfBandFIREquiripple,
                                         (float) ((double) 0.1f * w), -99.0f + 11.0f * (float) i,
                                         (float) ((double) 0.12f * w), -85.0f + 11.0f * (float) i);
        }

        chain->initProcessing (maxBlock); // also resets every stage
        chains[(size_t) count] = std::move (chain);
    }
}

void LinearPhaseOversampler::prepare (const juce::dsp::ProcessSpec& spec)
{
    fade.reset (spec.sampleRate, fadeSeconds);

    juce::dsp::ProcessSpec delaySpec = spec;
    delaySpec.numChannels = std::max (1u, spec.numChannels);
    latencyDelay.prepare (delaySpec);
    latencyDelay.setDelay (std::clamp (latency, 0.0f, (float) maxDelaySamples));

    const bool changed = (float) spec.sampleRate != lastSampleRate || (int) spec.maximumBlockSize != lastBlockSize
                      || (int) spec.numChannels != lastNumChannels;
    hostSpec = spec;

    if (! changed)
        return;

    lastSampleRate = (float) spec.sampleRate;
    lastBlockSize = (int) spec.maximumBlockSize;
    lastNumChannels = (int) spec.numChannels;

    buildChains();

    // Once at the largest factor, so the owner sizes whatever depends on the rate before the audio thread
    // switches factor; then the requested count as if new.
    if (prepareCallback && largestStageCount > 0)
        prepareCallback (specForStageCount (largestStageCount));

    currentStageCount = -1;
    applyRequestedStageCount();
}

void LinearPhaseOversampler::setRequestedStageCount (int count) noexcept
{
    requestedStageCount = juce::jlimit (0, largestStageCount, count);
}

void LinearPhaseOversampler::applyRequestedStageCount() noexcept
{
    const int count = requestedStageCount;

    if (count != currentStageCount)
    {
        if (count > 0)
            chains[(size_t) count]->reset();

        latency = count > 0 ? chains[(size_t) count]->getLatencyInSamples() : 0.0f;
        latencyDelay.setDelay (std::clamp (latency, 0.0f, (float) maxDelaySamples));

        if (latencyCallback)
            latencyCallback (latency);
    }

    if (prepareCallback)
        prepareCallback (specForStageCount (count));

    currentStageCount = count;
}

void LinearPhaseOversampler::resetCurrentStages() noexcept
{
    if (currentStageCount > 0)
        chains[(size_t) currentStageCount]->reset();
}

void LinearPhaseOversampler::processChunk (const juce::dsp::AudioBlock<float>& chunk) noexcept
{
    if (currentStageCount == 0)
    {
        oversampledBlock = {};
        auto hostBlock = chunk;
        processCallback (juce::dsp::ProcessContextReplacing<float> (hostBlock));
        return;
    }

    auto& chain = *chains[(size_t) currentStageCount];
    auto channels = chunk.getSubsetChannelBlock (0, std::min (chunk.getNumChannels(), (size_t) std::max (1u, hostSpec.numChannels)));
    oversampledBlock = chain.processSamplesUp (channels);
    processCallback (juce::dsp::ProcessContextReplacing<float> (oversampledBlock));
    chain.processSamplesDown (channels);
}

void LinearPhaseOversampler::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Unusable until prepared; without a process function the block passes unchanged.
    if (! processCallback || currentStageCount < 0)
        return;

    if (requestedStageCount != currentStageCount)
        fade.setTarget (0.0f);

    const auto& block = context.getOutputBlock();
    const size_t total = block.getNumSamples();
    const size_t chunkLength = std::max<size_t> (1, hostSpec.maximumBlockSize);

    for (size_t start = 0; start < total; start += chunkLength)
    {
        auto chunk = block.getSubBlock (start, std::min (chunkLength, total - start));
        processChunk (chunk);
        // A switch in this chunk leaves its remaining samples as processed, under the rising gain.
        applyFactorFade (fade, chunk, [this]
        {
            applyRequestedStageCount();
            fade.setTarget (1.0f);
        });
    }
}

void LinearPhaseOversampler::processLatencyDelay (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (currentStageCount < 0) // no delay line before the first prepare
        return;

    const auto numChannels = std::min (block.getNumChannels(), (size_t) std::max (1u, hostSpec.numChannels));

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            latencyDelay.pushSample ((int) ch, samples[i]);
            samples[i] = latencyDelay.popSample ((int) ch);
        }
    }
}

void LinearPhaseOversampler::feedLatencyDelay (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    if (currentStageCount < 0) // no delay line before the first prepare
        return;

    const auto numChannels = std::min (block.getNumChannels(), (size_t) std::max (1u, hostSpec.numChannels));

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            latencyDelay.pushSample ((int) ch, samples[i]);
            latencyDelay.popSample ((int) ch); // moves the read position along
        }
    }
}
} // namespace ModellingDSP::BrastokDSP
