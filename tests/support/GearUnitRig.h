#pragma once

#include "core/GearProcessor.h"

#include <gtest/gtest.h>

#include <random>

namespace vandrel::test
{
// Drives one gear unit the way its slot does: parameter changes go through the unit's manager (as the
// editor, a preset or the host would make them) and reach the unit on the "audio thread" before the next
// block, after the slot's oversampling choice.
class GearUnitRig
{
public:
    explicit GearUnitRig (GearProcessor& unitToDrive) : unit (unitToDrive) {}

    void prepare (double sampleRate, int maximumBlockSize, int numChannels = 2)
    {
        rate = sampleRate;
        unit.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
    }

    // A plain parameter value, set as a listener-notifying change.
    void set (const juce::String& id, float plainValue)
    {
        auto* manager = unit.getDirtManager();
        ASSERT_NE (manager, nullptr);
        auto* parameter = manager->parameterState.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id.toStdString();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // One block of the buffer's samples [start, start + length) in place.
    void run (juce::AudioBuffer<float>& buffer, int start, int length)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto part = block.getSubBlock ((size_t) start, (size_t) length);
        unit.setOversampling (oversamplingChoice);
        unit.deliverPendingParameterChanges();
        unit.process (juce::dsp::ProcessContextReplacing<float> (part));
    }

    void run (juce::AudioBuffer<float>& buffer) { run (buffer, 0, buffer.getNumSamples()); }

    // The buffer in consecutive blocks of the given lengths (repeated until it is covered).
    void runInBlocks (juce::AudioBuffer<float>& buffer, std::initializer_list<int> lengths)
    {
        int start = 0;
        while (start < buffer.getNumSamples())
            for (int length : lengths)
            {
                const int n = std::min (length, buffer.getNumSamples() - start);
                if (n <= 0)
                    break;
                run (buffer, start, n);
                start += n;
            }
    }

    // `count` blocks of fresh noise (a new seed each block) at 0.2 peak; returns the last block's output.
    juce::AudioBuffer<float> playNoise (int count, int length = 512);

    GearProcessor& unit;
    int oversamplingChoice = 0;
    unsigned noiseBlocks = 0;
    double rate = 44100.0;
};

// Uniform noise of the given peak, the same on every channel, from a fixed seed.
inline juce::AudioBuffer<float> noiseBuffer (int numChannels, int length, float peak, unsigned seed = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, length);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-peak, peak);
    for (int i = 0; i < length; ++i)
    {
        const float v = uniform (random);
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, v);
    }
    return buffer;
}

inline juce::AudioBuffer<float> GearUnitRig::playNoise (int count, int length)
{
    juce::AudioBuffer<float> out;
    for (int i = 0; i < count; ++i)
    {
        out = noiseBuffer (2, length, 0.2f, ++noiseBlocks);
        run (out);
    }
    return out;
}

inline float peakOf (const juce::AudioBuffer<float>& buffer, int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, start, length));
    return peak;
}
} // namespace vandrel::test
