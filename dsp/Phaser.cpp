/*
 * Sweeps a chain of first-order allpass stages up and down a logarithmic frequency scale and mixes
 * the result with the dry signal. prepare sizes the per-channel state and the update-point arrays,
 * then calls reset; process needs both done first. Each process call runs the LFO once for the
 * whole block, storing one coefficient per update point, and then filters the channels one after
 * another from those stored points. The LFO phase, counter and coefficient carry over between
 * calls, so the sweep does not depend on block size.
 */
#include "dsp/Phaser.h"
#include "dsp/LinearRampStep.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double lowestFrequency = 20.0; // Hz, the bottom of every sweep
}

template <typename SampleType>
Phaser<SampleType>::Phaser()
    : feedbackGain (2), lastOutput (2, 0), stageState (2, std::array<SampleType, numStages> {})
{
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    setCentreFrequency (centreFrequency);
    updateParameters();
}

template <typename SampleType>
SampleType Phaser<SampleType>::getMaximumFrequency() const noexcept
{
    // Staying below half the sample rate keeps the tan in the coefficient finite: 44100 Hz gives
    // 20000, 32000 Hz gives 15680.
    return (SampleType) std::min (20000.0, 0.49 * sampleRate);
}

template <typename SampleType>
void Phaser<SampleType>::setCentreFrequency (SampleType hz) noexcept
{
    centreFrequency = hz;
    // Position on the log scale, 0 at 20 Hz and 1 at the maximum: with a maximum of 20000, about
    // 632 Hz gives 0.5.
    normalisedCentre = (SampleType) (std::log10 ((double) hz / lowestFrequency)
                                     / std::log10 ((double) getMaximumFrequency() / lowestFrequency));
}

template <typename SampleType>
void Phaser<SampleType>::updateParameters() noexcept
{
    amplitude.setTarget ((float) (depth * (SampleType) 0.5));
    mixer.setWetMixProportion (juce::jlimit ((SampleType) 0, (SampleType) 1, mix));
    for (auto& gain : feedbackGain)
        gain.setTarget ((float) feedback);
}

template <typename SampleType>
void Phaser<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maximumBlock = spec.maximumBlockSize;

    const auto channels = (size_t) std::max (1u, spec.numChannels);
    feedbackGain.assign (channels, LinearRamp {});
    lastOutput.assign (channels, 0);
    stageState.assign (channels, std::array<SampleType, numStages> {});

    // The + 1 covers a block whose first sample is an update point and whose length is no multiple
    // of the interval.
    const auto points = maximumBlock / (size_t) updateInterval + 1;
    pointCoefficients.assign (points, 0);
    pointCutoffs.assign (points, 0);

    mixer.prepare (spec);
    // The assign above discarded the feedback ramps' targets, so they are set again here.
    updateParameters();
    reset();
}

template <typename SampleType>
void Phaser<SampleType>::reset() noexcept
{
    std::fill (lastOutput.begin(), lastOutput.end(), (SampleType) 0);
    for (auto& stages : stageState)
        stages.fill (0);

    lfoPhase = 0;
    counter = 0;
    // This ramp advances once per update point, the feedback ramps once per sample, hence the
    // different rates.
    amplitude.reset (sampleRate / updateInterval, 0.05);
    for (auto& gain : feedbackGain)
        gain.reset (sampleRate, 0.05);
    mixer.reset();

    const auto top = (double) getMaximumFrequency();
    setCutoff ((SampleType) (lowestFrequency * std::pow (top / lowestFrequency, (double) normalisedCentre)));
}

template <typename SampleType>
void Phaser<SampleType>::setCutoff (SampleType hz) noexcept
{
    cutoff = hz;
    const auto g = (SampleType) std::tan (juce::MathConstants<double>::pi * (double) hz / sampleRate);
    coefficient = g / ((SampleType) 1 + g);
}

template <typename SampleType>
void Phaser<SampleType>::process (const juce::dsp::AudioBlock<SampleType>& block) noexcept
{
    const auto numSamples = block.getNumSamples();
    const auto numChannels = std::min (block.getNumChannels(), lastOutput.size());
    // Such a block is left as it came in, and no state advances; a longer one could overrun the
    // point arrays.
    if (numSamples == 0 || numChannels == 0 || numSamples > maximumBlock)
        return;

    const auto channels = block.getSubsetChannelBlock (0, numChannels);
    // The dry signal has to be taken before the loop below overwrites the samples in place.
    mixer.pushDrySamples (channels);

    // The update points of this block: the samples at which the running counter is 0.
    const auto first = (size_t) ((updateInterval - counter) % updateInterval);
    // With an interval of 4, counter 3 and 10 samples, first is 1 and the points are samples 1, 5
    // and 9: (10 - 1 - 1) / 4 + 1 = 3.
    const size_t numPoints = first < numSamples ? (numSamples - 1 - first) / (size_t) updateInterval + 1 : 0;

    // The LFO runs at `rate` Hz, one step per point; its triangle is 1 at phase 0 and -1 at phase pi.
    const double increment = twoPi * (double) rate * updateInterval / sampleRate;
    const double top = (double) getMaximumFrequency() / lowestFrequency;
    for (size_t k = 0; k < numPoints; ++k)
    {
        const double lfo = 2.0 * std::abs (((double) lfoPhase - juce::MathConstants<double>::pi) / juce::MathConstants<double>::pi) - 1.0;
        double next = (double) lfoPhase + increment;
        while (next >= twoPi)
            next -= twoPi;
        while (next < 0.0)
            next += twoPi;
        lfoPhase = (SampleType) next;

        // At depth 1 the amplitude settles at 0.5, so a centre of 0.5 sweeps the whole range;
        // other centres flatten at the clamp, which keeps hz within the maximum.
        const double position = juce::jlimit (0.0, 1.0, lfo * (double) amplitude.next() + (double) normalisedCentre);
        const double hz = lowestFrequency * std::pow (top, position);
        const double g = std::tan (juce::MathConstants<double>::pi * hz / sampleRate);
        pointCutoffs[k] = (SampleType) hz;
        pointCoefficients[k] = (SampleType) (g / (1.0 + g));
    }

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = channels.getChannelPointer (ch);
        auto& state = stageState[ch];
        auto& feedback = feedbackGain[ch];
        SampleType last = lastOutput[ch];
        // Samples before the block's first update point still use the previous block's last
        // coefficient.
        SampleType g = coefficient;
        // A local copy, so that every channel meets the update points at the same samples.
        int position = counter;
        size_t point = 0;

        for (size_t i = 0; i < numSamples; ++i)
        {
            if (position == 0)
                g = pointCoefficients[point++];

            SampleType u = samples[i] - last;
            for (auto& s : state)
            {
                // One allpass stage: y is the lowpass output and 2y - u the allpass. With g 0.5, s
                // 0 and u 1, v and y are 0.5, s becomes 1 and u becomes 0.
                const SampleType v = g * (u - s);
                const SampleType y = v + s;
                s = y + v;
                u = (SampleType) 2 * y - u;
            }

            samples[i] = u;
            // Feedback is taken after the last stage and subtracted from the next input, one
            // sample later.
            last = u * (SampleType) feedback.next();
            position = (position + 1) % updateInterval;
        }

        lastOutput[ch] = last;
    }

    // A block shorter than the interval may hold no point; the old coefficient then stays in
    // force.
    if (numPoints > 0)
    {
        coefficient = pointCoefficients[numPoints - 1];
        cutoff = pointCutoffs[numPoints - 1];
    }

    mixer.mixWetSamples (channels);
    counter = (int) (((size_t) counter + numSamples) % (size_t) updateInterval);
}

// The member definitions are visible only here, so another sample type needs its own
// instantiation.
template class Phaser<float>;
} // namespace ModellingDSP::BrastokDSP
