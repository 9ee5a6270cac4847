#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstddef>

namespace ModellingDSP::BrastokDSP
{
// The largest sample magnitude the rig takes from a host: +60 dBFS. No converter or plug-in chain hands over
// more; such a sample is damage, like one that is not finite, and becomes silence rather than a clamped
// full-scale click that delays and reverbs would repeat.
inline constexpr float maxSampleMagnitude = 1000.0f;

// [any thread] Replaces every sample that is not finite or beyond maxSampleMagnitude by 0. No allocation.
inline void replaceDamagedSamples (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! (std::abs (samples[i]) <= maxSampleMagnitude))  // false for NaN too
            samples[i] = 0.0f;
}

// [any thread] True when every sample is finite and within maxSampleMagnitude: what an impulse response or
// any other sample data read from a file must hold before it plays.
inline bool allPlayable (const float* samples, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
        if (! (std::abs (samples[i]) <= maxSampleMagnitude))
            return false;
    return true;
}

inline bool allPlayable (const juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (! allPlayable (buffer.getReadPointer (ch), (size_t) buffer.getNumSamples()))
            return false;
    return true;
}

// The refusal of sample data that allPlayable turns down, for the reader's message.
inline constexpr const char* unplayableSamplesMessage = "holds a sample that is not a finite number or lies beyond +/-1000";

// [any thread] True when every value is finite.
template <typename Value>
bool allFinite (const Value* values, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
        if (! std::isfinite (values[i]))
            return false;
    return true;
}

inline bool allFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        if (! allFinite (block.getChannelPointer (ch), block.getNumSamples()))
            return false;
    return true;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (! allFinite (buffer.getReadPointer (ch), (size_t) buffer.getNumSamples()))
            return false;
    return true;
}
} // namespace ModellingDSP::BrastokDSP
