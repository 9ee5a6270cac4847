#pragma once

// Level meter for display: per-side peaks (held and decaying in hold mode) and smoothed envelopes.
// All levels are linear magnitudes (1.0 = full scale). Owns no buffers, allocates nothing.

#include "dsp/JuceIncludes.h"

namespace ModellingDSP::BrastokDSP
{
class LevelMeter
{
public:
    // One-pole envelope with separate attack and release times (ms).
    struct Detector
    {
        double attackMs = 0.01;
        double releaseMs = 100.0;
        double sampleRate = 44100.0;
        double attackCoefficient = std::exp (-1.0 / (0.01 / 1000.0 * 44100.0));
        double releaseCoefficient = std::exp (-1.0 / (100.0 / 1000.0 * 44100.0));
        double value = 0.0;

        // Coefficient exp (-1 / (ms / 1000 x rate)) for the detector's current rate.
        double coefficientFor (double ms) const noexcept { return std::exp (-1.0 / (ms / 1000.0 * sampleRate)); }
        void setAttackMs (double ms) noexcept { attackMs = ms; attackCoefficient = coefficientFor (ms); }
        void setReleaseMs (double ms) noexcept { releaseMs = ms; releaseCoefficient = coefficientFor (ms); }

        void process (double x) noexcept
        {
            value = x + (value - x) * (x > value ? attackCoefficient : releaseCoefficient);
        }
    };

    // Stores the rate (Hz) and recomputes every coefficient; a time of exactly 0 counts as 0.0001 ms.
    // Peaks, hold counters and envelope values are kept.
    void prepare (float newSampleRate) noexcept;

    // Measures the context's output block (read, never changed); with update false nothing happens.
    // Separate sides: side 1 is channel 1; otherwise both sides measure the mid (x0 + x1) / 2. A one-channel
    // block measures channel 0 on both sides; channels beyond the second are not measured. [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context, bool update, bool separateSides) noexcept;
    void process (const juce::dsp::AudioBlock<const float>& block, bool update, bool separateSides) noexcept;

    // Sets both detectors' times (ms).
    void setTimes (double attackMs, double releaseMs) noexcept;

    float sampleRate = 44100.0f;
    bool holdMode = false;   // on: peaks are held and decay, and the envelopes run
    float holdSeconds = 3.0f;
    float peaks[2] { 0.0f, 0.0f };
    int holdCounters[2] { 0, 0 };
    // Published values, read by the message thread without a lock (plain floats; a reader may mix blocks).
    float levels[2] { 0.0f, 0.0f };
    float envelopeLevels[2] { 0.0f, 0.0f };
    Detector detectors[2];

private:
    // One side's peak and hold counter over the run a[0 .. n - 1] of its magnitudes, as sample by sample.
    void updatePeak (int side, const float* a, int n, float holdLimit) noexcept;
};
} // namespace ModellingDSP::BrastokDSP
