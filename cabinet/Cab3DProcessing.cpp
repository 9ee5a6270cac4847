/*
 * Takes a loaded cabinet in, asks a background worker to render its response, and convolves the
 * audio with the result. setCab stores the cut response, its rate and the speaker count under one
 * lock and the layout under another, then raises the flags that process reads. process has at most
 * one render under way at a time, and runRegeneration hands the finished response to the
 * convolver. Each block goes through the convolver, whether or not a render is pending.
 */
#include "cabinet/Cab3D.h"

#include <thread>

#include <cmath>

namespace Cab3DDSP
{
Cab3DProcessing::Cab3DProcessing()
{
    // setCab cuts the cabinet's response to the same limit; the convolver partitions for it.
    convolver.maxLengthMs = maxResponseMs;
    convolver.doubleOutput = true;
    convolver.normalise = true;
}

Cab3DProcessing::~Cab3DProcessing()
{
    stop();
}

void Cab3DProcessing::stop()
{
    // Cleared before the worker is stopped, so a render in progress gives up at its next check of
    // the flag instead of running to its end.
    alive = false;
    worker.stop();
}

void Cab3DProcessing::setCab (CabData data)
{
    cabinetLoaded = false;

    // Outside data: a rate the convolver refuses would make a regeneration that can never play, and a
    // speaker count past the distance table has no geometry.
    const float rate = data.sampleRate;
    const bool rateUsable = std::isfinite (rate) && rate >= (float) IRConvolver::minFileRate && rate <= (float) IRConvolver::maxFileRate;
    const bool speakersUsable = juce::isPositiveAndNotGreaterThan (data.speakerCount, maxSpeakers);

    juce::AudioBuffer<float> impulse (1, 0);
    if (rateUsable && speakersUsable && data.impulse.getNumChannels() > 0)
    {
        // With the limit at 200 ms, a 48 kHz response keeps at most 9,600 samples. A refused
        // cabinet leaves the impulse empty, and runRegeneration then returns without rendering.
        const int limit = (int) (rate * maxResponseMs / 1000.0f);
        impulse.setSize (1, std::min (limit, data.impulse.getNumSamples()));
        impulse.copyFrom (0, 0, data.impulse, 0, 0, impulse.getNumSamples());
    }

    const int speakers = speakersUsable ? data.speakerCount : 0;

    Layout next;
    for (int i = 0; i < speakers; ++i)
        next.speakers.add (speakerRectangle (i));
    next.picture = speakersUsable ? data.picture : vandrel::EncodedPicture();
    next.packName = data.packName;

    {
        const std::lock_guard<std::mutex> lock (cabinetLock);
        cabImpulse = std::move (impulse);
        cabSampleRate = rateUsable ? rate : 0.0f;
        cabSpeakerCount = speakers;
    }
    {
        const std::lock_guard<std::mutex> lock (layoutLock);
        layout = std::move (next);
    }

    speakerCount = speakers;
    cabinetValid = true;
    cabinetLoaded = true;
    // Raised only after the data is stored, so the render this wish leads to reads the new
    // cabinet.
    regenerate = true;
    layoutChanged = true;
}

void Cab3DProcessing::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const bool inLine = convolver.installInLine.load (std::memory_order_relaxed);
    if (inLine)
        waitForWorker();

    // At most one regeneration per interval, never while one runs; the wish stays until one is posted.
    if (samplesSinceRegeneration >= regenerationInterval && cabinetLoaded.load() && ! regenRunning.load()
        && regenerate.exchange (false))
    {
        regenCab();
        if (inLine)
            waitForWorker();
    }

    convolver.process (context);

    const int samples = (int) context.getOutputBlock().getNumSamples();
    // The count stops at the interval: it cannot overflow in a long session and still passes the
    // test above.
    samplesSinceRegeneration = std::min (samplesSinceRegeneration + samples, regenerationInterval);
}

void Cab3DProcessing::regenCab() noexcept
{
    samplesSinceRegeneration = 0;
    // Set before the request is posted. The worker clears the flag when it is done, and setting it
    // afterwards could overwrite that clear and block later regenerations.
    regenRunning = true;
    ++regenerationsPosted;
    worker.requestRegeneration();
}

void Cab3DProcessing::waitForWorker() const noexcept
{
    while (! worker.isIdle())
        std::this_thread::sleep_for (std::chrono::microseconds (50));
}

std::array<float, maxSpeakers> Cab3DProcessing::getSpeakerDistances() const noexcept
{
    return speakerDistances (speakerCount.load(), micX.load(), micY.load());
}

Cab3DProcessing::Layout Cab3DProcessing::getLayout() const
{
    const std::lock_guard<std::mutex> lock (layoutLock);
    return layout;
}

juce::String Cab3DProcessing::getPackName() const
{
    const std::lock_guard<std::mutex> lock (layoutLock);
    return layout.packName;
}

RenderSettings Cab3DProcessing::getLastRendered() const
{
    const std::lock_guard<std::mutex> lock (cabinetLock);
    return lastRendered;
}
} // namespace Cab3DDSP
