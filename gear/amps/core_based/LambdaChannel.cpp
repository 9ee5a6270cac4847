/*
 * Voices a pair of amp cores from constant data and hooks them to the oversampling processor,
 * whose callbacks run the cores and prepare them at the rate it passes in. A channel calls
 * prepareCores before its first block.
 */
#include "gear/amps/core_based/LambdaChannel.h"

#include "core/DirtManager.h"

namespace CoreBased
{
juce::NormalisableRange<float> Taper::toRange() const
{
    return { start, end, 0.001f, centre ? BrastokGUI::skewForCentre (start, end, *centre) : skew };
}

// Members initialise in declaration order, so the settings copy exists before the cores take its
// address. Keep settings declared ahead of cores in the class.
LambdaChannel::LambdaChannel (const CoreVoicing& voicing)
    : settings (voicing.settings),
      cores (&settings)
{
    for (auto* core : { &cores.left, &cores.right })
    {
        core->triodeCoupling = voicing.triodes.gridAmount;
        core->triodeBias = voicing.triodes.biasPoint;
        core->triodeCeiling = voicing.triodes.saturation;
        core->triodeFloor = voicing.triodes.cutoff;
    }

    cores.setGain (0.5f);
    cores.applyCapSettings();

    // Both capture only this channel, which outlives its lambda processor.
    lambda.setProcessFunction ([this] (const juce::dsp::ProcessContextReplacing<float>& context)
                               { cores.process (context.getOutputBlock()); });
    lambda.setPrepareFunction ([this] (const juce::dsp::ProcessSpec& spec) { cores.prepare ((float) spec.sampleRate); });
}

void LambdaChannel::prepareCores (double sampleRate, int maximumBlockSize)
{
    cores.prepare ((float) sampleRate);
    lambda.prepare ({ sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 2 });
}
} // namespace CoreBased
