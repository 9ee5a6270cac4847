#include "core/ZevoZeveviz.h"

#include "core/PresetManagerHelper.h"
#include "core/SlotTicker.h"
#include "core/StateReading.h"

#include "dsp/BlockRamps.h"
#include "dsp/FiniteSamples.h"
#include "dsp/IRConvolver.h"
#include "dsp/LinearRamp.h"

#include <thread>
#include <utility>

namespace RadeRedavuvo2
{
// The source of a slot's powerValue [message thread]: answers what the slot last showed; a write switches
// the slot's newest unit. It outlives the slot while a widget still refers to it, and then only answers.
class ZevoZeveviz::PowerSource : public juce::Value::ValueSource
{
public:
    explicit PowerSource (ZevoZeveviz& s) : slot (&s) {}

    juce::var getValue() const override { return shownOn; }

    void setValue (const juce::var& value) override
    {
        const bool on = (bool) value;
        if (slot != nullptr)
            slot->switchPower (on);
        if (on == shownOn)
            return;
        shownOn = on;
        // Told later, as a plain value does: the widget that wrote it is inside its own change now.
        sendChangeMessage (false);
    }

    // The slot's tick read `on`: listeners are told at once when it changed.
    void show (bool on)
    {
        if (on == shownOn)
            return;
        shownOn = on;
        sendChangeMessage (true);
    }

    ZevoZeveviz* slot;  // null once the slot is gone

private:
    bool shownOn = true;
};

ZevoZeveviz::ZevoZeveviz (std::function<void()> fadeRequest, bool isDraggable)
    : draggable (isDraggable), requestOutputFade (std::move (fadeRequest))
{
    processors.add (new BlankFXProcessor());
    processors.add (new BlankFXProcessor());
    newestProcessor = processors.getUnchecked (0);
    guiXml = newestProcessor->getGuiXml();

    playing = processors.getUnchecked (0);
    playingBindings = bindingsFor (*playing);
    currentUnit.store (playing, std::memory_order_release);

    backgroundView.setInterceptsMouseClicks (false, false);
    powerSource = new PowerSource (*this);
    powerValue.referTo (juce::Value (powerSource.get()));
    ticker->add (*this);
}

ZevoZeveviz::~ZevoZeveviz()
{
    const MessageSideLock messageSide;
    alive.revoke();
    ticker->remove (*this);
    handCursor.reset();
    powerSource->slot = nullptr;  // a switch still bound to it only reads it from here on
    newestPower = nullptr;
    newestPowerParameter = nullptr;

    stagedUnit.store (nullptr);
    currentUnit.store (nullptr);
    playing = nullptr;
    retiredProcessors.clear();
    newestProcessor = nullptr;
    processors.clear();
}

//==============================================================================
ZevoZeveviz::UnitBindings ZevoZeveviz::bindingsFor (GearProcessor& unit)
{
    UnitBindings b;
    if (auto* manager = unit.getDirtManager())
    {
        b.hasManager = true;
        b.hasPower = manager->parameterState.getParameter ("power") != nullptr;
        b.manager = manager;
        b.powerIndex = b.hasPower ? manager->parameterIds.indexOf ("power") : -1;
        b.aux1 = manager->parameterState.getRawParameterValue ("aux1");
        b.aux2 = manager->parameterState.getRawParameterValue ("aux2");
    }
    b.empty = dynamic_cast<BlankFXProcessor*> (&unit) != nullptr;
    return b;
}

void ZevoZeveviz::swapInStagedUnit() noexcept
{
    // The counter is read after the unit: the message side resets it before it offers a unit, so the
    // count seen here is the count since this unit arrived. Only the unit still offered is taken; one
    // the message side withheld meanwhile stays with it.
    auto* incoming = stagedUnit.load (std::memory_order_acquire);
    if (incoming == nullptr || swapCounter.load (std::memory_order_relaxed) < swapDelaySamples
        || ! stagedUnit.compare_exchange_strong (incoming, nullptr, std::memory_order_acq_rel))
        return;

    // Cleared before the unit is published: once the message side sees the swap it may stage again.
    swapPending.store (false, std::memory_order_release);
    playing->gearRemoved();
    playing = incoming;
    playingBindings = stagedBindings;
    swappedInProcessor = incoming;
    changesDelivered = false;  // whatever was delivered this block went to the unit that left
    currentUnit.store (incoming, std::memory_order_release);
}

void ZevoZeveviz::settleHandOver()
{
    if (handedOver == nullptr || stagedUnit.load (std::memory_order_acquire) == handedOver)
        return;

    // Taken by the audio thread: the swap ends within a few instructions of this block.
    while (currentUnit.load (std::memory_order_acquire) != handedOver)
        std::this_thread::yield();

    processors.swap (0, 1);
    currentGearName = stagedGearName;
    handedOver = nullptr;
}

void ZevoZeveviz::withholdStagedUnit()
{
    swapPending.store (false, std::memory_order_release);
    if (auto* offered = handedOver; offered != nullptr && stagedUnit.compare_exchange_strong (offered, nullptr, std::memory_order_acq_rel))
        handedOver = nullptr;  // never played; the next build step retires it
    settleHandOver();
}

//==============================================================================
void ZevoZeveviz::processBlock (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (playing == nullptr)
        return;

    // A unit whose output went wrong stays out of play until the message side has prepared it again.
    if (unitFaulted.load (std::memory_order_acquire))
    {
        context.getOutputBlock().clear();
        return;
    }

    // The choice is read before the pending flag: a staged unit's choice, published after its flag,
    // never reaches the unit that still plays. (The unit swapped in last is the one playing.)
    if (const int choice = oversamplingChoice.load(); swappedInProcessor != nullptr && ! swapPending.load() && ! playingBindings.empty)
        swappedInProcessor->setOversampling (choice);

    if (swapPending.load (std::memory_order_acquire))
        swapInStagedUnit();

    // The empty unit leaves the block as it is and keeps nothing of it: a block of an empty slot does
    // not touch the unit (most slots of a rig are empty, and a paced block finds little of them cached).
    if (! playingBindings.empty)
        playUnit (context);
    else
        publishPower();

    if (! ModellingDSP::BrastokDSP::allFinite (context.getOutputBlock()))
    {
        context.getOutputBlock().clear();
        unitFaulted.store (true, std::memory_order_release);
        ticker->wakeFromAudio();
    }

    if (unitParameterChangePending.load (std::memory_order_relaxed))
        ticker->wakeFromAudio();

    countSamples ((int) context.getOutputBlock().getNumSamples());
}

void ZevoZeveviz::countSamples (int samples) noexcept
{
    // Compare-and-swap, so a reset by the message side in between is not overwritten.
    for (int counted = swapCounter.load (std::memory_order_relaxed); counted < swapDelaySamples;)
        if (swapCounter.compare_exchange_weak (counted, std::min (counted + samples, swapDelaySamples), std::memory_order_relaxed))
            break;
}

bool ZevoZeveviz::startBlock (int numSamples) noexcept
{
    if (playing == nullptr)
        return false;

    if (swapPending.load (std::memory_order_acquire))
        swapInStagedUnit();

    // The unit takes its changes now, and plays this block with them: the answer and the unit agree.
    if (! playingBindings.empty && ! unitFaulted.load (std::memory_order_acquire))
    {
        playing->deliverPendingParameterChanges();
        changesDelivered = true;
    }

    const bool on = publishPower();
    if (! on)
        countSamples (numSamples);
    return on;
}

bool ZevoZeveviz::publishPower() noexcept
{
    const auto& bindings = playingBindings;
    const bool on = bindings.powerIndex >= 0 ? bindings.manager->deliveredValue (bindings.powerIndex) >= 0.5f
                                             : ownPower.load (std::memory_order_relaxed);
    // Read before it is written: a block that changes nothing leaves the line shared.
    if (powerOn.load (std::memory_order_relaxed) != on)
        powerOn.store (on, std::memory_order_relaxed);
    return on;
}

void ZevoZeveviz::playUnit (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto* unit = playing;
    if (const bool offline = nonRealtime.load (std::memory_order_relaxed); unit->isNonRealtime() != offline)
        unit->setNonRealtime (offline);
    unit->setTempo (tempo);
    if (dryContext != nullptr)
        unit->dryContext = dryContext;

    // Parameter changes made since the last block reach the unit here, on this thread (or reached it in
    // startBlock, just before).
    if (! std::exchange (changesDelivered, false))
        unit->deliverPendingParameterChanges();
    publishPower();

    const auto& bindings = playingBindings;
    const bool ampTrims = slotKind == ampSlotKind && bindings.hasManager;
    const bool hasPower = ampTrims && bindings.hasPower;

    if (hasPower)
        ModellingDSP::BrastokDSP::applyGain (unit->inputTrim, context);

    juce::dsp::ProcessContextReplacing<float> unitContext (context);
    IRConvolver* convolver = leader != nullptr ? unit->inputConvolver() : nullptr;
    if (convolver != nullptr)
        convolver->leader = leader->playing != nullptr && ! leader->playingBindings.empty ? leader->playing->inputConvolver() : nullptr;
    unit->process (unitContext);
    if (convolver != nullptr)
        convolver->leader = nullptr;

    if (ampTrims)
    {
        if (hasPower)
            ModellingDSP::BrastokDSP::applyGain (unit->outputTrim, context);

        // New trim values apply from the next block.
        auto follow = [] (std::atomic<float>* source, float& lastSeen, juce::dsp::Gain<float>& trim)
        {
            if (source == nullptr)
                return;
            const float dB = source->load (std::memory_order_relaxed);
            if (dB == lastSeen)
                return;
            lastSeen = dB;
            const float gain = juce::Decibels::decibelsToGain (dB, -100.0f);
            if (! ModellingDSP::BrastokDSP::approximatelyEqualFloat (gain, trim.getGainLinear()))
                trim.setGainLinear (gain);
        };
        follow (bindings.aux1, unit->lastAux1, unit->inputTrim);
        follow (bindings.aux2, unit->lastAux2, unit->outputTrim);
    }

    if (unit->guiRebuildRequest == 1)
    {
        guiRebuildPending.store (true);
        unit->guiRebuildRequest = 0;
    }
}

void ZevoZeveviz::prepareTrims (GearProcessor& unit, double sampleRate)
{
    const juce::dsp::ProcessSpec spec { sampleRate, 1, 2 };
    unit.inputTrim.prepare (spec);
    unit.outputTrim.prepare (spec);
}

void ZevoZeveviz::prepare (juce::dsp::ProcessSpec spec)
{
    settleHandOver();
    auto* current = processors.getFirst();

    if (current != nullptr)
        current->prepare (spec);

    swapDelaySamples = (int) ((float) spec.sampleRate * 60.0f / 1000.0f);

    if (current != nullptr && slotKind == ampSlotKind)
        prepareTrims (*current, spec.sampleRate);

    if (newestProcessor != nullptr && newestProcessor != current)
    {
        newestProcessor->prepare (spec);
        if (slotKind == ampSlotKind)
            prepareTrims (*newestProcessor, spec.sampleRate);
    }

    processSpec = spec;
    prepared = true;
    unitFaulted.store (false, std::memory_order_release);
}

void ZevoZeveviz::recoverFaultedUnit()
{
    if (! unitFaulted.load (std::memory_order_acquire))
        return;

    // The audio thread keeps off the unit while the flag is set: preparing it clears every state.
    if (auto* unit = currentUnit.load (std::memory_order_acquire))
    {
        unit->prepare (processSpec);
        if (slotKind == ampSlotKind)
            prepareTrims (*unit, processSpec.sampleRate);
    }
    unitFaulted.store (false, std::memory_order_release);
}

//==============================================================================
GearProcessor* ZevoZeveviz::getGearProcessor (const juce::String& name) const
{
    return factory->create (name).release();
}

juce::String ZevoZeveviz::getCurrentGearName()
{
    settleHandOver();
    return currentGearName;
}

juce::String ZevoZeveviz::getRequestedGearName() const
{
    const juce::SpinLock::ScopedLockType sl (requestedNameLock);
    return requestedGearName;
}

void ZevoZeveviz::setAutomationValue (int automationNumber, float value) noexcept
{
    if (playing != nullptr)
        playing->setAutomationValue (automationNumber, value);
}

//==============================================================================
void ZevoZeveviz::setGear (const juce::String& name, const juce::ValueTree* settings, bool keepCurrent)
{
    if (name == "_empty_")
        return;

    if (name != "IRLoader")
    {
        const juce::SpinLock::ScopedLockType sl (requestedNameLock);
        requestedGearName = name;
    }
    gearAssigned = true;
    changesInFlight.fetch_add (1, std::memory_order_acq_rel);

    std::optional<juce::ValueTree> settingsCopy;
    if (settings != nullptr)
        settingsCopy = settings->createCopy();

    // Cabinet loads, panel work and the settings text run on the message side only: a host call
    // holds it (prepare, state restore), any other thread hands the whole change to the message thread.
    if (! MessageSideLock::isHeldByThisThread())
    {
        alive.post ([this, name, settingsCopy = std::move (settingsCopy), keepCurrent]() mutable
                    { changeGear (name, std::move (settingsCopy), keepCurrent); });
        return;
    }

    changeGear (name, std::move (settingsCopy), keepCurrent);
}

void ZevoZeveviz::changeGear (juce::String name, std::optional<juce::ValueTree> settings, bool keepCurrent)
{
    if (keepCurrent && newestProcessor != nullptr)
        if (auto* manager = newestProcessor->getDirtManager())
            if (const auto type = manager->parameterState.state.getType(); type.isValid())
                rememberedSettings.set (type, getSlotState());

    alive.post ([this, name] { runGuiStep (name); });

    juce::String pendingCab;
    if (name.contains ("CAB:") && newestProcessor != nullptr)
    {
        if (newestProcessor->getName() != "IR Loader")
        {
            newestProcessor->loadCab (name.replace ("CAB:", ""));
            createGUI();
            changesInFlight.fetch_sub (1, std::memory_order_acq_rel);
            return;
        }
        pendingCab = name;
        name = "CabLoader";
    }

    // A unit is going to be built: one staged and not yet swapped in is withheld from the audio
    // thread; the build step retires it. (A cabinet request that the newest unit takes, above, lets
    // a staged unit go on to its swap.)
    withholdStagedUnit();

    // What the build repeats for the host rate (responses converted for it) starts now on a worker, beside
    // the builds queued before this one. Before the first prepare the rate is not known yet.
    if (prepared)
        factory->prefetch (name, settings.has_value() ? &*settings : nullptr, processSpec.sampleRate);

    const auto generation = ++buildGeneration;
    alive.post ([this, name, pendingCab, settings = std::move (settings), keepCurrent, generation]() mutable
                { runBuildStep (name, std::move (settings), keepCurrent, pendingCab, generation); });
}

namespace
{
// The framework's own dragging hand is decoded from a GIF whose decoder indexes outside its table on
// Linux (JUCE 7.0.5; UBSan stops there), so a draggable slot draws its hand.
juce::MouseCursor draggingHandCursor()
{
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (image);
        juce::Path hand;
        hand.addRoundedRectangle (5.0f, 10.0f, 14.0f, 11.0f, 3.0f);
        for (int i = 0; i < 4; ++i)
            hand.addRoundedRectangle (5.5f + 3.4f * (float) i, i == 0 || i == 3 ? 6.0f : 4.0f, 2.8f, 9.0f, 1.4f);
        g.setColour (juce::Colours::white);
        g.fillPath (hand);
        g.setColour (juce::Colours::black);
        g.strokePath (hand, juce::PathStrokeType (1.0f));
    }
    return juce::MouseCursor (image, 12, 12);
}
} // namespace

void ZevoZeveviz::runGuiStep (const juce::String& name)
{
    const auto upper = name.toUpperCase();
    showsHandCursor = draggable && upper != "NONE" && upper.isNotEmpty();
    if (isShowing())
        updateMouseCursor();

    if (editorCommand)
        editorCommand (dropSlotPanelsCommand);
    if (panelCallback)
        panelCallback (-1.0f);
}

BrastokGUI::DirtManager* ZevoZeveviz::settingsManagerOf (GearProcessor& unit)
{
    if (auto* manager = unit.getDirtManager())
        return manager;

    // The empty unit keeps its manager from the slot, but its settings text still names it, so
    // that a saved empty slot reads back as empty.
    if (auto* blank = dynamic_cast<BlankFXProcessor*> (&unit))
        return &blank->dirtManager;

    return nullptr;
}

void ZevoZeveviz::applySettings (GearProcessor& unit, BrastokGUI::DirtManager& manager, const juce::ValueTree& settings,
                                 int& oversampling)
{
    // A parameter the settings do not name keeps its value (the new unit's default): a state without
    // "power" leaves the unit switched on.
    manager.replaceState (settings.createCopy());

    const auto automation = settings.getProperty ("automationData").toString();
    if (automation.isNotEmpty())
        manager.setAutomationString (automation);

    // Presets and states are outside data: keep the choice inside the oversampler's table. A text reads
    // like atoi; a number is clamped before it becomes an int (a cast of 1e300 or NaN is undefined).
    const auto& os = settings.getProperty ("os", 0);
    const double choice = os.isString() ? (double) vandrel::state::readInteger (os.toString()) : (double) os;
    oversampling = std::isfinite (choice) ? (int) juce::jlimit (0.0, (double) maxOversamplingChoice, choice) : 0;

    unit.loadExtraState (manager.parameterState.state);
}

void ZevoZeveviz::runBuildStep (juce::String name, std::optional<juce::ValueTree> settings, bool keepCurrent,
                                juce::String pendingCab, std::uint64_t generation)
{
    // Counted down on every way out, after the unit is staged.
    const juce::ScopeGuard changeEnded { [this] { changesInFlight.fetch_sub (1, std::memory_order_acq_rel); } };

    // A newer build is queued behind this one: this unit would only be retired unplayed, so it is not
    // built at all (a flood of changes, such as state restores every few milliseconds, costs one build).
    if (generation != buildGeneration)
        return;

    std::unique_ptr<GearProcessor> unit (getGearProcessor (name));
    auto* manager = unit->getDirtManager();

    if (manager != nullptr)
    {
        manager->hostProcessor = hostProcessor;
        manager->changeParameterId = changeParameterId;
        // [any thread, inside the parameter's listener call] Only leaves a flag, which the message side
        // serves soon after (serveAudioHandOver): telling the host reaches its wrapper, which may lock or post,
        // and the audio thread takes this parameter's listener lock when the host automates it. Off the audio
        // thread the slot is woken now; on it, after its next block.
        manager->onParameterChanged = [this]
        {
            unitParameterChangePending.store (true, std::memory_order_release);
            if (juce::MessageManager::existsAndIsLockedByCurrentThread())
                ticker->wakeFromAudio();
        };
    }

    // The slot owns its units, so the unit never outlives the slot it calls back.
    unit->setPropertiesCallback = [this] (const juce::NamedValueSet& properties)
    {
        if (onUnitProperties)
            onUnitProperties (properties);
    };

    unit->prepare (processSpec);

    if (slotKind == ampSlotKind)
    {
        unit->inputTrim.setGainLinear (1.0f);
        unit->outputTrim.setGainLinear (1.0f);
        prepareTrims (*unit, processSpec.sampleRate);
    }

    // The slot's choice until the settings name one; it reaches the slot when the unit is staged.
    int oversampling = oversamplingChoice.load();
    if (settings.has_value() && manager != nullptr)
    {
        applySettings (*unit, *manager, *settings, oversampling);
    }
    else if (keepCurrent && manager != nullptr)
    {
        const auto type = manager->parameterState.state.getType();
        if (type.isValid())
            if (auto* remembered = rememberedSettings.getVarPointer (type))
                if (auto tree = juce::ValueTree::fromXml (remembered->toString()); tree.isValid())
                    applySettings (*unit, *manager, tree, oversampling);
    }

    if (pendingCab.isNotEmpty())
        unit->loadCab (pendingCab.replace ("CAB:", ""));

    warmUp (*unit, oversampling);

    const bool unitHasModuleSettings = ! unit->getModuleSettings().isEmpty();
    const auto unitName = unit->getName();

    // Index 1 holds the unit swapped out by the previous change or one withheld before it played;
    // either way the audio thread is done with it once the hand-over is settled.
    withholdStagedUnit();
    if (processors.size() >= 2)
        retiredProcessors.add (processors.removeAndReturn (1));
    ticker->serve (*this);

    auto* staged = processors.add (unit.release());
    stagedGearName = unitName;
    hasModuleSettings = unitHasModuleSettings;
    newestProcessor = staged;
    ++unitGeneration;
    followNewestUnit();
    swapCounter.store (0, std::memory_order_relaxed);

    if (requestOutputFade)
        requestOutputFade();

    guiRebuildPending = true;

    // A newer build was queued while this one ran: this unit stays unplayed and that build retires it.
    if (generation == buildGeneration)
    {
        stagedBindings = bindingsFor (*staged);
        handedOver = staged;
        stagedUnit.store (staged, std::memory_order_release);
        swapPending.store (true);
    }
    // After the pending flag (see processBlock); a unit left unplayed still gives the slot its choice, as
    // its settings are the newest.
    oversamplingChoice.store (oversampling);
}

bool ZevoZeveviz::isSettled() const noexcept
{
    if (changesInFlight.load (std::memory_order_acquire) != 0)
        return false;
    auto* unit = currentUnit.load (std::memory_order_acquire);
    return unit == nullptr || ! unit->isWorking();
}

void ZevoZeveviz::warmUp (GearProcessor& unit, int oversampling)
{
    // What the audio thread would otherwise do in the unit's first block, done while the unit is still the
    // message side's alone: the oversampling set-up, the settings' parameter values, and the first use of
    // the buffers of a block of the prepared size (one block of silence).
    unit.setNonRealtime (nonRealtime.load());
    unit.setOversampling (oversampling);
    unit.deliverPendingParameterChanges();

    const auto channels = (int) juce::jmax (1u, processSpec.numChannels);
    const auto samples = (int) juce::jmax (1u, processSpec.maximumBlockSize);
    if (warmUpBuffer.getNumChannels() < channels || warmUpBuffer.getNumSamples() < samples)
        warmUpBuffer.setSize (channels, samples);
    warmUpBuffer.clear();
    juce::dsp::AudioBlock<float> block (warmUpBuffer.getArrayOfWritePointers(), (size_t) channels, (size_t) samples);
    unit.warmingUp = true;
    unit.process (juce::dsp::ProcessContextReplacing<float> (block));
    unit.warmingUp = false;
}

//==============================================================================
juce::String ZevoZeveviz::getSlotState()
{
    if (newestProcessor == nullptr)
        return {};

    auto* manager = settingsManagerOf (*newestProcessor);
    if (manager == nullptr)
        return {};

    // The parameter state copies changed values into its tree on its own timer; bring the tree up to
    // date first so a change made just before saving is not lost.
    manager->parameterState.copyState();

    auto tree = manager->parameterState.state;
    tree.setProperty ("automationData", manager->getAutomationString(), nullptr);
    tree.setProperty ("os", oversamplingChoice.load(), nullptr);
    newestProcessor->saveExtraState (tree);
    return tree.toXmlString();
}

void ZevoZeveviz::setGearFromXml (const juce::String& text)
{
    const auto tree = juce::ValueTree::fromXml (text);
    if (tree.isValid())
        setGear (tree.getType().toString(), &tree, false);
}

void ZevoZeveviz::setGearFromTree (const juce::ValueTree& tree)
{
    const auto copy = tree.createCopy();
    setGear (copy.getType().toString(), &copy, false);
}

//==============================================================================
namespace
{
SlotPanelLayer* installedPanelLayer = nullptr;  // message thread
} // namespace

void ZevoZeveviz::setPanelLayer (SlotPanelLayer* layer) noexcept { installedPanelLayer = layer; }
SlotPanelLayer* ZevoZeveviz::getPanelLayer() noexcept { return installedPanelLayer; }

void ZevoZeveviz::tellGearName()
{
    auto* receiver = gearNameReceiver != nullptr ? gearNameReceiver : findParentComponentOfClass<ZevoZevevizCommunicator>();
    if (receiver != nullptr && newestProcessor != nullptr)
        receiver->setGearName (newestProcessor->getCurrentItemName());
    namedUnit = unitGeneration;
}

void ZevoZeveviz::createGUI()
{
    const auto tellName = [this] { tellGearName(); };
    tellName();
    if (panelBuilt || newestProcessor == nullptr)
        return;

    hasModuleSettings = ! newestProcessor->getModuleSettings().isEmpty();
    updateComponents();

    if (panelBuiltCallback)
        panelBuiltCallback();
    if (auto* popup = valuePopup)
        popup->toFront (false);

    // The panel of the unit no longer shown goes: the outgoing unit once the new one plays, else the
    // one still playing. The units themselves go later, through the retired list.
    settleHandOver();
    GearProcessor* hidden = nullptr;
    if (processors.size() > 0 && processors.getUnchecked (0) == newestProcessor)
        hidden = processors.size() > 1 ? processors.getUnchecked (1) : nullptr;
    else if (processors.size() > 0)
        hidden = processors.getUnchecked (0);
    if (hidden != nullptr && hidden != newestProcessor)
    {
        auto& old = hidden->panelComponents;
        for (int i = old.size(); --i >= 0;)
            old.remove (i);
        old.clear (true);
    }

    if (panelCallback)
        panelCallback (240.0f);
    panelBuilt = true;
    if (installedPanelLayer != nullptr)
        installedPanelLayer->bindWidgets (*this);
    tellName();
}

void ZevoZeveviz::updateComponents()
{
    auto* unit = newestProcessor;
    if (unit == nullptr)
        return;
    meters.clearQuick();
    if (installedPanelLayer != nullptr)
        installedPanelLayer->updateComponents (*this);
    else
        addCustomPanel();
}

juce::Component* ZevoZeveviz::addCustomPanel()
{
    auto* custom = newestProcessor != nullptr ? newestProcessor->createCustomComponent() : nullptr;
    if (custom != nullptr)
    {
        addAndMakeVisible (custom);
        custom->setBounds (getLocalBounds());
        newestProcessor->customComponentHook();
    }
    return custom;
}

bool ZevoZeveviz::hasPendingWork() const noexcept
{
    return getParentComponent() != nullptr || ! retiredProcessors.isEmpty() || unitFaulted.load (std::memory_order_acquire);
}

void ZevoZeveviz::parentHierarchyChanged()
{
    if (getParentComponent() == nullptr)
        return;
    ticker->serve (*this);
    showPower();  // the switch of the holder it now sits in shows the unit's power at once
}

bool ZevoZeveviz::showsInItsWindow() const
{
    if (getParentComponent() == nullptr)
        return false;
    for (const juce::Component* c = this; c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

bool ZevoZeveviz::waitsToBuild() const
{
    return newestProcessor != nullptr && guiRebuildPending.load (std::memory_order_acquire) && showsInItsWindow();
}

bool ZevoZeveviz::runPendingWork (bool mayBuild)
{
    // A panel is built when it would show (a slot of a hidden view waits until its view opens), and only
    // once its pictures are decoded: the build never waits on the decoding worker, so a host that stops
    // the thread running this tick (JUCE's VST3 wrapper does as the editor attaches) never waits long.
    const bool shows = showsInItsWindow();
    bool built = false;
    if (mayBuild && shows && guiRebuildPending.load (std::memory_order_acquire) && newestProcessor != nullptr
        && (installedPanelLayer == nullptr || installedPanelLayer->picturesDecoded (*this)))
    {
        panelBuilt = false;
        guiXml = newestProcessor->getGuiXml();
        if (auto* popup = valuePopup)
            popup->setVisible (false);
        createGUI();
        repaint();
        guiRebuildPending.store (false, std::memory_order_release);
        built = true;
    }

    // A panel left for later still names its unit at once (the holder's name bar, the footer).
    if (! built && namedUnit != unitGeneration && newestProcessor != nullptr && getParentComponent() != nullptr
        && guiRebuildPending.load (std::memory_order_acquire))
        tellGearName();

    // A hidden panel's meters are fed when it shows again; while a rebuild is pending they may be an older
    // unit's, which a tick may have deleted.
    if (shows && ! guiRebuildPending.load (std::memory_order_acquire) && ! meters.isEmpty() && newestProcessor != nullptr
        && newestProcessor->hasMeter() && installedPanelLayer != nullptr)
        installedPanelLayer->feedMeters (*this);

    retiredProcessors.clear();
    serveAudioHandOver();
    showPower();
    return built;
}

void ZevoZeveviz::serveAudioHandOver()
{
    recoverFaultedUnit();
    if (unitParameterChangePending.exchange (false, std::memory_order_acq_rel) && onUnitParameterChanged)
        onUnitParameterChanged();
}

juce::MouseCursor ZevoZeveviz::getMouseCursor()
{
    // Made the first time the pointer asks: without an editor no cursor, and so no display connection, is
    // ever made.
    if (! showsHandCursor)
        return juce::MouseCursor::NormalCursor;
    if (! handCursor.has_value())
        handCursor = draggingHandCursor();
    return *handCursor;
}

void ZevoZeveviz::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        modulePresetMenu (juce::PopupMenu::Options());
}

void ZevoZeveviz::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggable || newestProcessor == nullptr || newestProcessor->getName() == "None")
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;
    if (juce::roundToInt (e.getDistanceFromDragStart()) < dragThreshold)
        return;
    auto* holder = findParentComponentOfClass<ZevoZevevizCommunicator>();
    if (holder == nullptr || container->isDragAndDropActive())
        return;
    container->startDragging (juce::var (holder->getSlotNumber()), this, juce::ScaledImage(), false);
}

std::optional<juce::PopupMenu> ZevoZeveviz::makeModulePresetMenu()
{
    if (newestProcessor == nullptr)
        return std::nullopt;
    const auto name = newestProcessor->getName();
    if (name == "None")
        return std::nullopt;

    // Each action runs only while this slot lives and still shows the unit the menu was made for.
    const auto forThisUnit = [this, unit = unitGeneration] (auto fn)
    {
        return alive.guard ([this, unit, fn]
        {
            if (unitGeneration == unit && presetManagerHelper != nullptr)
                fn (*presetManagerHelper);
        });
    };

    juce::PopupMenu menu;
    menu.addSectionHeader (name);
    menu.addItem ("Save " + name + " Preset ...", forThisUnit ([this] (PresetManagerHelper& m) { m.doAction (this, 0); }));
    menu.addItem ("Load " + name + " Preset ...", forThisUnit ([this] (PresetManagerHelper& m) { m.doAction (this, 1); }));
    menu.addSeparator();
    menu.addItem ("Default Preset", forThisUnit ([this] (PresetManagerHelper& m) { m.doAction (this, 2); }));

    if (presetManagerHelper != nullptr)
    {
        juce::PopupMenu lists[2];
        const bool factory[2] = { true, false };
        for (int i = 0; i < 2; ++i)
            for (const auto& file : presetManagerHelper->getModulePresets (factory[i] ? 1 : 0, this))
                lists[i].addItem (file.getFileNameWithoutExtension(),
                                  forThisUnit ([this, file] (PresetManagerHelper& m) { m.loadModulePreset (this, file); }));
        if (lists[0].getNumItems() > 0 || lists[1].getNumItems() > 0)
            menu.addSeparator();
        if (lists[0].getNumItems() > 0)
            menu.addSubMenu ("Factory", lists[0]);
        if (lists[1].getNumItems() > 0)
            menu.addSubMenu ("User", lists[1]);
    }
    return menu;
}

void ZevoZeveviz::modulePresetMenu (juce::PopupMenu::Options options)
{
    if (auto menu = makeModulePresetMenu())
        menu->showMenuAsync (options);
}

void ZevoZeveviz::followNewestUnit()
{
    newestPower = nullptr;
    newestPowerParameter = nullptr;
    if (auto* manager = newestProcessor != nullptr ? newestProcessor->getDirtManager() : nullptr)
        if (manager->parameterIds.contains ("power"))
        {
            newestPowerParameter = manager->parameterState.getParameter ("power");
            newestPower = manager->parameterState.getRawParameterValue ("power");
        }
    showPower();
}

void ZevoZeveviz::showPower()
{
    // The unit's value as it is now, whichever thread set it (the host's automation sets it on the audio
    // thread). The slot's own switch keeps it, for a unit without "power" that may come next.
    const bool on = newestPower != nullptr ? newestPower->load (std::memory_order_relaxed) >= 0.5f : ownPower.load();
    if (newestPower != nullptr && ownPower.load() != on)
        ownPower.store (on);
    powerSource->show (on);
}

void ZevoZeveviz::switchPower (bool on)
{
    ownPower.store (on);
    // As a widget bound to the parameter sets it: the unit takes it at its next block, the host hears of it.
    if (auto* parameter = newestPowerParameter; parameter != nullptr && (parameter->getValue() >= 0.5f) != on)
        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace RadeRedavuvo2
