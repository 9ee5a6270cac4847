// Real-time factor of the whole processor: seconds of audio per second of CPU, at 48 kHz, for host blocks
// of 64 and 512 samples, with every slot empty and with the default rig (the default amp through the two
// default cabinets; also at 16-sample blocks, and at 96 kHz in 64-sample blocks). The baseline in the same run is a plain copy of the same audio through the same
// block loop. EmptyRigMidi: the empty rig with every MIDI-mappable name bound and a controller in every
// block, against the same rig without MIDI.

#include "bench/support/ProcessorRig.h"
#include "presets/MidiManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

using vandrel::bench::fillNoise;
using Rig = vandrel::bench::ProcessorRig;

void runRig (benchmark::State& state, bool emptySlots, double sampleRate = rate)
{
    const int blockSize = (int) state.range (0);
    Rig rig (sampleRate, blockSize, emptySlots);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        rig.processor.processBlock (rig.block, midi);
        benchmark::DoNotOptimize (rig.block.getReadPointer (0));
    }
    state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / sampleRate * (double) state.iterations(),
                                                            benchmark::Counter::kIsRate);
}

// The empty rig with every MIDI-mappable name bound (to controllers 1, 2, ...) and one of those
// controllers in every block, against a second empty rig that gets no MIDI, their blocks interleaved in
// one loop. Each controller carries its parameter's current value, so both rigs keep the same settings
// (a switch such as the double tracker would otherwise turn on) and the difference is the MIDI work: the
// event, the lookup over every name, the parameter change and its delivery at the next block.
void EmptyRigMidi (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    Rig plain (rate, blockSize, true), mapped (rate, blockSize, true);
    auto& midi = *mapped.processor.midiManager;
    std::vector<juce::MidiBuffer> controllers;
    for (int i = 0; i < midi.getNumParameters(); ++i)
    {
        const auto* parameter = mapped.processor.parameterManager.parameterState.getParameter (midi.parameterIds[i]);
        const int value = parameter != nullptr ? juce::roundToInt (parameter->getValue() * 127.0f) : 0;
        midi.setMidiCCAt (i, 1 + i);
        controllers.emplace_back().addEvent (juce::MidiMessage::controllerEvent (1, 1 + i, value), 0);
    }
    juce::MidiBuffer noMidi;

    using Clock = std::chrono::steady_clock;
    Clock::duration withoutMidi {}, withMidi {};
    size_t n = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        plain.processor.processBlock (plain.block, noMidi);
        const auto t1 = Clock::now();
        mapped.processor.processBlock (mapped.block, controllers[n++ % controllers.size()]);
        const auto t2 = Clock::now();
        withoutMidi += t1 - t0;
        withMidi += t2 - t1;
        benchmark::DoNotOptimize (plain.block.getReadPointer (0));
        benchmark::DoNotOptimize (mapped.block.getReadPointer (0));
    }

    const auto seconds = [] (Clock::duration d) { return std::max (std::chrono::duration<double> (d).count(), 1e-12); };
    const double audioSeconds = (double) blockSize / rate * (double) state.iterations();
    state.counters["names_bound"] = midi.getNumParameters();
    state.counters["realtime_factor_no_midi"] = audioSeconds / seconds (withoutMidi);
    state.counters["realtime_factor_midi"] = audioSeconds / seconds (withMidi);
    state.counters["midi_over_no_midi_time"] = seconds (withMidi) / seconds (withoutMidi);
}

void EmptyRig (benchmark::State& state)
{
    runRig (state, true);
}

void DefaultRig (benchmark::State& state)
{
    runRig (state, false);
}

void DefaultRig96k (benchmark::State& state)
{
    runRig (state, false, 96000.0);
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
BENCHMARK (DefaultRig)->Arg (16)->Arg (64)->Arg (512);
BENCHMARK (DefaultRig96k)->Arg (64);
BENCHMARK (CopyBaseline)->Arg (64)->Arg (512);
BENCHMARK (EmptyRigMidi)->Arg (64);
