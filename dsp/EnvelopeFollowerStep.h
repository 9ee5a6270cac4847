/*
 * Turns each sample into a level (magnitude, running RMS or the raw value) and smooths it into an
 * envelope with attack, hold and release; a gate uses a follower's result as its gain. Envelope,
 * mean square and hold count carry over between calls, so samples must arrive in order, once each.
 */
#pragma once

// The envelope follower's step and the sample gate's, inline for the sources that run them in their sample
// loops. Only those sources include this header.

#include "dsp/Gates.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
inline auto EnvelopeFollower::process (float x, float p, float a, float b) noexcept
{
    const float r = (releaseOverride > 0.0f ? releaseOverride : releaseCoefficient) + a * 0.001f * b;

    float level;
    if (detector == 2)
    {
        meanSquare += (x * x - meanSquare) * rmsCoefficient;
        level = std::sqrt (meanSquare);
    }
    else if (detector == 0 || detector == 1)
        level = std::abs (x);
    else
        level = x;

    if (! inverted)
    {
        if (level > envelope)
        {
            // With a coefficient of 0.9, a level of 1 lifts an envelope of 0 to 0.1 on the first
            // sample and 0.19 on the next.
            envelope = level + attackCoefficient * (envelope - level);
            holdCounter = holdSamples;
        }
        else if (holdCounter > 0)
            --holdCounter;
        else if (linearRelease)
            envelope = juce::jlimit (0.0f, 1.0f, envelope - std::abs (1.0f - releaseCoefficient));
        else
            envelope = level + r * (envelope - level);
    }
    else
    {
        if (level < envelope)
        {
            envelope = (float) ((double) attackCoefficient * envelope + (1.0 - (double) attackCoefficient) * level);
            holdCounter = holdSamples;
        }
        else if (holdCounter > 0)
            --holdCounter;
        else
            envelope = (float) ((double) r * envelope + (1.0 - (double) r) * level);
    }

    output = envelope;
    // The power shapes only the returned value; the smoothing state and output keep the plain
    // envelope.
    return p == 1.0f ? envelope : std::pow (envelope, p);
}

inline float SampleGate::processSample (float x)
{
    lastGain = follower.process (std::abs (x) > threshold ? 1.0f : 0.0f);
    return lastGain * x;
}
} // namespace ModellingDSP::BrastokDSP
