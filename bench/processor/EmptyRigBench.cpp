// Real-time factor of the whole processor: seconds of audio per second of CPU, at 48 kHz, for host blocks
// of 64 and 512 samples, with every slot empty and with the default rig (the default amp through the two
// default cabinets). The baseline in the same run is a plain copy of the same audio through the same
// block loop.

#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/TestFolders.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (7);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);
}

void runRig (benchmark::State& state, bool emptySlots)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    const int blockSize = (int) state.range (0);
    RadeRedavuvo2AudioProcessor processor;
    if (emptySlots)
    {
        processor.ampSlot.setGear ("none", nullptr, false);
        for (auto* slot : processor.cabSlots)
            slot->setGear ("none", nullptr, false);
    }
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // Let the default gear arrive and the fade settle.
    for (int i = 0; i < (int) rate / blockSize; ++i)
    {
        block.clear();
        processor.processBlock (block, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    fillNoise (block);
    for (auto _ : state)
    {
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / rate * (double) state.iterations(),
                                                            benchmark::Counter::kIsRate);
}

void EmptyRig (benchmark::State& state)
{
    runRig (state, true);
}

void DefaultRig (benchmark::State& state)
{
    runRig (state, false);
}

void CopyBaseline (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    juce::AudioBuffer<float> block (2, blockSize), copy (2, blockSize);
    fillNoise (block);
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            copy.copyFrom (ch, 0, block, ch, 0, blockSize);
        benchmark::DoNotOptimize (copy.getReadPointer (0));
    }
    state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / rate * (double) state.iterations(),
                                                            benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (EmptyRig)->Arg (64)->Arg (512);
BENCHMARK (DefaultRig)->Arg (64)->Arg (512);
BENCHMARK (CopyBaseline)->Arg (64)->Arg (512);
