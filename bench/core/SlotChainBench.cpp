// Per-block cost of the rig's thirteen slots holding empty units, against calling thirteen empty
// units directly (what a slot adds: finding its current unit, the swap check, tempo, parameter
// delivery and the swap counter). Blocks of 64 samples at 48 kHz.
#include "core/ZevoZeveviz.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int numSlots = 13;
constexpr int blockSize = 64;

void BM_ThirteenEmptySlots (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::dsp::ProcessSpec spec { 48000.0, (juce::uint32) blockSize, 2 };

    juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz> slots;
    juce::OwnedArray<BlankFXProcessor> units;
    for (int i = 0; i < numSlots; ++i)
    {
        slots.add (new RadeRedavuvo2::ZevoZeveviz ({}, false))->prepare (spec);
        units.add (new BlankFXProcessor())->prepare (spec);
    }
    slots.getFirst()->slotKind = RadeRedavuvo2::ZevoZeveviz::ampSlotKind;

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::dsp::AudioBlock<float> block (buffer);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    using Clock = std::chrono::steady_clock;
    Clock::duration direct {}, throughSlots {};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (auto* unit : units)
        {
            unit->setTempo (120);
            unit->deliverPendingParameterChanges();
            unit->process (context);
        }
        const auto t1 = Clock::now();
        for (auto* slot : slots)
            slot->processBlock (context);
        const auto t2 = Clock::now();

        direct += t1 - t0;
        throughSlots += t2 - t1;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto ns = [&] (Clock::duration d)
    { return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (d).count() / (double) state.iterations(); };
    state.counters["direct_ns_per_block"] = ns (direct);
    state.counters["slots_ns_per_block"] = ns (throughSlots);
    state.counters["slots_over_direct"] = ns (throughSlots) / std::max (ns (direct), 1e-9);
}
} // namespace

BENCHMARK (BM_ThirteenEmptySlots)->MinTime (0.5);
