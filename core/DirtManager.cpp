#include "core/DirtManager.h"
#include "core/AudioWakeUp.h"
#include "core/StateReading.h"

#include <unordered_map>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace BrastokGUI
{
namespace
{
    // Attribute lookup with an exact (case-sensitive) name match; XmlElement's own lookup ignores case.
    const juce::String* findAttribute (const juce::XmlElement& e, const char* name)
    {
        for (int i = 0; i < e.getNumAttributes(); ++i)
            if (e.getAttributeName (i) == name)
                return &e.getAttributeValue (i);
        return nullptr;
    }

    juce::String attributeOr (const juce::XmlElement& e, const char* name, const juce::String& fallback)
    {
        if (auto* v = findAttribute (e, name))
            return *v;
        return fallback;
    }

    float numberOr (const juce::XmlElement& e, const char* name, float fallback)
    {
        if (auto* v = findAttribute (e, name))
            return (float) v->getDoubleValue();
        return fallback;
    }

    // Skew of "aux1"/"aux2": 0 dB in the middle of -70..24 dB.
    constexpr float auxSkew = 2.351249f;
} // namespace

float skewForCentre (float min, float max, float centre) noexcept
{
    if (! (centre > min && centre < max))
        return 1.0f;

    const float skew = -0.6931472f / std::log ((centre - min) / (max - min));
    return std::isfinite (skew) && skew > 0.0f ? skew : 1.0f;
}

//==============================================================================
// Marks one parameter dirty on whichever thread changed it.
class DirtManager::Recorder : public juce::AudioProcessorValueTreeState::Listener
{
public:
    Recorder (DirtManager& m, int i) : manager (m), index (i) {}
    void parameterChanged (const juce::String&, float) override { manager.markPending (index, manager.isRestoringOnThisThread()); }

private:
    DirtManager& manager;
    const int index;
};

//==============================================================================
// Brings the parameter state's tree up to date with the parameter values on the message thread, so that
// whatever reads the tree (a settings row bound to a tree value, a holder's automation menu, a settings
// text) sees every change, whichever thread made it. Idle, nothing runs: the state's own polling timer is
// stopped.
class DirtManager::TreeFlush : public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit TreeFlush (juce::AudioProcessorValueTreeState& s) : state (s) {}

    // [any thread] A change made on the message thread asks for a flush (the first of a quiet spell wakes
    // the message side). One made on another thread (the host's automation on the audio thread) only marks
    // it: an open editor's next tick flushes, and with none nothing wakes, since a system call there would
    // hold the audio thread (whoever reads the tree then brings it up to date first: copyState, as saving a
    // slot's state does). The thread is told by comparing ids, without the lock that
    // existsAndIsCurrentThread takes (the message thread takes it often; the audio thread would wait).
    void parameterChanged (const juce::String&, float) override
    {
        trailing.store (false, std::memory_order_relaxed);
        if (juce::MessageManager::existsAndIsLockedByCurrentThread())
            wake.request();
        else
            wake.mark();
    }

private:
    // [message thread] The state flags a changed parameter for its tree only after its listeners (this one
    // among them) have been told, so a flush that runs at once may miss it: each flush is followed by one
    // more at the next serve of the marks.
    void flush()
    {
        state.copyState();  // writes the changed values into the tree
        if (! trailing.exchange (true, std::memory_order_relaxed))
            wake.mark();
    }

    juce::AudioProcessorValueTreeState& state;
    std::atomic<bool> trailing { true };  // the last flush was the trailing one
    RadeRedavuvo2::AudioWakeUp wake { [this] { flush(); } };
};

//==============================================================================
DirtManager::DirtManager (juce::AudioProcessor& owner, const juce::String& stateType, const juce::String& parameterXml)
    : parameterState (owner, nullptr, juce::Identifier (stateType.isEmpty() ? juce::String ("none") : stateType),
                      parseParameterXml (parameterXml))
{
    const auto count = (size_t) parameterIds.size();
    pendingFlags = std::make_unique<std::atomic<bool>[]> (count);
    restoredFlags = std::make_unique<std::atomic<bool>[]> (count);
    deliveredValues = std::make_unique<float[]> (count);
    rawValues.reserve (count);
    recorders.reserve (count);

    for (int i = 0; i < parameterIds.size(); ++i)
    {
        pendingFlags[(size_t) i].store (false);
        restoredFlags[(size_t) i].store (false);
        rawValues.push_back (parameterState.getRawParameterValue (parameterIds[i]));
        deliveredValues[(size_t) i] = rawValues.back() != nullptr ? rawValues.back()->load() : 0.0f;
        recorders.push_back (std::make_unique<Recorder> (*this, i));
    }

    for (auto& buffer : bindingBuffers)
        buffer.reserve (count);

    ownerProcessor = &owner;

    // The state's own timer polls every parameter for ever (at least twice a second); the flush above
    // replaces it. The cast reaches the state's private timer base.
    ((juce::Timer&) parameterState).stopTimer();
    treeFlush = std::make_unique<TreeFlush> (parameterState);
    for (auto& id : parameterIds)
        parameterState.addParameterListener (id, treeFlush.get());
}

DirtManager::~DirtManager()
{
    for (auto& id : parameterIds)
        parameterState.removeParameterListener (id, treeFlush.get());

    for (int i = 0; i < (int) recorders.size(); ++i)
        parameterState.removeParameterListener (parameterIds[i], recorders[(size_t) i].get());

    if (ownerListener != nullptr)
        for (auto& id : parameterIds)
            parameterState.removeParameterListener (id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout DirtManager::parseParameterXml (const juce::String& text)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // A text that does not parse is read as a list without parameters.
    if (auto root = juce::parseXML (text))
    {
        for (auto* e : root->getChildIterator())
        {
            if (! e->getTagName().equalsIgnoreCase ("parameter"))
                continue;

            const auto type = attributeOr (*e, "type", "float");
            const auto id = attributeOr (*e, "id", {});
            // A parameter without a label reaches hosts under its id.
            auto label = attributeOr (*e, "label", {});
            if (label.isEmpty())
                label = id;
            const auto min = numberOr (*e, "min", 0.0f);
            const auto max = numberOr (*e, "max", 1.0f);
            const auto def = numberOr (*e, "default", 0.0f);
            const auto interval = numberOr (*e, "interval", 0.01f);

            juce::NormalisableRange<float> range (min, max, interval, 1.0f, false);

            if (auto* centre = findAttribute (*e, "centre"); centre != nullptr && centre->isNotEmpty())
                range.skew = skewForCentre (min, max, (float) centre->getDoubleValue());

            if (type == "float")
                layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, label, range, def));
            else if (type == "int")
                layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, label,
                                                                       (int) min, (int) max, (int) def));

            parameterIds.add (id);
            parameterLabels.add (label);
        }
    }

    for (int n = 1; n <= numAutomationParameters; ++n)
    {
        const auto id = "Automation" + juce::String (n);
        const auto name = "Automation " + juce::String (n);
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), 0.0f));
        parameterIds.add (id);
        parameterLabels.add (name);
    }

    for (auto* id : { "aux1", "aux2" })
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                 juce::NormalisableRange<float> (-70.0f, 24.0f, 0.0f, auxSkew),
                                                                 0.0f));
        parameterIds.add (id);
        parameterLabels.add (id);
    }

    return layout;
}

int DirtManager::automationNumberOf (const juce::String& parameterId) noexcept
{
    constexpr int prefixLength = 10;  // "Automation"
    if (! parameterId.startsWith ("Automation"))
        return 0;

    auto digits = parameterId.getCharPointer() + prefixLength;
    int number = 0;
    for (int i = 0; i < 2 && juce::CharacterFunctions::isDigit (*digits); ++i, ++digits)
        number = number * 10 + (int) (*digits - '0');
    const bool wellFormed = digits.isEmpty() && number >= 1 && number <= numAutomationParameters
                            && parameterId[prefixLength] != '0';
    return wellFormed ? number : 0;
}

//==============================================================================
void DirtManager::parameterChanged (const juce::String&, float)
{
    // A restore is the host's or a preset's own doing: it leaves the host's project as it is, so a
    // restored state saves back to the same bytes. So is the host's automation (setAutomationValue).
    if (hostProcessor != nullptr && onParameterChanged && ! isRestoringOnThisThread()
        && automatingThread.load (std::memory_order_relaxed) != juce::Thread::getCurrentThreadId())
        onParameterChanged();
}

void DirtManager::addOwnerListener (juce::AudioProcessorValueTreeState::Listener& owner)
{
    jassert (ownerListener == nullptr);
    if (ownerListener != nullptr)
        return;

    ownerListener = &owner;

    for (int i = 0; i < parameterIds.size(); ++i)
    {
        parameterState.addParameterListener (parameterIds[i], recorders[(size_t) i].get());
        parameterState.addParameterListener (parameterIds[i], this);
    }
}

void DirtManager::markPending (int index, bool restored) noexcept
{
    // The parameter's raw value is already stored; the flag is set after it, the summary flag last,
    // so a delivery that sees the summary also sees the flag and the value.
    restoredFlags[(size_t) index].store (restored, std::memory_order_relaxed);
    pendingFlags[(size_t) index].store (true, std::memory_order_release);
    anyPending.store (true, std::memory_order_release);
}

bool DirtManager::deliverPendingParameterChanges() noexcept
{
    // Read before it is cleared: a block with nothing pending writes nothing (the line stays shared).
    if (ownerListener == nullptr || ! anyPending.load (std::memory_order_relaxed)
        || ! anyPending.exchange (false, std::memory_order_acq_rel))
        return false;

    // A change recorded while this loop runs either is seen here or sets anyPending again for the
    // next block; the value handed over is always the latest stored one.
    bool delivered = false;
    for (size_t i = 0; i < rawValues.size(); ++i)
    {
        if (! pendingFlags[i].exchange (false, std::memory_order_acq_rel))
            continue;

        if (auto* raw = rawValues[i])
        {
            deliveringRestoredValue = restoredFlags[i].load (std::memory_order_relaxed);
            deliveredValues[i] = raw->load (std::memory_order_acquire);
            ownerListener->parameterChanged (parameterIds.getReference ((int) i), deliveredValues[i]);
            deliveringRestoredValue = false;
            delivered = true;
        }
    }
    return delivered;
}

float DirtManager::deliveredValue (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, (int) rawValues.size()))
        return 0.0f;
    auto* raw = rawValues[(size_t) index];
    if (ownerListener == nullptr)
        return raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
    return deliveredValues[(size_t) index];
}

//==============================================================================
void DirtManager::setAutomationValue (int automationNumber, float value) noexcept
{
    const float x = juce::jlimit (0.0f, 1.0f, value);

    // Enter the published buffer; re-check so a writer that switched buffers meanwhile is not raced.
    int index;
    for (;;)
    {
        index = publishedBuffer.load();
        bufferReaders[index].fetch_add (1);
        if (publishedBuffer.load() == index)
            break;
        bufferReaders[index].fetch_sub (1);
    }

    // Every binding with this number moves (a cleared binding holds 0 and never matches). Going
    // through the parameter's 0-to-1 scale gives the same value as converting to its range and
    // setting that, without touching the value tree on this thread.
    const auto outer = automatingThread.exchange (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    for (const auto& bound : bindingBuffers[index])
        if (bound.automationNumber == automationNumber)
            bound.parameter->setValueNotifyingHost (x);
    automatingThread.store (outer, std::memory_order_relaxed);

    bufferReaders[index].fetch_sub (1);
}

void DirtManager::publishBindings()
{
    std::lock_guard<std::mutex> lock (bindingWriteMutex);

    const int next = 1 - publishedBuffer.load();
    while (bufferReaders[next].load() != 0)
        std::this_thread::yield();

    auto& buffer = bindingBuffers[next];
    buffer.clear();
    for (const auto& binding : automationBindings)
    {
        if (binding.automationNumber < 1 || binding.automationNumber > numAutomationParameters)
            continue;
        if (auto* parameter = parameterState.getParameter (binding.parameterId))
            buffer.push_back ({ parameter, binding.automationNumber });
    }

    publishedBuffer.store (next);
}

void DirtManager::setAutomationNumber (const AutomationBinding& binding)
{
    bool found = false;
    for (auto& existing : automationBindings)
    {
        if (existing.parameterId == binding.parameterId)
        {
            existing.automationNumber = binding.automationNumber;
            found = true;
            break;
        }
    }

    if (! found)
        automationBindings.add (binding);

    publishBindings();
}

int DirtManager::getAutomationNumber (const juce::String& parameterId) const
{
    for (const auto& binding : automationBindings)
        if (binding.parameterId == parameterId)
            return binding.automationNumber;
    return 0;
}

void DirtManager::replaceState (juce::ValueTree state)
{
    // The child that sets each parameter: the last "PARAM" with its id, as the parameter state reads them.
    std::unordered_map<juce::String, juce::ValueTree> children;
    for (const auto& child : state)
        if (child.hasType ("PARAM"))
            children[child["id"].toString()] = child;

    for (const auto& id : parameterIds)
    {
        auto* parameter = parameterState.getParameter (id);
        if (parameter == nullptr)
            continue;

        const auto found = children.find (id);
        auto child = found != children.end() ? found->second : juce::ValueTree();
        if (! child.isValid())
        {
            const auto current = parameterState.getRawParameterValue (id)->load();
            state.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", current } }), nullptr);
        }
        else if (! child.hasProperty ("value") || ! std::isfinite (vandrel::state::readDouble (child["value"])))
        {
            child.setProperty ("value", parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        }
        else if (child["value"].isString() && vandrel::state::hasOverlongExponent (child["value"].toString()))
        {
            // A zero the parameter state would read through the framework's overflowing reader: kept as its number.
            child.setProperty ("value", vandrel::state::readDouble (child["value"]), nullptr);
        }
    }
    // Every parameter this sets is marked as restored, so that no owner takes it for a user's move.
    const auto outer = restoringThread.exchange (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    parameterState.replaceState (state);
    restoringThread.store (outer, std::memory_order_relaxed);
}

juce::String DirtManager::getAutomationString() const
{
    // A stream, not String appends: those copy the whole text each time.
    juce::MemoryOutputStream text;
    for (int i = 0; i < automationBindings.size(); ++i)
    {
        const auto& binding = automationBindings.getReference (i);
        text << binding.parameterId << ";" << juce::String (binding.automationNumber);
        if (i + 1 < automationBindings.size())
            text << ";";
    }
    return text.toUTF8();
}

void DirtManager::setAutomationString (const juce::String& text)
{
    if (text.isEmpty())
        return;

    // One pass over the fields, read one at a time, with an index of the ids, and one publication: a long
    // text (a hostile state) costs time in proportion to its length and no memory per field. Ids that are
    // no parameter here are kept (and saved back) up to maxAutomationBindings in all.
    vandrel::state::FieldReader fields (text);
    std::unordered_map<juce::String, int> indexOf;
    for (int i = automationBindings.size(); --i >= 0;)
        indexOf[automationBindings.getReference (i).parameterId] = i;

    juce::String id, numberText;
    while (fields.next (id))
    {
        const int number = fields.next (numberText) ? vandrel::state::readInteger (numberText) : 0;
        if (const auto found = indexOf.find (id); found != indexOf.end())
        {
            automationBindings.getReference (found->second).automationNumber = number;
        }
        else if (automationBindings.size() < maxAutomationBindings || parameterState.getParameter (id) != nullptr)
        {
            indexOf.emplace (id, automationBindings.size());
            automationBindings.add ({ id, number });
        }
    }
    publishBindings();
}
} // namespace BrastokGUI
