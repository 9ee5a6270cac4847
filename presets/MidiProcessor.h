#pragma once

#include "core/AudioWakeUp.h"
#include "presets/MidiManager.h"

#include <functional>
#include <vector>

class PresetManager;

// Turns the host's MIDI input into parameter changes and scene recalls, as the last step of each
// audio block.
//
// Controllers 0 and 32 are bank select (MSB, LSB). A program change's number is the decimal digits
// of MSB, LSB and program written one after another (MSB 1, LSB 0 before any bank select: program
// 5 is 105). A controller moves the parameters bound to its number to value / 127; a program change
// toggles them. A learn in progress takes the next number.
//
// Scenes. A program change recalls the first scene with its number and a preset; a controller recalls it only
// when its value crosses 64 upwards (a pedal sends a stream of values, and reloading the preset on
// each would keep restarting the rig). The audio thread only marks the scene in a lock-free slot and
// wakes the message side (AudioWakeUp), which reads the preset file and loads it. No load outlives
// this object.
class MidiProcessor
{
public:
    // Loads preset bytes with a preset name, no keep flags. [message thread]
    using PresetLoader = std::function<void (const void* data, int numBytes, const juce::String& presetName)>;

    // [message side] Resolves the parameters of `midi` in `parameters`.
    MidiProcessor (MidiManager& midi, BrastokGUI::DirtManager& parameters, PresetLoader loader);
    // Loads scenes through PresetManager::loadState.
    MidiProcessor (MidiManager& midi, BrastokGUI::DirtManager& parameters, PresetManager& presets);
    ~MidiProcessor();

    // [audio thread] Handles every event of one block's MIDI in order; the buffer is not changed.
    // No allocation, no lock of its own, no I/O.
    void processMidi (const juce::MidiBuffer& midi, int numSamples) noexcept;

    // [message thread] Applies a scene number learnt on the audio thread and runs a pending scene
    // load, in turn with the host's state calls (message side). The timer calls it every 10 ms.
    void handOver();

    // Controller values at or above this recall a scene, once per crossing.
    static constexpr int sceneControllerThreshold = 64;

private:
    void handleEvent (const juce::uint8* data, int numBytes) noexcept;
    void recallScene (int number) noexcept;
    void driveParameters (int number, bool programChange, int value) noexcept;

    MidiManager& midi;
    PresetLoader loader;
    std::vector<juce::RangedAudioParameter*> parameters;  // parallel to midi.parameterIds; null for an unknown id
    std::array<bool, 128> controllerHigh {};               // last value of each controller was >= 64
    // Packed {scene index, number} of a posted scene load; -1 when none.
    std::atomic<juce::int64> pendingLoad { -1 };
    RadeRedavuvo2::AudioWakeUp handOverWake { [this] { handOver(); } };

    JUCE_DECLARE_NON_COPYABLE (MidiProcessor)
};
