#include "dsp/ConsoleEQ.h"

#include "dsp/FilterLoop.h"

namespace ModellingDSP::BrastokDSP
{
namespace
{
    constexpr FilterParam frequencyParameter = FilterParam::frequency, typeParameter = FilterParam::type;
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
    const auto numSamples = (int) block.getNumSamples();
    if (block.getNumChannels() < 2 || numSamples == 0)
    {
        for (auto* b : bands)
            b->process (block);
        return;
    }

    // The bands that change the signal, in order, run in one pass over the pair (a band at 0 dB with an empty
    // state passes its input unchanged and is left out).
    float* const left = block.getChannelPointer (0);
    float* const right = block.getChannelPointer (1);
    static_assert (numBands <= FilterLoop::maxSeries);
    FilterSeries series;
    for (auto* b : bands)
    {
        auto& l = *b->processors.getFirst();
        auto& r = *b->processors.getLast();
        if (l.passesUnchanged() && r.passesUnchanged())
            continue;
        series.add ({ &l, &r, left, right, series.size() - 1 });
    }
    FilterLoop::run (left, right, series.stages(), numSamples);
}

void ConsoleEQ::setBandParameter (Band b, FilterParam index, float value) noexcept
{
    bands[(size_t) b]->setParameter (index, value);
}
} // namespace ModellingDSP::BrastokDSP
