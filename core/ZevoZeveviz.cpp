#include "core/ZevoZeveviz.h"

#include "dsp/FiniteSamples.h"
#include "dsp/LinearRamp.h"

#include <thread>

namespace RadeRedavuvo2
{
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

    powerValue.addListener (this);
    localPowerValue.addListener (this);
    startTimer (33);
}

ZevoZeveviz::~ZevoZeveviz()
{
    const MessageSideLock messageSide;
    alive.revoke();
    stopTimer();
    powerValue.removeListener (this);
    localPowerValue.removeListener (this);
    powerValue.referTo (localPowerValue);  // let go of the unit's parameter value first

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
        b.aux1 = manager->parameterState.getRawParameterValue ("aux1");
        b.aux2 = manager->parameterState.getRawParameterValue ("aux2");
    }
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

    if (swappedInProcessor != nullptr)
        swappedInProcessor->setOversampling (oversamplingChoice.load (std::memory_order_relaxed));

    if (swapPending.load (std::memory_order_acquire))
        swapInStagedUnit();

    auto* unit = playing;
    unit->setTempo (tempo);
    if (dryContext != nullptr)
        unit->dryContext = dryContext;

    // Parameter changes made since the last block reach the unit here, on this thread.
    unit->deliverPendingParameterChanges();

    const auto& bindings = playingBindings;
    const bool ampTrims = slotKind == ampSlotKind && bindings.hasManager;
    const bool hasPower = ampTrims && bindings.hasPower;

    if (hasPower)
        unit->inputTrim.process (context);

    juce::dsp::ProcessContextReplacing<float> unitContext (context);
    unit->process (unitContext);

    if (ampTrims)
    {
        if (hasPower)
            unit->outputTrim.process (context);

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

    if (! ModellingDSP::BrastokDSP::allFinite (context.getOutputBlock()))
    {
        context.getOutputBlock().clear();
        unitFaulted.store (true, std::memory_order_release);
    }

    if (unit->guiRebuildRequest == 1)
    {
        guiRebuildPending.store (true);
        unit->guiRebuildRequest = 0;
    }

    // Compare-and-swap, so a reset by the message side in between is not overwritten.
    const int samples = (int) context.getOutputBlock().getNumSamples();
    for (int counted = swapCounter.load (std::memory_order_relaxed); counted < swapDelaySamples;)
        if (swapCounter.compare_exchange_weak (counted, std::min (counted + samples, swapDelaySamples), std::memory_order_relaxed))
            break;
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
            return;
        }
        pendingCab = name;
        name = "CabLoader";
    }

    // A unit is going to be built: one staged and not yet swapped in is withheld from the audio
    // thread; the build step retires it. (A cabinet request that the newest unit takes, above, lets
    // a staged unit go on to its swap.)
    withholdStagedUnit();

    powerValue.referTo (localPowerValue);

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
    if (upper != "NONE" && upper.isNotEmpty())
    {
        if (draggable)
            setMouseCursor (draggingHandCursor());
    }
    else
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }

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

void ZevoZeveviz::applySettings (GearProcessor& unit, BrastokGUI::DirtManager& manager, const juce::ValueTree& settings)
{
    // A parameter the settings do not name keeps its value (the new unit's default): a state without
    // "power" leaves the unit switched on.
    manager.replaceState (settings.createCopy());

    const auto automation = settings.getProperty ("automationData").toString();
    if (automation.isNotEmpty())
        manager.setAutomationString (automation);

    // Presets and states are outside data: keep the choice inside the oversampler's table.
    oversamplingChoice = juce::jlimit (0, maxOversamplingChoice, (int) settings.getProperty ("os", 0));

    unit.loadExtraState (manager.parameterState.state);
}

void ZevoZeveviz::runBuildStep (juce::String name, std::optional<juce::ValueTree> settings, bool keepCurrent,
                                juce::String pendingCab, std::uint64_t generation)
{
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
        manager->onParameterChanged = onUnitParameterChanged;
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

    if (settings.has_value() && manager != nullptr)
    {
        applySettings (*unit, *manager, *settings);
    }
    else if (keepCurrent && manager != nullptr)
    {
        const auto type = manager->parameterState.state.getType();
        if (type.isValid())
            if (auto* remembered = rememberedSettings.getVarPointer (type))
                if (auto tree = juce::ValueTree::fromXml (remembered->toString()); tree.isValid())
                    applySettings (*unit, *manager, tree);
    }

    if (manager != nullptr)
    {
        if (manager->parameterIds.contains ("power"))
            powerValue.referTo (manager->parameterState.getParameterAsValue ("power"));
        else
            powerValue.referTo (localPowerValue);
    }

    if (pendingCab.isNotEmpty())
        unit->loadCab (pendingCab.replace ("CAB:", ""));

    const bool unitHasModuleSettings = ! unit->getModuleSettings().isEmpty();
    const auto unitName = unit->getName();

    // Index 1 holds the unit swapped out by the previous change or one withheld before it played;
    // either way the audio thread is done with it once the hand-over is settled.
    withholdStagedUnit();
    if (processors.size() >= 2)
        retiredProcessors.add (processors.removeAndReturn (1));

    auto* staged = processors.add (unit.release());
    stagedGearName = unitName;
    hasModuleSettings = unitHasModuleSettings;
    newestProcessor = staged;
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
        swapPending.store (true, std::memory_order_release);
    }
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
void ZevoZeveviz::createGUI()
{
    if (newestProcessor == nullptr)
        return;

    guiXml = newestProcessor->getGuiXml();
    hasModuleSettings = ! newestProcessor->getModuleSettings().isEmpty();
    if (panelBuilder)
        panelBuilder();

    auto* receiver = gearNameReceiver != nullptr ? gearNameReceiver
                                                 : findParentComponentOfClass<ZevoZevevizCommunicator>();
    if (receiver != nullptr)
        receiver->setGearName (newestProcessor->getCurrentItemName());
    if (onPanelRebuilt)
        onPanelRebuilt();
}

void ZevoZeveviz::timerCallback()
{
    if (guiRebuildPending.load() && getParentComponent() != nullptr)
    {
        createGUI();
        guiRebuildPending = false;
    }

    retiredProcessors.clear();
    recoverFaultedUnit();

    if (meterSink && newestProcessor != nullptr && newestProcessor->hasMeter())
        meterSink (newestProcessor->getMeterValue());
}

void ZevoZeveviz::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (localPowerValue) && ! powerValue.refersToSameSourceAs (localPowerValue))
        powerValue = localPowerValue.getValue();

    if (value.refersToSameSourceAs (powerValue))
    {
        if (! localPowerValue.refersToSameSourceAs (powerValue))
            localPowerValue = powerValue.getValue();
        powerOn = (bool) powerValue.getValue();
    }
}
} // namespace RadeRedavuvo2
