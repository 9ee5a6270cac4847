#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <limits>

namespace ModellingDSP::BrastokDSP
{
// The largest sample magnitude the rig takes from a host: +60 dBFS. No converter or plug-in chain hands over
// more; such a sample is damage, like one that is not finite, and becomes silence rather than a clamped
// full-scale click that delays and reverbs would repeat.
inline constexpr float maxSampleMagnitude = 1000.0f;

// [any thread] Replaces every sample that is not finite or beyond maxSampleMagnitude by 0. No allocation.
inline void replaceDamagedSamples (float* samples, int numSamples) noexcept
{
    // Every sample stored (the kept ones unchanged), so the loop vectorises.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = std::abs (samples[i]) <= maxSampleMagnitude ? samples[i] : 0.0f; // false for NaN too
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
    // Runs of 32 checked without an exit inside, so each run vectorises; |x| <= max is false for
    // infinities and NaN.
    constexpr Value largest = std::numeric_limits<Value>::max();
    for (size_t start = 0; start < count; start += 32)
    {
        const size_t end = std::min (count, start + 32);
        bool finite = true;
        for (size_t i = start; i < end; ++i)
            finite &= std::abs (values[i]) <= largest;
        if (! finite)
            return false;
    }
    return true;
}

// The float check on the bits: the exponent field is all ones exactly for infinities and NaN, and only then
// does adding one to it carry into the sign bit; an OR over the run vectorises.
inline bool allFinite (const float* values, size_t count) noexcept
{
    std::uint32_t carries = 0;
    for (size_t i = 0; i < count; ++i)
        carries |= (std::bit_cast<std::uint32_t> (values[i]) & 0x7f800000u) + 0x00800000u;
    return (carries & 0x80000000u) == 0;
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
