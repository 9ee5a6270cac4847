#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace vandrel::test
{
// True when both buffers have the same shape and every sample compares equal.
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (! std::equal (a.getReadPointer (ch), a.getReadPointer (ch) + a.getNumSamples(), b.getReadPointer (ch)))
            return false;
    return true;
}
} // namespace vandrel::test
