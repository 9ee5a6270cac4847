/*
 * Gives compressor units their needle reading and a dry/wet blend whose two signals line up in
 * time. A block's input goes to pushDry with the wet path's delay, the block is processed, and
 * mixWet then blends the stored input back in.
 */
#include "gear/mixing/ChainCompressor.h"

#include <cmath>

namespace Mixing
{
using ModellingDSP::BrastokDSP::LinearPhaseOversampler;

float compressorNeedle (float reduction) noexcept
{
    const float gain = reduction < 0.0f ? 1.0f : 1.0f - std::min (reduction, 1.0f);
    const float dB = gain > 0.0f ? std::max (20.0f * std::log10 (gain), -100.0f) : -100.0f;
    const float t = std::abs (std::max (dB, -20.0f) + 20.0f) / 20.0f;
    const auto q = (float) std::pow ((double) t, 1.6666666666666667);
    const float u = 1.0f - q;
    const float r = u < 0.0f ? 1.0f : 1.0f - std::min (u, 1.0f);
    return r * 0.59999996f + 0.1f;
}

//==============================================================================
AlignedDryWet::AlignedDryWet()
    : mixer (LinearPhaseOversampler::maxDelaySamples)
{
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    mixer.setWetMixProportion (wetProportion);
}

void AlignedDryWet::prepare (const juce::dsp::ProcessSpec& spec)
{
    numChannels = spec.numChannels;
    mixer.prepare (spec);
    // Sent again here because pushDry passes a latency on only when it differs from the stored
    // one.
    mixer.setWetLatency (wetLatency);
}

void AlignedDryWet::setWetProportion (float proportion) noexcept
{
    wetProportion = juce::jlimit (0.0f, 1.0f, proportion);
    mixer.setWetMixProportion (wetProportion);
}

juce::dsp::AudioBlock<float> AlignedDryWet::preparedChannels (const juce::dsp::AudioBlock<float>& block) const noexcept
{
    // Before the first prepare the count is 0, so the view has no channels.
    return block.getSubsetChannelBlock (0, std::min (block.getNumChannels(), numChannels));
}

void AlignedDryWet::pushDry (const juce::dsp::AudioBlock<float>& block, float latency) noexcept
{
    if (latency != wetLatency)
    {
        wetLatency = latency;
        mixer.setWetLatency (latency);
    }
    mixer.pushDrySamples (preparedChannels (block));
}

void AlignedDryWet::mixWet (const juce::dsp::AudioBlock<float>& block) noexcept
{
    mixer.mixWetSamples (preparedChannels (block));
}

//==============================================================================
ChainCompressor::ChainCompressor (const MixingUnitData& unitData)
    : MixingUnit (unitData)
{
    // Checked in debug builds only.
    jassert (! unitData.hasMeter);
}

float ChainCompressor::getMeterValue()
{
    return isPowered() ? compressorNeedle (chain.getMeter()) : 0.0f;
}

float ChainCompressor::wetLatency() const noexcept
{
    const auto* oversampler = getOversampler();
    return oversampler != nullptr ? oversampler->getLatency() : 0.0f;
}
} // namespace Mixing
