#pragma once

#include "dsp/JuceIncludes.h"
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Sets the rig's input level so that the player's instrument arrives at -28 dB on average: measures
// sixteen half-second windows of playing (windows below -70 dB RMS do not count) and asks for an
// input gain of -28 dB minus their mean level.
//
// Threads: the view calls start/reset and polls the progress values [message thread]; the audio
// callback feeds blocks and applies the result [audio thread]. start/reset only publish a request
// that the audio thread carries out at its next block, so the two never write the same state.
class Calibrator
{
public:
    static constexpr int windowsWanted = 16;
    static constexpr float targetLevel = -28.0f;           // dB
    static constexpr float silenceThreshold = 0.00031622776f; // -70 dB RMS

    // [message thread, prepareToPlay] Sizes the window to half a second and clears it. A measurement in
    // progress keeps its counted windows; the window restarts when its length changes.
    void prepare (double sampleRate);

    // [message thread] Starts a new measurement (from any state).
    void start() noexcept;
    // [message thread] Clears the measurement without starting or stopping it.
    void reset() noexcept;

    // [audio thread] Call only while isRunning() && ! isDone(). Measures one block (channel 0, or the
    // mean of channels 0 and 1 when the host buffer has two or more); the block is not changed.
    // Returns true when the measurement finished in this block: apply getResult() to "inVolume".
    bool feed (const float* const* channels, int numChannels, int numSamples) noexcept;
    bool feed (const juce::AudioBuffer<float>& block) noexcept
    {
        return feed (block.getArrayOfReadPointers(), block.getNumChannels(), block.getNumSamples());
    }

    // [audio thread] Sets `inVolume` to the result through the host (its range limits it, -70..26 dB
    // for "inVolume"); the parameter's listeners are told on this thread.
    void applyResult (juce::RangedAudioParameter& inVolume) const;

    bool isRunning() const noexcept { return running.load (std::memory_order_relaxed); }
    bool isDone() const noexcept { return done.load (std::memory_order_relaxed); }
    float getDisplayLevel() const noexcept { return displayLevel.load (std::memory_order_relaxed); } // dB
    float getResult() const noexcept { return result.load (std::memory_order_relaxed); }             // dB
    int getWindowsCounted() const noexcept { return windowsCounted.load (std::memory_order_relaxed); }
    int getWindowLength() const noexcept { return window.getNumSamples(); }

private:
    void clearMeasurement() noexcept; // [audio thread, or message thread while not running]

    std::atomic<bool> running { false }, done { false };
    std::atomic<bool> resetRequested { false };
    std::atomic<float> displayLevel { -100.0f }, result { 0.0f };
    std::atomic<int> windowsCounted { 0 };

    std::array<float, windowsWanted> levels {}; // dB of each counted window
    juce::AudioBuffer<float> window;            // one channel, half a second
    int writePosition = 0;
};
