#pragma once

#include "dsp/JuceIncludes.h"

#include <array>

// Imitates a second take of the same part: the input delayed by 27 to 42 ms with a slow 2 Hz wobble,
// moving to the next of seven fixed delays (a 20 ms crossfade) at each note onset it accepts.
// Runs per sample on channel 0 of the block; the caller decides when it runs.
class DoubleTracker
{
public:
    static constexpr int numTaps = 7;
    static constexpr float holdOffLength = 1764.0f;     // samples, at every rate
    static constexpr float onsetRise = 0.0025f;         // sqrt(fast) - sqrt(slow) that counts as an onset
    static constexpr std::array<float, numTaps> tapTimesMs { 20.0f, 17.0f, 24.0f, 19.0f, 22.0f, 32.0f, 19.0f };

    DoubleTracker();

    // [message thread, prepareToPlay] Sizes and clears the delay line and snaps the tap gains to their
    // targets. Envelopes, detector, hold-off, current tap and wobble phase carry on.
    void prepare (double sampleRate, int maximumBlockSize);

    // [any thread] From the "doubleTracker" parameter (on when the value is 1).
    void setOn (bool shouldBeOn) noexcept { on = shouldBeOn; }
    bool isOn() const noexcept { return on; }

    // [audio thread] One sample in, one sample out.
    float processSample (float input) noexcept;

    // [audio thread] Replaces `samples` in place.
    void process (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = processSample (samples[i]);
    }

    int getCurrentTap() const noexcept { return currentTap; }
    int getRampLength() const noexcept { return rampLength; }
    float getTapGain (int tap) const noexcept { return tapGains[(size_t) tap].getCurrentValue(); }
    bool isSwitchRequested() const noexcept { return switchRequest != 0; }
    float getHoldOff() const noexcept { return holdOff; }
    int getOnsetCount() const noexcept { return onsetCount; } // onsets detected, accepted or not

private:
    bool anyGainRamping() const noexcept;

    std::atomic<bool> on { false };
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine { 44100 };
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numTaps> tapGains;
    int rampLength = 0;
    int currentTap = 0;
    int switchRequest = 0; // 0 none, 2 requested
    float holdOff = 0.0f;  // samples left before another onset may request a switch

    float sampleRate = 44100.0f;
    double sampleRateDouble = 44100.0;
    double wobbleFrequency = 2.0; // Hz
    double wobblePhase = 0.0;     // radians

    float slowEnvelope = 0.0f, fastEnvelope = 0.0f;
    float slowA = 0.0f, slowB = 0.0f, fastA = 0.0f, fastB = 0.0f;
    float previousRise = -1.0f;
    int detectorState = 0; // 0 armed, 1 triggered
    int onsetCount = 0;
};
