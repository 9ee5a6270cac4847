/*
 * Lowers the pitch of up to two channels by a stepped interval, each through its own grain
 * shifter. The constructor sizes the shifters for 44100 Hz and applies the start values; prepare
 * sizes them again for the real rate. applyParameter only stores the step, target and mix, and
 * processChain reads them, moving each shifter toward the target sample by sample.
 */
#include "gear/effects/Vumun.h"

#include "gear/effects/EffectPedalLayouts.h"

namespace Effects
{
namespace
{
    constexpr GearTexts::ParameterRow vumunParameters[] = {
        powerParameter,
        { "pitch", 0.0f, 7.0f, 0.0f, true, GearTexts::commonLabel },
        { "mix", 0.0f, 100.0f, 50.0f, false, GearTexts::commonLabel },
    };

    constexpr GearModel vumun { "Vumun", "Vumun", "VUMUN", false, vumunParameters, &EffectPedalLayouts::texts };

    constexpr StartValue vumunStartValues[] = { { "pitch", 0.0f }, { "mix", 50.0f } };

    // Twice the samples in `ms` at `rate`: the shifter's sizes count floats of its interleaved pairs.
    int pairFloats (double rate, double ms) { return 2 * (int) (rate * ms / 1000.0); }
} // namespace

// At 44100 Hz, 60 ms is 2646 samples or 5292 floats; 16 ms is 705.6 samples, cut to 705 before
// doubling, so the size stays even at 1410.
VumunProcessor::VumunProcessor()
    : EffectUnit (vumun),
      shifters { ModellingDSP::BrastokDSP::PitchShifter (pairFloats (44100.0, 60.0), pairFloats (44100.0, 16.0)),
                 ModellingDSP::BrastokDSP::PitchShifter (pairFloats (44100.0, 60.0), pairFloats (44100.0, 16.0)) }
{
    setUpShifters (44100.0);
    applyStartValues (vumunStartValues);
}

void VumunProcessor::setUpShifters (double rate)
{
    for (auto& shifter : shifters)
    {
        shifter.setup (pairFloats (rate, 60.0), pairFloats (rate, 16.0));
        shifter.clear();
        // Written after setup and clear, so these shorter lengths are the ones that remain: 4410
        // and 1058 floats at 44100 Hz.
        shifter.bufferLength = pairFloats (rate, 50.0);
        shifter.grain = (float) pairFloats (rate, 12.0);
    }
}

void VumunProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    setUpShifters (spec.sampleRate);
}

void VumunProcessor::processChain (const Context& context) noexcept
{
    auto& block = context.getOutputBlock();
    // The steps below 7 ignore "mix", but its value is kept and counts again at step 7.
    const float wet = pitchStep == 7 ? mix : 1.0f;
    const size_t channels = std::min (block.getNumChannels(), shifters.size());
    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto& shifter = shifters[ch];
        float* samples = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            // Read before the write below, as the blend needs the unprocessed sample.
            const float x = samples[i];
            shifter.process (x, x);
            // Runs after the sample is shifted, so a new target is first heard on the next one.
            shifter.glideRatio (targetShift);
            samples[i] = shifter.outputLeft * wet + x * (1.0f - wet);
        }
    }
}

void VumunProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "pitch")
    {
        pitchStep = (int) value;
        // Only whole steps 0..7 may index the eight-entry table; for another value the target
        // stays as it was.
        if (value >= 0.0f && value <= 7.0f && value == (float) pitchStep)
            targetShift = shiftValues[pitchStep];
    }
    else if (id == "mix")
    {
        mix = value / 100.0f;
    }
}
} // namespace Effects
