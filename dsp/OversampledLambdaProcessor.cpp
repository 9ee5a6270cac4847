#include "dsp/OversampledLambdaProcessor.h"

#include "dsp/FactorFade.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
OversampledLambdaProcessor::OversampledLambdaProcessor()
{
    fadeGain.setCurrentAndTarget (1.0f);
}

juce::dsp::ProcessSpec OversampledLambdaProcessor::specForFactor (int index) const noexcept
{
    const int factor = factorTable[(size_t) index];
    // The process function sees blocks of up to factor x the host maximum.
    return { hostSpec.sampleRate * factor, hostSpec.maximumBlockSize * (juce::uint32) factor, hostSpec.numChannels };
}

void OversampledLambdaProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    hostSpec = spec;

    const int numChannels = (int) std::max (1u, spec.numChannels);
    const int maxBlock = (int) std::max (1u, spec.maximumBlockSize);

    for (int i = 1; i < numFactors; ++i)
        engines[(size_t) i].prepare (factorTable[(size_t) i], numChannels, maxBlock);

    // floor(fs x 0.2f): 8820 samples at 44100 Hz, 9600 at 48000 Hz.
    fadeGain.reset ((int) std::floor (spec.sampleRate * (double) fadeSeconds));

    requestedFactorIndex = currentFactorIndex;
    currentFactorIndex = 0;

    if (prepareFunction)
    {
        // Largest rate first so the owner sizes whatever depends on the rate for the worst case; a later
        // switch then re-prepares without allocating.
        prepareFunction (specForFactor (numFactors - 1));
        prepareFunction (specForFactor (0));
    }
}

void OversampledLambdaProcessor::switchFactor() noexcept
{
    if (requestedFactorIndex != currentFactorIndex && requestedFactorIndex > 0)
        engines[(size_t) requestedFactorIndex].reset();

    if (prepareFunction)
        prepareFunction (specForFactor (requestedFactorIndex));

    currentFactorIndex = requestedFactorIndex;
}

void OversampledLambdaProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (! processFunction)
        return;

    if (requestedFactorIndex != currentFactorIndex)
        fadeGain.setTarget (0.0f);

    const auto& block = context.getOutputBlock();
    const size_t total = block.getNumSamples();
    const size_t numChannels = block.getNumChannels();
    auto& engine = engines[(size_t) currentFactorIndex];

    if (currentFactorIndex != 0 && engine.isPrepared())
    {
        // Chunks no longer than the prepared maximum: the engine's buffers never grow here.
        const size_t chunkSize = (size_t) engine.getCapacity();

        for (size_t start = 0; start < total; start += chunkSize)
        {
            auto chunk = block.getSubBlock (start, std::min (chunkSize, total - start));
            engine.ensureCapacity ((int) chunk.getNumSamples());
            engine.upsample (chunk);

            juce::dsp::AudioBlock<float> oversampled (engine.getChannelPointers(), (size_t) engine.getNumChannels(), 0,
                                                      (size_t) engine.getOversampledLength());
            processFunction (juce::dsp::ProcessContextReplacing<float> (oversampled));

            if (numChannels >= 1)
            {
                float* destinations[] = { chunk.getChannelPointer (0), numChannels >= 2 ? chunk.getChannelPointer (1) : nullptr };
                engine.downsample (destinations, (int) std::min<size_t> (2, numChannels));
            }
        }
    }
    else
    {
        processFunction (context);
    }

    // The rest of the block of a switch keeps its values and is multiplied by the rising gain.
    applyFactorFade (fadeGain, block, [this]
    {
        switchFactor();
        fadeGain.setTarget (1.0f);
    });
}
} // namespace ModellingDSP::BrastokDSP
