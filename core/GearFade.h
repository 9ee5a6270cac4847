#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace RadeRedavuvo2
{
// The output fade that masks gear swaps. Slots ask for a fade-out from the message thread; only the
// audio thread moves the ramp, applying the request at the start of its next block.
class GearFade
{
public:
    // [host's prepare thread] Ramp length 30 ms; the fade jumps to its target.
    void prepare (double sampleRate)
    {
        stepsPerRamp = (int) ((float) sampleRate * 30.0f / 1000.0f);
        value.reset (stepsPerRamp);
        value.setCurrentAndTargetValue (value.getTargetValue());
    }

    // [any thread] A slot staged a unit: go to silence.
    void requestFadeOut() noexcept { fadeOutRequested.store (true, std::memory_order_release); }

    // [audio thread] Start of a block: take up a pending request.
    void applyRequests() noexcept
    {
        if (fadeOutRequested.exchange (false, std::memory_order_acq_rel) && value.getTargetValue() != 0.0f)
            value.setTargetValue (0.0f);
    }

    // [audio thread] No swap is pending any more: come back.
    void fadeIn() noexcept
    {
        if (value.getTargetValue() != 1.0f)
            value.setTargetValue (1.0f);
    }

    bool isFadingOut() const noexcept { return value.getTargetValue() == 0.0f; }
    float getNextValue() noexcept { return value.getNextValue(); }
    float getCurrentValue() const noexcept { return value.getCurrentValue(); }
    int getStepsPerRamp() const noexcept { return stepsPerRamp; }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> value { 1.0f };
    std::atomic<bool> fadeOutRequested { false };
    int stepsPerRamp = 0;
};
} // namespace RadeRedavuvo2
