#pragma once

#include "dsp/JuceIncludes.h"
#include "dsp/LinearRamp.h"

namespace ModellingDSP::BrastokDSP
{
// Multiplies every channel of the block by the ramp: one step per sample while it runs, its target after
// (a target of exactly 1 leaves the block alone). [audio thread]
inline void applyRamp (LinearRamp& ramp, const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if (! ramp.isRamping())
    {
        if (ramp.getTarget() != 1.0f)
            block.multiplyBy (ramp.getTarget());
        return;
    }

    for (size_t i = 0; i < numSamples; ++i)
    {
        const float g = ramp.next();
        for (size_t ch = 0; ch < numChannels; ++ch)
            block.getChannelPointer (ch)[i] *= g;
    }
}

// The fade that masks a change of oversampling factor. Channels 0 and 1 (a one-channel block: channel 0)
// are multiplied by one fade step per sample; further channels are untouched. atSilence() runs at every
// sample where the fade has reached silence on its way down; an owner that switches there and turns the
// fade back up has the rest of the block already rising. [audio thread]
template <typename AtSilence>
void applyFactorFade (LinearRamp& fade, const juce::dsp::AudioBlock<float>& block, AtSilence&& atSilence) noexcept
{
    const auto numChannels = block.getNumChannels();
    float* left = numChannels >= 1 ? block.getChannelPointer (0) : nullptr;
    float* right = numChannels >= 2 ? block.getChannelPointer (1) : nullptr;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const float g = fade.next();

        if (left != nullptr)
            left[i] *= g;
        if (right != nullptr)
            right[i] *= g;

        if (g == 0.0f && fade.getTarget() == 0.0f)
            atSilence();
    }
}
} // namespace ModellingDSP::BrastokDSP
