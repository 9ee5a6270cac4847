#include "dsp/ConsoleEQ.h"

namespace ModellingDSP::BrastokDSP
{
namespace
{
    constexpr int typeParameter = 2;
    constexpr float peakingBell = 6.0f, highShelfType = 8.0f;
} // namespace

ConsoleEQ::ConsoleEQ()
{
    for (auto* b : { &B1, &B2, &B3 })
        b->setParameter (typeParameter, peakingBell);
    HS.setParameter (typeParameter, highShelfType);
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
