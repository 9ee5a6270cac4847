/*
 * Scales an audio block in place, stepping sample by sample only while the gain is moving.
 */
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

    // Samples form the outer loop so that all channels share one ramp step; with the loops
    // swapped, the ramp would advance once per channel and sample.
    for (size_t i = 0; i < numSamples; ++i)
    {
        const float g = ramp.next();
        for (size_t ch = 0; ch < numChannels; ++ch)
            block.getChannelPointer (ch)[i] *= g;
    }
}

void applyGain (juce::dsp::Gain<float>& gain, const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Bypass also goes to Gain::process, which moves its smoother on without scaling.
    if (gain.isSmoothing() || context.isBypassed)
    {
        gain.process (context);
        return;
    }
    if (const float g = gain.getGainLinear(); g != 1.0f)
        context.getOutputBlock().multiplyBy (g);
}
} // namespace ModellingDSP::BrastokDSP
