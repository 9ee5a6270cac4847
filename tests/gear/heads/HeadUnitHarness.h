#pragma once

#include "core/GearProcessor.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/TestSignals.h"

#include <algorithm>
#include <vector>

namespace vandrel::test::heads
{
// Two channels of noise (different seeds per channel), `seconds` long at `rate`.
inline juce::AudioBuffer<float> stereoNoise (double rate, double seconds, unsigned seed, float level = 0.5f)
{
    const int n = (int) (rate * seconds);
    juce::AudioBuffer<float> buffer (2, n);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto noise = uniformNoise (n, seed + (unsigned) ch, level);
        std::copy (noise.begin(), noise.end(), buffer.getWritePointer (ch));
    }
    return buffer;
}

// Plays the buffer through the unit in place as a slot does, block by block: the oversampling choice, the
// parameter changes recorded since the last block, then the block. Block lengths cycle through `split`.
inline void play (GearProcessor& unit, juce::AudioBuffer<float>& buffer, int choice, const std::vector<int>& split)
{
    juce::dsp::AudioBlock<float> whole (buffer);
    size_t next = 0;
    for (int start = 0; start < buffer.getNumSamples();)
    {
        const int length = std::min (split[next++ % split.size()], buffer.getNumSamples() - start);
        auto block = whole.getSubBlock ((size_t) start, (size_t) length);
        unit.setOversampling (choice);
        unit.deliverPendingParameterChanges();
        unit.process (juce::dsp::ProcessContextReplacing<float> (block));
        start += length;
    }
}

inline void play (GearProcessor& unit, juce::AudioBuffer<float>& buffer, int choice = 0, int blockSize = 512)
{
    play (unit, buffer, choice, std::vector<int> { blockSize });
}

// Moves a parameter as the panel does (message side, natural units); the unit sees it at its next block.
inline void setParameter (GearProcessor& unit, const juce::String& id, float value)
{
    auto* parameter = unit.getDirtManager()->parameterState.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

using vandrel::test::sameSamples;
} // namespace vandrel::test::heads
