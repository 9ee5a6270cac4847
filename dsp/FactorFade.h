#pragma once

#include "dsp/JuceIncludes.h"
#include "dsp/LinearRampStep.h"

namespace ModellingDSP::BrastokDSP
{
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
