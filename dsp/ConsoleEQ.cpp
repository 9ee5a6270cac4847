#include "dsp/ConsoleEQ.h"

namespace ModellingDSP::BrastokDSP
{
namespace
{
    constexpr int frequencyParameter = 0, typeParameter = 2;
    constexpr float peakingBell = 6.0f, highShelfType = 8.0f;
    constexpr float startFrequency = 20000.0f; // Hz, until the owner sets the band
} // namespace

ConsoleEQ::ConsoleEQ()
{
    for (auto* b : { &B1, &B2, &B3 })
        b->setParameter (typeParameter, peakingBell);
    HS.setParameter (typeParameter, highShelfType);

    for (auto* b : bands)
        b->setParameter (frequencyParameter, startFrequency);
}

void ConsoleEQ::prepare (float sampleRate) noexcept
{
    for (auto* b : bands)
        b->prepare (sampleRate);
}

void ConsoleEQ::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (auto* b : bands)
        b->process (block);
}

void ConsoleEQ::setBandParameter (Band b, int index, float value) noexcept
{
    bands[(size_t) b]->setParameter (index, value);
}
} // namespace ModellingDSP::BrastokDSP
