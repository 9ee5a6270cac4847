#pragma once

#include "dsp/AnalysisHandOver.h"
#include "dsp/PitchAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// The harmoniser's pitch detector. The audio thread gathers channel 0 into an input buffer of 1024
// samples at 44.1 kHz (as many milliseconds at the host rate), resamples a full buffer to a 1024-sample
// window at 44.1 kHz and hands it to the detector's own worker thread (AnalysisHandOver), which estimates
// the pitch with the McLeod method and publishes frequency and note. A window that completes while an
// analysis still runs is skipped. A silent one (every sample at or below -75 dB) has no pitch: the audio
// thread publishes that itself and the worker is not woken. The audio thread never allocates, locks or waits.
class MutzelPitchDetector
{
public:
    static constexpr int windowSize = 1024;
    static constexpr double analysisRate = 44100.0;

    MutzelPitchDetector();
    ~MutzelPitchDetector();

    // [prepare thread; the audio thread stays out of ReadPitch] Waits for a running analysis, sizes the
    // input buffer for `sampleRate`, empties it and starts the worker. The results are kept.
    void prepare (double sampleRate);

    // [audio thread] Collects channel 0 of the block; samples that arrive after the input buffer filled
    // up within the block are dropped.
    void ReadPitch (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [any thread] The last finished analysis: Hz and note number (440 Hz is 57), -1 when it found no pitch;
    // -1 before the first.
    float getFrequency() const noexcept { return frequency.load (std::memory_order_acquire); }
    int getNote() const noexcept { return note.load (std::memory_order_acquire); }

    // [worker thread; audio thread for silence] The analysis's last step: a frequency above 20 Hz and its
    // note, or -1 and -1.
    void publish (float hz) noexcept;

    int getInputLength() const noexcept { return inputBuffer.getNumSamples(); }
    // Windows handed over, windows analysed, and windows skipped because an analysis was running.
    int getWindowsPosted() const noexcept { return handOver.getWindowsPosted(); }
    int getWindowsDone() const noexcept { return handOver.getWindowsDone(); }
    int getWindowsSkipped() const noexcept { return windowsSkipped.load (std::memory_order_relaxed); }
    // Silent windows, answered on the audio thread without the worker.
    int getWindowsSilent() const noexcept { return windowsSilent.load (std::memory_order_relaxed); }
    // Times the worker woke to look for a window.
    int getWorkerLooks() const noexcept { return handOver.getLooks(); }
    // [any thread] No window waits for the worker and no analysis runs.
    bool isIdle() const noexcept { return handOver.isIdle(); }
    // The worker sleeps once no window came for a while: `request` [audio thread, no system call] is called
    // for a window posted meanwhile, and asks the message side to call wakeWorkerIfWaiting. Set before prepare.
    void setWakeRequest (std::function<void()> request) { handOver.setSleepingWorkerCall (std::move (request)); }
    void wakeWorkerIfWaiting() { handOver.wakeIfWaiting(); }

    // Set while the owner is non-real-time: ReadPitch waits for the analysis of each window it hands over,
    // so that the result reaches the same block of an offline render every time.
    std::atomic<bool> inLine { false };

private:
    double sampleRate = analysisRate;
    juce::AudioBuffer<float> inputBuffer;
    int fillCount = 0;
    int samplesSinceWindow = 0;  // [audio thread] host samples fed since the last window completed

    std::atomic<float> frequency { -1.0f };
    std::atomic<int> note { -1 };
    std::atomic<int> windowsSkipped { 0 }, windowsSilent { 0 };

    ModellingDSP::BrastokDSP::PitchAnalysis::Record record { windowSize, (float) analysisRate }; // the worker's
    ModellingDSP::BrastokDSP::AnalysisHandOver handOver; // last member: stopped before the rest goes

    JUCE_DECLARE_NON_COPYABLE (MutzelPitchDetector)
};
