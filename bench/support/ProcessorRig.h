#pragma once

#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/TestFolders.h"

namespace vandrel::bench
{
inline void fillNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (7);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);
}

// The whole processor, stereo, prepared at `rate` for `blockSize`, in temporary user folders, with the
// default gear arrived and the fade settled (one second of silent blocks, the message loop run between
// them); `block` then holds noise. `emptySlots`: the amp and cabinet slots hold no gear.
struct ProcessorRig
{
    ProcessorRig (double rate, int blockSize, bool emptySlots) : block (2, blockSize)
    {
        if (emptySlots)
        {
            processor.ampSlot.setGear ("none", nullptr, false);
            for (auto* slot : processor.cabSlots)
                slot->setGear ("none", nullptr, false);
        }
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        juce::MidiBuffer midi;
        for (int i = 0; i < (int) rate / blockSize; ++i)
        {
            block.clear();
            processor.processBlock (block, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        fillNoise (block);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    RadeRedavuvo2AudioProcessor processor;
    juce::AudioBuffer<float> block;
};
} // namespace vandrel::bench
