/*
 * Delays one channel through seven read taps of a single delay line, with one tap audible outside
 * a crossfade. Each sample is pushed first, then drives two envelopes whose difference reveals
 * onsets. An accepted onset sets switchRequest, and the tap gains take new targets once no ramp is
 * running. prepare must know the current rate before samples arrive, since envelope factors, ramp
 * length and delay times depend on it.
 */
#include "core/DoubleTracker.h"

#include <cmath>

DoubleTracker::DoubleTracker()
{
    // Set before prepare, whose reset snaps each gain to its target. The open tap has to match
    // currentTap, which starts at 0.
    tapGains[0].setCurrentAndTargetValue (1.0f);
    for (int i = 1; i < numTaps; ++i)
        tapGains[(size_t) i].setCurrentAndTargetValue (0.0f);
    prepare (44100.0, 512);
}

void DoubleTracker::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = (float) newSampleRate;
    sampleRateDouble = newSampleRate;

    // Envelope time constants 1/8 s (slow) and 1/12 s (fast).
    slowA = std::exp (-8.0f / sampleRate);
    slowB = 1.0f - slowA;
    fastA = std::exp (-12.0f / sampleRate);
    fastB = 1.0f - fastA;

    delayLine.prepare ({ newSampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 1 });
    wobbleFrequency = 2.0;

    // 20 ms with the 0.02 in single precision and the product in double: 881 steps at 44.1 kHz.
    rampLength = (int) (newSampleRate * (double) 0.02f);
    for (auto& gain : tapGains)
        gain.reset (rampLength); // also snaps the gain to its target
}

bool DoubleTracker::anyGainRamping() const noexcept
{
    for (const auto& gain : tapGains)
        if (gain.isSmoothing())
            return true;
    return false;
}

float DoubleTracker::processSample (float x) noexcept
{
    delayLine.pushSample (0, x);

    const float level = std::abs (x);
    slowEnvelope = slowA * slowEnvelope + slowB * level;
    fastEnvelope = fastA * fastEnvelope + fastB * level;
    const float rise = std::sqrt (fastEnvelope) - std::sqrt (slowEnvelope); // > 0 while the level climbs

    bool onset = false;
    if (detectorState == 0 && previousRise > 0.0f && rise > onsetRise)
    {
        onset = true;
        detectorState = 1;
        ++onsetCount;
    }
    // Re-arming waits for a falling difference, so one long climb counts as one onset.
    if (detectorState == 1 && previousRise < 0.0f)
        detectorState = 0;
    previousRise = rise;

    if (onset && switchRequest == 0)
    {
        if (holdOff <= 0.0f)
            switchRequest = 2;
        else
            holdOff = std::max (0.0f, holdOff - 1.0f); // too close to the last switch: ignored
    }
    else
    {
        holdOff = std::max (0.0f, holdOff - 1.0f);
    }

    // A requested switch waits until no crossfade is running.
    if (switchRequest != 0 && ! anyGainRamping())
    {
        // The 1764-sample hold-off outlasts the 881-step fade at 44.1 kHz, but at 96 kHz the fade
        // takes 1919 steps, so a request can wait.
        currentTap = (currentTap + 1) % numTaps;
        for (int i = 0; i < numTaps; ++i)
            tapGains[(size_t) i].setTargetValue (i == currentTap ? 1.0f : 0.0f);
        switchRequest = 0;
        holdOff = holdOffLength;
    }

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    wobblePhase += twoPi * wobbleFrequency / sampleRateDouble;
    if (wobblePhase >= twoPi)
        wobblePhase -= twoPi;
    const float wobbleMs = 10.0f + 0.2f * (float) std::sin (wobblePhase);

    const float maxDelay = (float) delayLine.getMaximumDelayInSamples();
    float sum = 0.0f;
    for (int i = 0; i < numTaps; ++i)
    {
        const float delay = juce::jlimit (0.0f, maxDelay, (tapTimesMs[(size_t) i] + wobbleMs) * sampleRate / 1000.0f);
        // Only the last read advances the read pointer, so the taps all measure their delay from
        // the same sample.
        sum += delayLine.popSample (0, delay, i == numTaps - 1) * tapGains[(size_t) i].getNextValue();
    }
    return sum;
}
