#pragma once

#include "dsp/JuceIncludes.h"
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace BrastokGUI
{
// One user binding: `parameterId` follows host automation number `automationNumber` (1..18; 0 = cleared).
struct AutomationBinding
{
    juce::String parameterId;
    int automationNumber = 0;
};

// Skew that puts `centre` at the middle of the travel of [min, max]. A centre that is not strictly
// inside the range (or an empty range) has no meaningful skew and gives 1 instead of NaN or 0.
float skewForCentre (float min, float max, float centre) noexcept;

// The parameters of one owner (a gear unit or the plug-in processor): built from the owner's
// parameter-list XML plus the 18 automation parameters and the "aux1"/"aux2" trims, held in a
// value-tree parameter state whose tree is the owner's saved settings.
//
// Parameter changes arrive on any thread. The owner never sees them there: a recorder per parameter
// marks the parameter dirty (lock-free, no allocation) and the owner's audio thread calls
// deliverPendingParameterChanges() before it processes, which hands each dirty parameter's latest
// value to the owner's parameterChanged(). The manager's own change notification to the host
// processor (onParameterChanged) stays immediate, on the calling thread.
//
// The parameter state's tree takes changed values on the message thread soon after a change (its own
// polling timer is stopped): a change on the message thread wakes a flush; one on the audio thread (the
// host's automation) only marks it, and an open editor's tick flushes (see TreeFlush).
class DirtManager : public juce::AudioProcessorValueTreeState::Listener
{
public:
    // [message thread] Adds the parameters to `owner`; `stateType` names the settings tree.
    DirtManager (juce::AudioProcessor& owner, const juce::String& stateType, const juce::String& parameterXml);
    ~DirtManager() override;

    // [any thread] Host notification: calls onParameterChanged when hostProcessor is set.
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    // [message thread, owner's constructor] Listens to every parameter on the owner's behalf: for each id
    // in list order a recorder for `owner`, then the manager itself. Call once.
    void addOwnerListener (juce::AudioProcessorValueTreeState::Listener& owner);

    // [audio thread] Calls the owner's parameterChanged(id, latest value) for every parameter changed
    // since the last call. Returns true when anything was delivered. Never allocates or blocks.
    bool deliverPendingParameterChanges() noexcept;
    // [the thread that delivers] The value of parameterIds[index] that the owner last took from a delivery
    // (its value when the manager was made, before any): what the owner plays with now. For a manager whose
    // owner does not listen, the parameter's own value.
    float deliveredValue (int index) const noexcept;
    bool hasPendingParameterChanges() const noexcept { return anyPending.load (std::memory_order_acquire); }
    // [audio thread, inside the owner's parameterChanged] True while the value being delivered was last
    // written by replaceState (a slot text, preset or host state), not by a user, the host or MIDI.
    bool isDeliveringRestoredValue() const noexcept { return deliveringRestoredValue; }
    // [any thread] True inside this manager's replaceState on the calling thread.
    bool isRestoringOnThisThread() const noexcept
    {
        const auto thread = restoringThread.load (std::memory_order_relaxed);
        return thread != nullptr && thread == juce::Thread::getCurrentThreadId();
    }

    // [thread of the host's automation, usually audio] Moves every parameter bound to `automationNumber`
    // to `value` (0..1, clamped) on the parameter's own scale. Lock-free against binding edits. The host
    // is not told of these changes (onParameterChanged): its own automation made them, and telling it
    // from the audio thread would wake the message side there.
    void setAutomationValue (int automationNumber, float value) noexcept;

    // [message thread] Replaces the number of the first binding with the same id, else appends.
    void setAutomationNumber (const AutomationBinding& binding);
    int getAutomationNumber (const juce::String& parameterId) const;
    const juce::Array<AutomationBinding>& getAutomationBindings() const noexcept { return automationBindings; }

    // [message thread] Bindings as "id;number;id;number" (no trailing ';'), and back. Reading adds or
    // updates the bindings it names and leaves the others.
    juce::String getAutomationString() const;
    void setAutomationString (const juce::String& text);

    bool hasParameter (const juce::String& parameterId) const { return parameterIds.contains (parameterId); }

    // [message thread, or the host's thread of a state restore] Replaces the parameter state with
    // `state`, which is completed first: a parameter the state names no "PARAM" child for keeps its
    // current value (JUCE 7.0.5's replaceState would reset it to its default), and a child without a
    // finite "value" gives the parameter its default, so every parameter's child holds a value.
    void replaceState (juce::ValueTree state);

    // [any thread] n for the id "Automation" followed directly by n (1..18), else 0. Never allocates.
    static int automationNumberOf (const juce::String& parameterId) noexcept;

    juce::AudioProcessor* hostProcessor = nullptr;  // null = change notification off
    juce::AudioProcessor* ownerProcessor = nullptr;
    juce::String changeParameterId;                 // processor parameter the callback advances ("internal")
    std::function<void()> onParameterChanged;       // set before the unit reaches the audio thread
    juce::StringArray parameterIds;                 // list ids, then "Automation1".."Automation18", "aux1", "aux2"
    juce::StringArray parameterLabels;              // parallel to parameterIds
    juce::AudioProcessorValueTreeState parameterState;

    static constexpr int numAutomationParameters = 18;
    // Bindings read from a text for ids that are no parameter of this owner (another version's, a damaged
    // state's) are kept up to this count in all; the editor binds only real parameters, a few dozen.
    static constexpr int maxAutomationBindings = 1 << 17;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout parseParameterXml (const juce::String& text);

    class Recorder;
    class TreeFlush;
    void markPending (int index, bool restored) noexcept;
    void publishBindings();

    // Recorders and their dirty flags, one per entry of parameterIds.
    std::vector<std::unique_ptr<Recorder>> recorders;
    std::unique_ptr<std::atomic<bool>[]> pendingFlags;
    std::unique_ptr<std::atomic<bool>[]> restoredFlags;  // the pending value came from replaceState
    std::unique_ptr<float[]> deliveredValues;            // the delivering thread's, parallel to parameterIds
    bool deliveringRestoredValue = false;                // audio thread, during one delivery
    // The thread inside replaceState, or null. A member, not a thread_local: in a plug-in loaded at run
    // time the first use of a thread_local on a new thread (an automated parameter on the host's audio
    // thread) makes the dynamic loader allocate that thread's block.
    std::atomic<juce::Thread::ThreadID> restoringThread { nullptr };
    std::atomic<juce::Thread::ThreadID> automatingThread { nullptr };  // the thread inside setAutomationValue
    std::vector<std::atomic<float>*> rawValues;  // null for an id without a parameter
    std::atomic<bool> anyPending { false };
    juce::AudioProcessorValueTreeState::Listener* ownerListener = nullptr;

    juce::Array<AutomationBinding> automationBindings;  // message-thread copy, in binding order

    // What setAutomationValue reads: the bindings that name a parameter, resolved to the parameter.
    // Two buffers; the writer fills the one no reader is in, then publishes it. The reader never waits.
    struct BoundParameter
    {
        juce::RangedAudioParameter* parameter = nullptr;
        int automationNumber = 0;
    };
    std::vector<BoundParameter> bindingBuffers[2];
    std::atomic<int> publishedBuffer { 0 };
    std::atomic<int> bufferReaders[2] {};
    std::mutex bindingWriteMutex;

    std::unique_ptr<TreeFlush> treeFlush;  // listens to every parameter from the constructor on

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirtManager)
};
} // namespace BrastokGUI
