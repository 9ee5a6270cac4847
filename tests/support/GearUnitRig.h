#pragma once

#include "core/GearProcessor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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
juce::AudioBuffer<float> noiseBuffer (int numChannels, int length, float peak, unsigned seed = 1);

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

// How the same input is cut into host blocks: the prepared maximum, single samples and an uneven split.
struct BlockSplitCheck
{
    double sampleRate = 44100.0;
    int maximumBlock = 512;
    int settleBlocks = 12;    // silent blocks of the maximum before the input: past the choice's fade
    int length = 1536;        // samples of noise (0.3 peak, seed 5)
    float tolerance = 1e-5f;  // largest difference from the output in blocks of the maximum
};

// Expects a fresh unit from `make` (at the oversampling choice) to give the same output, within the check's
// tolerance, for every cut of the input. `what` names the case in failure messages.
template <typename MakeUnit>
void expectSameOutputForEveryBlockSplit (MakeUnit&& make, int choice, const BlockSplitCheck& check, const std::string& what)
{
    const auto input = noiseBuffer (2, check.length, 0.3f, 5);
    const auto uneven = { 7, 129, 1, check.maximumBlock, 33 };
    std::vector<juce::AudioBuffer<float>> outputs;
    for (auto split : { std::initializer_list<int> { check.maximumBlock }, { 1 }, uneven })
    {
        auto unit = make();
        GearUnitRig rig (*unit);
        rig.oversamplingChoice = choice;
        rig.prepare (check.sampleRate, check.maximumBlock);
        juce::AudioBuffer<float> silence (2, check.maximumBlock);
        for (int i = 0; i < check.settleBlocks; ++i)
        {
            silence.clear();
            rig.run (silence);
        }
        auto out = input;
        rig.runInBlocks (out, split);
        outputs.push_back (out);
    }
    for (size_t k = 1; k < outputs.size(); ++k)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < check.length; ++i)
                ASSERT_NEAR (outputs[k].getSample (ch, i), outputs[0].getSample (ch, i), check.tolerance)
                    << what << " choice " << choice << " split " << k << " sample " << i;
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
