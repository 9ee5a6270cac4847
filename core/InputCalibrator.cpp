/*
 * Measures playing level window by window and derives an input gain from it. feed() mixes each
 * block to mono into a window that may span many blocks, turns each full window into an RMS level
 * in dB, and stores those above the silence threshold. The last level needed completes the mean,
 * publishes the result and ends the run; applyResult() then passes it to the parameter.
 */
#include "core/InputCalibrator.h"

#include <cmath>

void Calibrator::prepare (double sampleRate)
{
    // At 48000 Hz this is 24000 samples. The lower bound of one keeps the window from being empty
    // at very low rates.
    const int length = std::max (1, (int) (sampleRate * 0.5));
    const bool lengthChanged = length != window.getNumSamples();
    window.setSize (1, length);
    window.clear();
    // A shorter window would leave the position past its end.
    if (lengthChanged)
        writePosition = 0;
}

// Running is set last, after the request that makes the next feed() clear the levels and the write
// position.
void Calibrator::start() noexcept
{
    displayLevel = -100.0f;
    result = 0.0f;
    windowsCounted = 0;
    done = false;
    resetRequested = true;
    running = true;
}

void Calibrator::reset() noexcept
{
    displayLevel = -100.0f;
    result = 0.0f;
    windowsCounted = 0;
    done = false;
    resetRequested = true;
}

// Progress values that start() and reset() have already cleared are cleared again here, because a
// block in flight at that moment may have stored its own over them.
void Calibrator::clearMeasurement() noexcept
{
    levels.fill (0.0f);
    writePosition = 0;
    windowsCounted = 0;
    displayLevel = -100.0f;
    result = 0.0f;
    window.clear();
}

bool Calibrator::feed (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // The exchange reads and lowers the flag in one step, so a request is served once and one
    // raised later waits for the next block.
    if (resetRequested.exchange (false))
        clearMeasurement();

    const int length = window.getNumSamples();
    if (length <= 0 || numChannels <= 0)
        return false;

    auto* samples = window.getWritePointer (0);
    const float* left = channels[0];
    const float* right = numChannels >= 2 ? channels[1] : nullptr;
    int counted = windowsCounted.load (std::memory_order_relaxed);
    // Also keeps the index into levels within its sixteen entries.
    if (counted >= windowsWanted)
        return false; // finished already
    float display = displayLevel.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        samples[writePosition++] = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        if (writePosition < length)
            continue;

        writePosition = 0;
        double sumOfSquares = 0.0;
        for (int k = 0; k < length; ++k)
            sumOfSquares += (double) samples[k] * samples[k];
        const float rms = (float) std::sqrt (sumOfSquares / length);

        // The comparison is on linear RMS, before the logarithm, so log10 never sees zero.
        if (rms <= silenceThreshold)
            continue; // silence and very soft playing do not count

        const float level = 20.0f * std::log10 (rms);
        // Averages each new level with the shown one, starting from -100: two windows at -30 dB
        // show -65, then -47.5.
        display = (level + display) * 0.5f;
        levels[(size_t) counted++] = level;
        windowsCounted.store (counted, std::memory_order_relaxed);
        displayLevel.store (display, std::memory_order_relaxed);

        if (counted == windowsWanted)
        {
            float sum = 0.0f;
            for (const float l : levels)
                sum += l;
            const float mean = sum / (float) windowsWanted;
            displayLevel.store (mean, std::memory_order_relaxed);
            // A mean of -34 dB gives a gain of +6 dB. The mean is taken over the dB values, not
            // over signal power.
            result.store (targetLevel - mean, std::memory_order_relaxed);
            done.store (true);
            running.store (false);
            return true;
        }
    }

    displayLevel.store (display, std::memory_order_relaxed);
    return false;
}

void Calibrator::applyResult (juce::RangedAudioParameter& inVolume) const
{
    // The parameter takes a normalised value, so the dB result is first converted through its own
    // range.
    inVolume.setValueNotifyingHost (inVolume.convertTo0to1 (getResult()));
}
