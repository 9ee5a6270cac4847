#include "dsp/LevelMeter.h"

#include <limits>

namespace ModellingDSP::BrastokDSP
{
void LevelMeter::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    for (auto& d : detectors)
    {
        d.sampleRate = newSampleRate;
        if (d.attackMs == 0.0)
            d.attackMs = 0.0001;
        if (d.releaseMs == 0.0)
            d.releaseMs = 0.0001;
        d.attackCoefficient = d.coefficientFor (d.attackMs);
        d.releaseCoefficient = d.coefficientFor (d.releaseMs);
    }
}

void LevelMeter::setTimes (double attackMs, double releaseMs) noexcept
{
    for (auto& d : detectors)
    {
        d.setAttackMs (attackMs);
        d.setReleaseMs (releaseMs);
    }
}

void LevelMeter::process (const juce::dsp::ProcessContextReplacing<float>& context, bool update, bool separateSides) noexcept
{
    const auto& block = context.getOutputBlock();
    process (juce::dsp::AudioBlock<const float> (block), update, separateSides);
}

void LevelMeter::process (const juce::dsp::AudioBlock<const float>& block, bool update, bool separateSides) noexcept
{
    if (! update)
        return;

    if (! holdMode)
        peaks[0] = peaks[1] = 0.0f;

    const auto numChannels = block.getNumChannels();
    const auto numSamples = numChannels > 0 ? block.getNumSamples() : 0;
    const float* x0 = numChannels > 0 ? block.getChannelPointer (0) : nullptr;
    const float* x1 = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    const bool twoSides = x1 != nullptr && separateSides;
    const float holdLimit = sampleRate * holdSeconds; // single precision

    for (size_t i = 0; i < numSamples; ++i)
    {
        float a, b;
        if (x1 == nullptr)
            a = b = std::abs (x0[i]);
        else if (separateSides)
        {
            a = std::abs (x0[i]);
            b = std::abs (x1[i]);
        }
        else
            a = b = std::abs ((x0[i] + x1[i]) * 0.5f);

        if (holdMode)
        {
            detectors[0].process (a);
            if (twoSides)
                detectors[1].process (b);
            else
                detectors[1].value = detectors[0].value;
        }

        if (a > peaks[0])
        {
            peaks[0] = a;
            holdCounters[0] = 0;
        }
        if (b > peaks[1])
        {
            peaks[1] = b;
            holdCounters[1] = 0;
        }

        if (holdMode)
        {
            for (int side = 0; side < 2; ++side)
            {
                if (holdCounters[side] < std::numeric_limits<int>::max()) // hours of hold mode must not overflow
                    ++holdCounters[side];
                if ((float) holdCounters[side] > holdLimit)
                    peaks[side] *= 0.75f;
            }
        }
    }

    levels[0] = peaks[0];
    levels[1] = peaks[1];

    if (holdMode)
    {
        // An empty block has no last sample: it publishes 0, 0.
        envelopeLevels[0] = numSamples > 0 ? (float) detectors[0].value : 0.0f;
        envelopeLevels[1] = numSamples > 0 ? (float) detectors[1].value : 0.0f;
    }
}
} // namespace ModellingDSP::BrastokDSP
