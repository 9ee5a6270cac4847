/*
 * Each sample is quantised, joined by the scaled previous repeat and pushed into the delay line;
 * the popped repeat is filtered and clipped for the output only, so the feedback path itself stays
 * undarkened. The delay time is kept in milliseconds and turned into samples again whenever the
 * rate or the time changes.
 */
#include "dsp/StimlexDelayChannel.h"

#include "dsp/BiquadStep.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
StimlexDelayChannel::StimlexDelayChannel()
{
    prepare (44100.0);
}

void StimlexDelayChannel::prepare (double sampleRate)
{
    workingRate = sampleRate;
    line.prepare ({ sampleRate, 512, 1 });
    line.setMaximumDelayInSamples ((int) ((double) maximumDelayMs * sampleRate / 1000.0 * 1.5));
    designBiquad (lowPass, 0, cutoff, workingRate, filterQ, 0.0);
    lowPass.reset();
    lastDelayed = 0.0f;
    applyDelay();
}

void StimlexDelayChannel::setDelayMs (float ms) noexcept
{
    delayMs = ms;
    applyDelay();
}

void StimlexDelayChannel::applyDelay() noexcept
{
    const auto samples = (float) (workingRate * (double) delayMs / 1000.0);
    // A non-finite length becomes 0 before the clamp.
    delaySamples = juce::jlimit (0.0f, (float) line.getMaximumDelayInSamples(), std::isfinite (samples) ? samples : 0.0f);
    line.setDelay (delaySamples);
}

void StimlexDelayChannel::setBlend (float wet) noexcept
{
    wetLevel = wet;
    dryLevel = 1.0f - wet;
}

float StimlexDelayChannel::quantise (float x) noexcept
{
    // Written as a negated test so that NaN also returns unchanged. Above the threshold, 0.3
    // becomes floor (614.4) / 2048, about 0.2998.
    if (! (std::abs (x) > quantiserThreshold))
        return x;
    return juce::jlimit (-1.0f, 1.0f, std::floor (x * quantiserScale) / quantiserScale);
}

float StimlexDelayChannel::processSample (float x) noexcept
{
    line.pushSample (0, quantise (x) + feedback * lastDelayed);
    lastDelayed = line.popSample (0);

    const double low = lowPass.process ((double) lastDelayed);
    const double clipped = std::tanh (3.0 * low) / 3.0;
    return (float) (clipped * (double) wetLevel + (double) dryLevel * (double) x);
}
} // namespace ModellingDSP::BrastokDSP
