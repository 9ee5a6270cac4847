/*
 * Turns a stream of host blocks into a pitch reading. ReadPitch fills the input buffer across
 * calls; once full, the window is skipped, answered as silence or resampled and posted to the
 * worker, whose callback estimates and publishes. Both threads report through publish, and readers
 * see only its atomics. prepare must run first, since it sizes the buffer and starts the worker.
 */
#include "dsp/MutzelPitchDetector.h"

#include <thread>

namespace PitchAnalysis = ModellingDSP::BrastokDSP::PitchAnalysis;

MutzelPitchDetector::MutzelPitchDetector()
    : handOver ([this] (const float* window, int, const std::atomic<bool>& keepGoing)
                {
                    const float hz = PitchAnalysis::estimatePitch (window, record, keepGoing);
                    // After a stop request the estimate is discarded, so the earlier reading
                    // stays.
                    if (keepGoing.load())
                        publish (hz);
                })
{
}

MutzelPitchDetector::~MutzelPitchDetector()
{
    handOver.stop();
}

void MutzelPitchDetector::prepare (double newSampleRate)
{
    handOver.stop();
    sampleRate = newSampleRate;
    // Truncated: at 48000 Hz, 1114.56 becomes 1114 samples.
    const int length = std::max (1, (int) (sampleRate / analysisRate * windowSize));
    if (inputBuffer.getNumSamples() != length || inputBuffer.getNumChannels() != 1)
        inputBuffer.setSize (1, length);
    inputBuffer.clear();
    fillCount = 0;
    samplesSinceWindow = 0;
    handOver.start (windowSize);
}

void MutzelPitchDetector::ReadPitch (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getInputBlock();
    const int length = inputBuffer.getNumSamples();
    // Before prepare the length is 0, so every block is ignored here.
    if (block.getNumChannels() == 0 || fillCount >= length)
        return;

    const float* in = block.getChannelPointer (0);
    auto* input = inputBuffer.getWritePointer (0);
    const int n = std::min ((int) block.getNumSamples(), length - fillCount);
    std::copy (in, in + n, input + fillCount);
    fillCount += n;
    // Counts the whole block, dropped samples too, so the posted seconds match elapsed host time:
    // with room for 14 of 64 samples, 64 are added.
    samplesSinceWindow += (int) block.getNumSamples();
    if (fillCount < length)
        return;

    // While the worker analyses, a result is on its way: this window is dropped rather than queued.
    if (handOver.isAnalysing())
        windowsSkipped.fetch_add (1, std::memory_order_relaxed);
    else if (PitchAnalysis::isSilent (input, length))
    {
        publish (-1.0f);
        windowsSilent.fetch_add (1, std::memory_order_relaxed);
        handOver.postSilence();
    }
    else if (auto* window = handOver.windowToFill())
    {
        PitchAnalysis::resampleLinear (input, length, sampleRate / analysisRate, window, windowSize);
        handOver.post ((double) samplesSinceWindow / sampleRate);
        // Offline this thread may wait, and it wakes a sleeping worker itself: the message thread, which
        // wakes it when playing live, may be this one (a render that plays on its message thread).
        if (inLine.load (std::memory_order_relaxed))
            while (! handOver.isIdle())
            {
                handOver.wakeIfWaiting();
                std::this_thread::sleep_for (std::chrono::microseconds (20));
            }
    }
    // Reached by skipped and silent windows too, so each window starts empty and none overlap.
    inputBuffer.clear();
    fillCount = 0;
    samplesSinceWindow = 0;
}

void MutzelPitchDetector::publish (float hz) noexcept
{
    // NaN fails this comparison and is published as no pitch.
    if (hz > 20.0f)
    {
        frequency.store (hz, std::memory_order_release);
        note.store (PitchAnalysis::noteNumber (hz), std::memory_order_release);
    }
    else
    {
        frequency.store (-1.0f, std::memory_order_release);
        note.store (-1, std::memory_order_release);
    }
}
