#include "dsp/BlockRamps.h"

#include "dsp/LinearRampStep.h"

namespace ModellingDSP::BrastokDSP
{
void applyRamp (LinearRamp& ramp, const juce::dsp::AudioBlock<float>& block) noexcept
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
} // namespace ModellingDSP::BrastokDSP
