#pragma once

#include "core/AudioWakeUp.h"
#include "dsp/AnalysisHandOver.h"
#include "dsp/JuceIncludes.h"
#include "dsp/PitchAnalysis.h"

#include <atomic>
#include <vector>

// The tuner's pitch detection. The audio thread gathers about 93 ms of the routed input, resamples
// it to a 4096-sample window at 44.1 kHz and hands the window over (AnalysisHandOver: two windows, the
// detector's own worker thread); the worker estimates the fundamental with the McLeod pitch method and
// publishes it in `pitch`. Silence (every sample at or below -75 dB) has no pitch: the audio thread
// publishes -1 itself and the worker is not woken. The audio thread never locks, waits or allocates.
class PitchDetector
{
public:
    static constexpr int windowSize = 4096;
    static constexpr double analysisRate = 44100.0;
    static constexpr float silenceThreshold = ModellingDSP::BrastokDSP::PitchAnalysis::silenceThreshold; // quieter window samples become 0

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
    // Windows handed to the worker, and windows it took (analysed, or passed over while the tuner is off).
    int getWindowsPosted() const noexcept { return handOver.getWindowsPosted(); }
    int getWindowsDone() const noexcept { return handOver.getWindowsDone(); }
    // Silent windows, answered on the audio thread without the worker.
    int getWindowsSilent() const noexcept { return windowsSilent.load (std::memory_order_relaxed); }
    // Times the worker woke to look for a window.
    int getWorkerLooks() const noexcept { return handOver.getLooks(); }

    std::atomic<bool> enabled { false }; // written by the editor
    std::atomic<float> pitch { 0.0f };   // Hz, -1 = no pitch in the last window; read by the tuner view

private:
    using Record = ModellingDSP::BrastokDSP::PitchAnalysis::Record;

    void resampleInto (float* window) const noexcept;
    void analyse (const float* window, const std::atomic<bool>& keepGoing); // [worker thread]

    double sampleRate = analysisRate;
    juce::AudioBuffer<float> inputBuffer;
    int writePosition = 0;
    int samplesSinceWindow = 0;  // [audio thread] host samples fed since the last window completed
    std::atomic<int> windowsSilent { 0 };

    Record record { windowSize, (float) analysisRate }; // the worker's
    ModellingDSP::BrastokDSP::AnalysisHandOver handOver; // stopped before the rest goes
    // The worker sleeps once no window came for a while; a window posted meanwhile wakes it from the
    // message side. Declared last: goes first.
    RadeRedavuvo2::AudioWakeUp workerWake { [this] { handOver.wakeIfWaiting(); } };

    JUCE_DECLARE_NON_COPYABLE (PitchDetector)
};
