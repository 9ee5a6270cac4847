#pragma once

#include "dsp/BiquadSections.h"

#include <juce_dsp/juce_dsp.h>

namespace ModellingDSP::BrastokDSP
{
// One channel of the "STIMLEX" digital delay: the input is quantised to 12-bit steps (small signals pass
// untouched), fed with the repeats into a fractional delay line (Thiran all-pass interpolation), and the
// repeats are darkened by a 4.8 kHz low pass and soft-clipped before they meet the unquantised dry input.
//
//   q = quantise (x);  line <- q + feedback x y;  y = line (delay);  w = tanh (3 lowpass (y)) / 3
//   output = w x wet + x x dry
//
// The working rate is the prepared rate, so delay times are milliseconds at every rate; the line holds
// int (1200 ms x rate / 1000 x 1.5) samples. A new channel is prepared at 44100 Hz.
//
// [audio thread] processSample and the setters; prepare on the host's prepare thread (it allocates).
class StimlexDelayChannel
{
public:
    static constexpr float quantiserScale = 2048.0f;          // steps per unit of amplitude
    static constexpr float quantiserThreshold = 0.0031622776f; // -50 dB: at or below, no quantising
    static constexpr float maximumDelayMs = 1200.0f;
    static constexpr double cutoff = 4800.0;                  // Hz, the repeats' low pass
    static constexpr double filterQ = 0.23;
    static constexpr float maximumFeedback = 0.95f;

    StimlexDelayChannel();

    // Sizes and clears the line and the filter for the rate; the delay time in ms is kept.
    void prepare (double sampleRate);

    // 0 .. 1000 ms (limited to the line).
    void setDelayMs (float ms) noexcept;
    // Feedback factor, as given (the unit limits it to maximumFeedback).
    void setFeedback (float factor) noexcept { feedback = factor; }
    // Wet proportion 0..1; the dry level is 1 minus it.
    void setBlend (float wet) noexcept;

    float processSample (float x) noexcept;

    // floor (x x 2048) / 2048 limited to -1..1 for |x| above the threshold; x itself at or below it.
    static float quantise (float x) noexcept;

    double getWorkingRate() const noexcept { return workingRate; }
    float getDelaySamples() const noexcept { return delaySamples; }
    int getMaximumDelaySamples() const noexcept { return line.getMaximumDelayInSamples(); }
    float getFeedback() const noexcept { return feedback; }
    float getWetLevel() const noexcept { return wetLevel; }
    float getDryLevel() const noexcept { return dryLevel; }
    const BiquadSection& getLowPass() const noexcept { return lowPass; }

private:
    void applyDelay() noexcept;

    double workingRate = 44100.0;
    float delayMs = 0.0f;
    float delaySamples = 0.0f;
    float feedback = 0.0f;
    float wetLevel = 0.5f, dryLevel = 0.5f;
    float lastDelayed = 0.0f; // the line's last output, fed back
    BiquadSection lowPass;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> line;
};
} // namespace ModellingDSP::BrastokDSP
