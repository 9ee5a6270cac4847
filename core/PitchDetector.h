#pragma once

#include "dsp/JuceIncludes.h"

#include <atomic>
#include <vector>

// The tuner's pitch detection. The audio thread gathers about 93 ms of the routed input, resamples
// it to a 4096-sample window at 44.1 kHz and hands the window over; a worker on the detector's
// one-thread pool estimates the fundamental with the McLeod pitch method and publishes it in `pitch`.
//
// Hand-over: two windows. The audio thread writes the one the worker is not reading and publishes
// its index through an atomic; an unread window is reclaimed and overwritten by the next one. The
// audio thread never locks, waits or allocates; the worker polls for new windows.
class PitchDetector
{
public:
    static constexpr int windowSize = 4096;
    static constexpr double analysisRate = 44100.0;
    static constexpr float silenceThreshold = 0.00017782794f; // -75 dB: quieter window samples become 0

    // Constants and work lists of the method, owned by the worker while it analyses.
    struct AnalysisRecord
    {
        explicit AnalysisRecord (int size = windowSize);

        float cutoff = 0.97f;
        float smallCutoff = 0.1f;
        float lowestPitch = 20.0f;    // Hz
        int size;                     // N
        float sampleRate = (float) analysisRate;
        float turningPointX = 0.0f, turningPointY = 0.0f;
        std::vector<float> nsdf;      // normalised square difference, one value per lag
        std::vector<int> peaks;       // lags of the key maxima
        std::vector<float> periods;   // interpolated period of each peak above smallCutoff, samples
        std::vector<float> amplitudes;
    };

    // McLeod pitch estimate of `window` (record.size samples at record.sampleRate): Hz, or -1 when the
    // window has no pitch or one at or below the lowest pitch. Stops early, returning -1, when
    // `keepGoing` turns false.
    static float estimatePitch (const float* window, AnalysisRecord& record, const std::atomic<bool>& keepGoing);

    PitchDetector();
    ~PitchDetector();

    // [message thread, prepareToPlay] Waits for a running analysis, sizes the buffers for `sampleRate`,
    // clears them and starts the worker. The audio thread must not be in ReadPitch meanwhile.
    void prepare (double sampleRate);

    // [audio thread] Feeds one block: channel 0, or the mean of channels 0 and 1 when two or more
    // processing channels are given. Call only while `enabled` is true.
    void ReadPitch (const float* const* channels, int numChannels, int numSamples) noexcept;
    void ReadPitch (const juce::AudioBuffer<float>& block, int numChannels, int numSamples) noexcept
    {
        ReadPitch (block.getArrayOfReadPointers(), numChannels, numSamples);
    }

    int getInputLength() const noexcept { return inputBuffer.getNumSamples(); }
    // Windows handed to the worker, and windows the worker has finished with (analysed or skipped).
    int getWindowsPosted() const noexcept { return windowsPosted.load(); }
    int getWindowsDone() const noexcept { return windowsDone.load(); }

    std::atomic<bool> enabled { false }; // written by the editor
    std::atomic<float> pitch { 0.0f };   // Hz, -1 = no pitch in the last window; read by the tuner view

private:
    class Worker;

    void resampleInto (float* window) const noexcept;
    bool analyseNextWindow(); // [pool thread] false when no window was waiting

    double sampleRate = analysisRate;
    juce::AudioBuffer<float> inputBuffer;
    int writePosition = 0;

    std::vector<float> windows[2] { std::vector<float> (windowSize), std::vector<float> (windowSize) };
    std::atomic<int> readyWindow { -1 }; // window waiting for the worker, or -1
    int lastPostedWindow = 1;            // [audio thread]

    std::unique_ptr<AnalysisRecord> record;
    std::atomic<bool> alive { true };     // cleared first by the destructor
    std::atomic<bool> runWorker { false }; // cleared to stop the worker (prepare, destruction)
    std::atomic<int> windowsPosted { 0 }, windowsDone { 0 };

    std::unique_ptr<Worker> worker;
    juce::ThreadPool pool { 1 }; // last member: stopped before everything its job uses

    JUCE_DECLARE_NON_COPYABLE (PitchDetector)
};
