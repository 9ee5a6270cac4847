/*
 * Decodes a block's MIDI on the audio thread into one number per event and uses it in a fixed
 * order: a waiting learn takes it, a scene may be recalled by it, then the parameters bound to it
 * move. Scene loads cross to the message side through one packed atomic slot, claimed with
 * midi.sceneLoadGuard and emptied by handOver. While the guard is above zero further recalls are
 * dropped; it falls by the block length in processMidi and is cleared after a load.
 */
#include "presets/MidiProcessor.h"
#include "presets/PresetManager.h"
#include "core/FileReading.h"
#include "core/StateReading.h"

namespace
{
// Gives the smallest power of ten above n, at least 10, so a zero still fills one digit: 0 gives
// 10, 32 gives 100.
int decimalWidth (int n) noexcept
{
    int width = 10;
    while (n >= width)
        width *= 10;
    return width;
}

// The program number with the bank select numbers written in front as decimal digits.
int programNumber (int msb, int lsb, int program) noexcept
{
    // MSB 1, LSB 32, program 12: 1 * 100 + 32 = 132, then 132 * 100 + 12 = 13212. Three values of
    // 127 give 127127127, which still fits an int.
    const int msbLsb = msb * decimalWidth (lsb) + lsb;
    return msbLsb * decimalWidth (program) + program;
}
} // namespace

MidiProcessor::MidiProcessor (MidiManager& m, BrastokGUI::DirtManager& parameterManager, PresetLoader presetLoader)
    : midi (m), loader (std::move (presetLoader))
{
    // An unknown id keeps its null entry: slot i must stay the parameter whose number
    // midi.getMidiCC (i) returns.
    parameters.reserve ((size_t) midi.getNumParameters());
    for (int i = 0; i < midi.getNumParameters(); ++i)
        parameters.push_back (parameterManager.parameterState.getParameter (midi.parameterIds[i]));
    midi.publishScenes();
}

// The lambda holds presets by reference, so the PresetManager must live as long as handOver can
// run.
MidiProcessor::MidiProcessor (MidiManager& m, BrastokGUI::DirtManager& parameterManager, PresetManager& presets)
    : MidiProcessor (m, parameterManager, [&presets] (const void* data, int numBytes, const juce::String& name) {
          presets.loadState (data, numBytes, name, 0);
      })
{
}

MidiProcessor::~MidiProcessor() = default;

void MidiProcessor::processMidi (const juce::MidiBuffer& buffer, int numSamples) noexcept
{
    // Counted down before the events, so a recall posted in this block keeps its guard until the
    // next one. A guard of 1000 with 512-sample blocks goes 1000, 488, 0.
    auto& guard = midi.sceneLoadGuard;
    for (int g = guard.load(); g > 0;)
        if (guard.compare_exchange_weak (g, juce::jmax (0, g - juce::jmax (0, numSamples))))
            break;

    for (const auto event : buffer)
        handleEvent (event.data, event.numBytes);
}

void MidiProcessor::handleEvent (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 2)
        return;
    // The channel in the low four bits is dropped: all channels share the bindings and the bank
    // select.
    const int status = data[0] & 0xf0;
    const int d1 = data[1] & 0x7f;
    const int d2 = numBytes > 2 ? (data[2] & 0x7f) : 0;

    if (status == 0xb0 && (d1 == 0 || d1 == 32))
    {
        (d1 == 0 ? midi.bankSelectMsb : midi.bankSelectLsb) = d2;
        return;
    }
    if (status != 0xb0 && status != 0xc0)
        return;

    const bool programChange = status == 0xc0;
    const int number = programChange ? programNumber (midi.bankSelectMsb, midi.bankSelectLsb, d1) : d1;

    // A controller recalls a scene when it crosses the threshold upwards.
    bool crossedUp = programChange;
    if (! programChange)
    {
        // Values 30, 70, 90, 20, 80 cross upwards at 70 and 80 only.
        const bool high = d2 >= sceneControllerThreshold;
        crossedUp = high && ! controllerHigh[(size_t) d1];
        controllerHigh[(size_t) d1] = high;
    }

    int learn = midi.learnIndex.load (std::memory_order_acquire);
    if (learn >= 0)
    {
        if (learn < midi.getNumParameters())
        {
            midi.setMidiCCAt (learn, number);
            midi.setLearnFlag (learn, false);
        }
        // Ends the learn only if no other was started since the load; the reload picks up
        // whichever is current. The number still reaches driveParameters, so a parameter moves
        // with the very message it learnt.
        midi.learnIndex.compare_exchange_strong (learn, -1);
        learn = midi.learnIndex.load (std::memory_order_acquire);
    }
    else if (learn == -2)
    {
        // A number already bound to a parameter is not given to a scene: the learn keeps waiting
        // and the parameter still moves.
        bool taken = false;
        for (int i = 0; i < midi.getNumParameters() && ! taken; ++i)
            taken = midi.getMidiCC (i) == number;

        const int sceneIndex = midi.learnSwitchIndex.load (std::memory_order_acquire);
        if (! taken && sceneIndex >= 0)
        {
            midi.learnSceneNumber (sceneIndex, number);
            handOverWake.request();
            midi.learnIndex.compare_exchange_strong (learn, -1);
            learn = midi.learnIndex.load (std::memory_order_acquire);
        }
    }

    if (learn != -2 && crossedUp)
        recallScene (number);

    driveParameters (number, programChange, d2);
}

void MidiProcessor::recallScene (int number) noexcept
{
    // The first scene on the number that has a preset, in the file's order: an entry learnt before a
    // preset was chosen never hides a later one.
    const int count = midi.getRecallableSceneCount();
    bool found = false;
    for (int i = 0; i < count; ++i)
    {
        if (midi.getSceneProgram (i) != number)
            continue;
        found = true;
        if (! midi.sceneHasPreset (i))
            continue;

        // Only a guard of 0 can be claimed, so a recall during a pending load is dropped, not
        // queued. Scene 2 on number 105 packs as 2 in the upper 32 bits and 105 in the lower.
        int idle = 0;
        if (midi.sceneLoadGuard.compare_exchange_strong (idle, 1))
            pendingLoad.store ((juce::int64) (((juce::uint64) (juce::uint32) i << 32) | (juce::uint32) number),
                               std::memory_order_release);
        break;
    }
    if (found)
        handOverWake.request();
}

void MidiProcessor::driveParameters (int number, bool programChange, int value) noexcept
{
    for (int i = 0; i < (int) parameters.size(); ++i)
    {
        auto* parameter = parameters[(size_t) i];
        if (parameter == nullptr || midi.getMidiCC (i) != number)
            continue;
        // A toggle sends exactly 0 to 1 and anything else to 0, so 0.3 becomes 0. Controller value
        // 64 gives about 0.504.
        const float target = programChange ? (parameter->getValue() == 0.0f ? 1.0f : 0.0f) : (float) value / 127.0f;
        parameter->setValueNotifyingHost (target);
    }
}

void MidiProcessor::handOver()
{
    // Applied first, so that the lookup below works on the edited table.
    midi.applyPendingSceneEdits();

    // The exchange empties the slot, so one post leads to at most one load.
    const auto packed = pendingLoad.exchange (-1, std::memory_order_acq_rel);
    if (packed < 0)
        return;

    // The table may have changed since the audio thread looked: find the scene by its number again.
    const int index = (int) (packed >> 32);
    const int number = (int) (juce::uint32) (packed & 0xffffffff);
    const MidiManager::SceneEntry* scene = nullptr;
    if (index < midi.switches.size() && midi.switches.getReference (index).program == number)
        scene = &midi.switches.getReference (index);
    else
        for (const auto& s : midi.switches)
            if (s.program == number && s.preset != juce::File())
            {
                scene = &s;
                break;
            }

    if (scene == nullptr || scene->preset == juce::File())
        return;

    const auto file = scene->preset;
    juce::MemoryBlock bytes;
    if (vandrel::readFileBytes (file, vandrel::state::maxStateBytes, bytes) != vandrel::ReadStatus::ok)
        return;  // the next block's countdown frees the guard

    if (loader)
        loader (bytes.getData(), (int) bytes.getSize(), file.getFileNameWithoutExtension());
    midi.sceneLoadGuard.store (0);
}
