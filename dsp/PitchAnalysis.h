#pragma once

// No JUCE here: the thread-sanitised check of the analysis hand-over (tests/tsan) compiles this alone.

#include <atomic>
#include <vector>

namespace ModellingDSP::BrastokDSP::PitchAnalysis
{
// Constants and work lists of the McLeod pitch method, owned by the thread that analyses.
struct Record
{
    explicit Record (int windowSize, float analysisRate = 44100.0f);

    float cutoff = 0.97f;
    float smallCutoff = 0.1f;
    float lowestPitch = 20.0f;    // Hz
    int size;                     // N
    float sampleRate;             // Hz
    float turningPointX = 0.0f, turningPointY = 0.0f;
    std::vector<double> samples;  // the window in double, for the lag sums
    std::vector<float> nsdf;      // normalised square difference, one value per lag
    std::vector<int> peaks;       // lags of the key maxima
    std::vector<float> periods;   // interpolated period of each peak above smallCutoff, samples
    std::vector<float> amplitudes;
};

// McLeod pitch estimate of `window` (record.size samples at record.sampleRate): Hz, or -1 when the
// window has no pitch or one at or below the lowest pitch. Stops early, returning -1, when `keepGoing`
// turns false. Allocates nothing (the record holds every list at its largest).
float estimatePitch (const float* window, Record& record, const std::atomic<bool>& keepGoing);

// Linear interpolation of `input` (inputLength samples) into `window`: window sample i is taken at input
// position i x step; both neighbours are clamped to the last input sample, which past the end counts as
// repeated.
void resampleLinear (const float* input, int inputLength, double step, float* window, int windowLength) noexcept;

// The note of a frequency in Hz, 440 Hz being 57 and one step a semitone, rounded to the nearest.
int noteNumber (float hz) noexcept;

// -75 dB: a window whose every sample is at or below it is silence, which has no pitch and is not analysed.
constexpr float silenceThreshold = 0.00017782794f;

// True when every one of the `length` samples is at or below silenceThreshold (or `length` is 0).
bool isSilent (const float* samples, int length) noexcept;
} // namespace ModellingDSP::BrastokDSP::PitchAnalysis
