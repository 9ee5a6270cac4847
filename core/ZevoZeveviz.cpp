#include "core/ZevoZeveviz.h"

#include "dsp/LinearRamp.h"

namespace RadeRedavuvo2
{
ZevoZeveviz::ZevoZeveviz (std::function<void()> fadeRequest, bool isDraggable)
    : draggable (isDraggable), requestOutputFade (std::move (fadeRequest))
{
    processors.add (new BlankFXProcessor());
    processors.add (new BlankFXProcessor());
    newestProcessor = processors.getUnchecked (0);
    guiXml = newestProcessor->getGuiXml();

    powerValue.addListener (this);
    localPowerValue.addListener (this);
    startTimer (33);
}

ZevoZeveviz::~ZevoZeveviz()
{
    stopTimer();
    powerValue.removeListener (this);
    localPowerValue.removeListener (this);
    powerValue.referTo (localPowerValue);  // let go of the unit's parameter value first

    {
        const juce::ScopedLock sl (retiredProcessors.getLock());
        retiredProcessors.clear();
    }
    newestProcessor = nullptr;
    processors.clear();
}

//==============================================================================
void ZevoZeveviz::processBlock (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto currentUnit = [this]() -> GearProcessor*
    {
        const juce::ScopedLock sl (processors.getLock());
        return processors.isEmpty() ? nullptr : processors.getUnchecked (0);
    };

    if (currentUnit() == nullptr)
        return;

    if (swappedInProcessor != nullptr)
        swappedInProcessor->setOversampling (oversamplingChoice.load (std::memory_order_relaxed));

    // Swap: claiming the pending flag, telling the leaving unit and exchanging happen in one step
    // under the slot lock, so a gear change running at the same time can neither have its freshly
    // staged unit swapped in early nor see gearRemoved called on a unit that stays.
    if (swapPending.load (std::memory_order_acquire) && swapCounter.load (std::memory_order_relaxed) >= swapDelaySamples)
    {
        const juce::ScopedLock sl (processors.getLock());
        if (processors.size() >= 2 && processors.getUnchecked (1) != nullptr)
        {
            bool expected = true;
            if (swapPending.compare_exchange_strong (expected, false, std::memory_order_acq_rel))
            {
                processors.getUnchecked (0)->gearRemoved();
                processors.swap (0, 1);
                swappedInProcessor = processors.getUnchecked (0);
                currentGearName.swapWith (stagedGearName);  // prepared at staging: no allocation here
            }
        }
    }

    auto* unit = currentUnit();
    unit->setTempo (tempo);
    if (dryContext != nullptr)
        unit->dryContext = dryContext;

    // Parameter changes made since the last block reach the unit here, on this thread.
    unit->deliverPendingParameterChanges();

    auto* manager = unit->getDirtManager();
    const bool ampTrims = slotKind == ampSlotKind && manager != nullptr;
    const bool hasPower = ampTrims && manager->parameterState.getParameter ("power") != nullptr;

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
        follow (manager->parameterState.getRawParameterValue ("aux1"), unit->lastAux1, unit->inputTrim);
        follow (manager->parameterState.getRawParameterValue ("aux2"), unit->lastAux2, unit->outputTrim);
    }

    if (unit->guiRebuildRequest == 1)
    {
        guiRebuildPending.store (true);
        unit->guiRebuildRequest = 0;
    }

    const int samples = (int) context.getOutputBlock().getNumSamples();
    swapCounter.store (std::min (swapCounter.load (std::memory_order_relaxed) + samples, swapDelaySamples),
                       std::memory_order_relaxed);
}

void ZevoZeveviz::prepareTrims (GearProcessor& unit, double sampleRate)
{
    const juce::dsp::ProcessSpec spec { sampleRate, 1, 2 };
    unit.inputTrim.prepare (spec);
    unit.outputTrim.prepare (spec);
}

void ZevoZeveviz::prepare (juce::dsp::ProcessSpec spec)
{
    GearProcessor* current = nullptr;
    {
        const juce::ScopedLock sl (processors.getLock());
        current = processors.isEmpty() ? nullptr : processors.getUnchecked (0);
    }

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
}

//==============================================================================
GearProcessor* ZevoZeveviz::getGearProcessor (const juce::String& name) const
{
    return factory->create (name).release();
}

GearProcessor* ZevoZeveviz::getCurrentProcessor() const
{
    const juce::ScopedLock sl (processors.getLock());
    return processors.isEmpty() ? nullptr : processors.getUnchecked (0);
}

juce::String ZevoZeveviz::getCurrentGearName() const
{
    const juce::ScopedLock sl (processors.getLock());
    return currentGearName;
}

juce::String ZevoZeveviz::getRequestedGearName() const
{
    const juce::SpinLock::ScopedLockType sl (requestedNameLock);
    return requestedGearName;
}

int ZevoZeveviz::getNumRetiredProcessors() const
{
    const juce::ScopedLock sl (retiredProcessors.getLock());
    return retiredProcessors.size();
}

void ZevoZeveviz::setAutomationValue (int automationNumber, float value)
{
    const juce::ScopedLock sl (processors.getLock());
    if (! processors.isEmpty())
        processors.getUnchecked (0)->setAutomationValue (automationNumber, value);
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
    ++requestGeneration;

    std::optional<juce::ValueTree> settingsCopy;
    if (settings != nullptr)
        settingsCopy = settings->createCopy();

    // A change requested from a host thread (prepare, state restore) runs wholly on the message
    // thread: cabinet loads, panel work and the settings text may not run elsewhere.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ZevoZeveviz> (this), name,
                                          settingsCopy = std::move (settingsCopy), keepCurrent]() mutable
        {
            if (safe != nullptr)
                safe->changeGear (name, std::move (settingsCopy), keepCurrent);
        });
        return;
    }

    changeGear (name, std::move (settingsCopy), keepCurrent);
}

void ZevoZeveviz::changeGear (juce::String name, std::optional<juce::ValueTree> settings, bool keepCurrent)
{
    // A unit staged and not yet swapped in is withheld from the audio thread; the build step retires it.
    swapPending = false;

    if (keepCurrent && newestProcessor != nullptr)
        if (auto* manager = newestProcessor->getDirtManager())
            if (const auto type = manager->parameterState.state.getType(); type.isValid())
                rememberedSettings.set (type, getSlotState());

    const auto generation = requestGeneration.load();
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ZevoZeveviz> (this), name]
    {
        if (safe != nullptr)
            safe->runGuiStep (name);
    });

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

    powerValue.referTo (localPowerValue);

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ZevoZeveviz> (this), name, pendingCab,
                                      settings = std::move (settings), keepCurrent, generation]() mutable
    {
        if (safe != nullptr)
            safe->runBuildStep (name, std::move (settings), keepCurrent, pendingCab, generation);
    });
}

void ZevoZeveviz::runGuiStep (const juce::String& name)
{
    const auto upper = name.toUpperCase();
    if (upper != "NONE" && upper.isNotEmpty())
    {
        if (draggable)
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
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
    manager.parameterState.replaceState (settings);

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

    GearProcessor* staged = nullptr;
    {
        const juce::ScopedLock sl (processors.getLock());
        swapPending = false;

        if (processors.size() >= 2)
        {
            auto* leaving = processors.removeAndReturn (1);
            const juce::ScopedLock rl (retiredProcessors.getLock());
            retiredProcessors.add (leaving);
        }

        processors.add (unit.release());
        staged = processors.getUnchecked (processors.size() - 1);
        stagedGearName = unitName;
    }

    hasModuleSettings = unitHasModuleSettings;
    newestProcessor = staged;
    swapCounter = 0;

    if (requestOutputFade)
        requestOutputFade();

    guiRebuildPending = true;

    // A newer request is already queued: this unit stays unplayed and the newer build retires it.
    if (generation == requestGeneration.load())
        swapPending = true;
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
}

void ZevoZeveviz::timerCallback()
{
    if (guiRebuildPending.load() && getParentComponent() != nullptr)
    {
        createGUI();
        guiRebuildPending = false;
    }

    {
        const juce::ScopedLock sl (retiredProcessors.getLock());
        retiredProcessors.clear();
    }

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
