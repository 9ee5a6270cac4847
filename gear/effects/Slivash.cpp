/*
 * Sends the block through three phasers in series and blends the result with the dry signal. The
 * constructor gives the phasers fixed starting values, and applyParameter later changes the
 * depths, the first rate and the blend. prepare has to run before processing, because it readies
 * the phasers and the mixer and records the block size and channel count that processChain must
 * stay within.
 */
#include "gear/effects/Slivash.h"

#include "gear/effects/EffectPedalLayouts.h"

namespace Effects
{
namespace
{
    // The row arrives by value, so the change of interval touches this copy and not the shared
    // helper's row.
    constexpr GearTexts::ParameterRow slivashRow (GearTexts::ParameterRow parameter)
    {
        parameter.interval = 0.01f;
        return parameter;
    }

    constexpr GearTexts::ParameterRow slivashParameters[] = {
        slivashRow (GearTexts::switchRow ("channel", 1.0f)),
        slivashRow (GearTexts::switchRow ("power", 1.0f)),
        slivashRow (GearTexts::knobRow ("depth")),
        { .id = "rate", .minimum = 0.05f, .maximum = 30.0f, .defaultValue = 0.2f, .label = GearTexts::commonLabel,
          .interval = 0.01f, .centre = 1.0f },
        slivashRow (GearTexts::knobRow ("mix")),
    };

    constexpr GearModel slivash { "Slivash", "Slivash", "SLIVASH", true, slivashParameters, &EffectPedalLayouts::texts };

    struct PhaserSetting
    {
        // The rows of settings are filled by position, so this order has to match theirs.
        float rate, depth, centre, feedback, mix;
    };

    // At the knobs' defaults: "rate" 0.2 Hz, "depth" 5.
    constexpr PhaserSetting settings[] = {
        { 0.2f, 0.24f, 1400.0f, 0.57f, 0.5f },
        { 0.1f, 0.12f, 700.0f, 0.57f, 0.5f },
        { 0.4f, 0.48f, 2800.0f, 0.646f, 1.0f },
    };

    // "depth" 0..10 to each phaser's depth.
    constexpr float depthShare[] = { 1.0f, 0.5f, 2.0f };
} // namespace

SlivashProcessor::SlivashProcessor()
    : EffectUnit (slivash)
{
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    mixer.setWetMixProportion (0.5f);

    for (size_t i = 0; i < phasers.size(); ++i)
    {
        auto& phaser = phasers[i];
        phaser.rate = settings[i].rate;
        phaser.depth = settings[i].depth;
        phaser.setCentreFrequency (settings[i].centre);
        phaser.feedback = settings[i].feedback;
        phaser.mix = settings[i].mix;
        // Comes last, after the plain fields have been written, so that the phaser works from the
        // complete set.
        phaser.updateParameters();
    }
}

void SlivashProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    for (auto& phaser : phasers)
        phaser.prepare (spec);
    mixer.prepare (spec);
    maximumBlock = spec.maximumBlockSize;
    numChannels = spec.numChannels;
}

void SlivashProcessor::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    // Channels beyond the prepared count are left as they came.
    const auto channels = std::min (block.getNumChannels(), numChannels);
    // Before prepare maximumBlock is 0, and a step of 0 would keep the loop below from ending.
    if (maximumBlock == 0 || channels == 0)
        return;

    // The mixer and the phasers hold one prepared block at most.
    for (size_t start = 0; start < block.getNumSamples(); start += maximumBlock)
    {
        // With a prepared size of 512, a block of 1100 samples runs as 512, 512 and 76.
        const auto part = block.getSubsetChannelBlock (0, channels)
                              .getSubBlock (start, std::min (maximumBlock, block.getNumSamples() - start));
        // The dry copy has to be taken first, because the phasers overwrite the block in place.
        mixer.pushDrySamples (part);
        for (auto& phaser : phasers)
            phaser.process (part);
        mixer.mixWetSamples (part);
    }
}

void SlivashProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "mix")
    {
        mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, knobPosition (value)));
    }
    else if (id == "rate")
    {
        // The value is already in Hz and is used as it stands. The other two phasers keep their
        // 0.1 and 0.4.
        phasers[0].rate = value;
        phasers[0].updateParameters();
    }
    else if (id == "depth")
    {
        // Knob 5 gives k = 24 and depths of 0.24, 0.12 and 0.48, the same as in settings. Knob 10
        // doubles them, and the largest is then 0.96.
        const float k = knobPosition (value) * 48.0f;
        for (size_t i = 0; i < phasers.size(); ++i)
        {
            phasers[i].depth = k * depthShare[i] / 100.0f;
            phasers[i].updateParameters();
        }
    }
}
} // namespace Effects
