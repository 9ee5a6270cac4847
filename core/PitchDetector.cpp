/*
 * Collects mono input at the host's rate until one analysis window is covered, then resamples it
 * and hands it to a worker that estimates the pitch. Silent windows are answered at once on the
 * audio thread. The gathering state belongs to the audio thread; results cross over through the
 * atomic `pitch`. prepare has to run before ReadPitch does anything, as an empty buffer makes it
 * return.
 */
#include "core/PitchDetector.h"

#include <algorithm>

PitchDetector::PitchDetector()
    : handOver ([this] (const float* window, int, const std::atomic<bool>& keepGoing) { analyse (window, keepGoing); })
{
    handOver.setSleepingWorkerCall ([this] { workerWake.request(); });
}

PitchDetector::~PitchDetector()
{
    handOver.stop();
}

void PitchDetector::prepare (double newSampleRate)
{
    // The worker reads the windows: stop it before touching them.
    handOver.stop();
    sampleRate = newSampleRate;
    // Host samples that cover one window: at 48000 Hz, 48000 / 44100 * 4096 gives 4458.
    inputBuffer.setSize (1, std::max (0, (int) (sampleRate / analysisRate * windowSize)));
    inputBuffer.clear();
    writePosition = 0;
    samplesSinceWindow = 0;
    handOver.start (windowSize);
}

void PitchDetector::ReadPitch (const float* const* channels, int numChannels, int numSamples) noexcept
{
    const int length = inputBuffer.getNumSamples();
    if (length <= 0 || numChannels <= 0 || numSamples <= 0)
        return;

    auto* input = inputBuffer.getWritePointer (0);
    const float* left = channels[0];
    const float* right = numChannels >= 2 ? channels[1] : nullptr;

    // Samples past a full buffer are discarded.
    for (int i = 0; i < numSamples && writePosition < length; ++i)
        input[writePosition++] = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
    // Counts discarded samples too, so the time posted is the time that passed. With 512-sample
    // blocks at 48000 Hz, the ninth block fills the buffer and 4608 samples, 0.096 s, are
    // reported.
    samplesSinceWindow += numSamples;

    if (writePosition < length)
        return;

    // A silent input resamples to a window of zeros, whose analysis finds no pitch.
    if (ModellingDSP::BrastokDSP::PitchAnalysis::isSilent (input, length))
    {
        pitch.store (-1.0f);
        windowsSilent.fetch_add (1, std::memory_order_relaxed);
        handOver.postSilence();
    }
    else if (auto* window = handOver.windowToFill())
    {
        resampleInto (window);
        handOver.post ((double) samplesSinceWindow / sampleRate);
    }

    // Gathering restarts even when no window was free to fill; that input is dropped and `pitch`
    // keeps its last value.
    inputBuffer.clear();
    writePosition = 0;
    samplesSinceWindow = 0;
}

void PitchDetector::resampleInto (float* window) const noexcept
{
    ModellingDSP::BrastokDSP::PitchAnalysis::resampleLinear (inputBuffer.getReadPointer (0), inputBuffer.getNumSamples(),
                                                             sampleRate / analysisRate, window, windowSize);
    for (int i = 0; i < windowSize; ++i)
        if (std::abs (window[i]) <= silenceThreshold)
            window[i] = 0.0f;
}

void PitchDetector::analyse (const float* window, const std::atomic<bool>& keepGoing)
{
    if (! enabled.load())
        return;
    const float result = ModellingDSP::BrastokDSP::PitchAnalysis::estimatePitch (window, record, keepGoing);
    // Asked again after the estimate, so a result from an analysis told to stop is not published.
    if (keepGoing.load())
        pitch.store (result);
}
