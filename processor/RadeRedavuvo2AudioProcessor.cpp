#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "dsp/BlockRamps.h"
#include "dsp/PairRuns.h"
#include "dsp/FiniteSamples.h"

#include "cabinet/IconCache.h"
#include "core/FileReading.h"
#include "core/FolderPaths.h"
#include "core/ForeignWindows.h"
#include "core/MessageThreadRest.h"
#include "core/SafeFileWrite.h"
#include "core/SettingsFile.h"
#include "core/StateReading.h"
#include "editor/PluginEditor.h"
#include "gear/GearCatalogue.h"
#include "gui/GraphicsPack.h"
#include "gui/layout/PanelBuilder.h"
#include "presets/MidiManager.h"
#include "presets/MidiProcessor.h"
#include "presets/PresetManager.h"

#include <thread>

using OneKnobGateParam = ModellingDSP::BrastokDSP::OneKnobGateParam;

using RadeRedavuvo2::ZevoZeveviz;

namespace
{
constexpr float postSectionLevel = 0.38f;
}

juce::String RadeRedavuvo2AudioProcessor::makeGlobalParameterXml()
{
    // "outVolume" starts at -9 dB: the rig a new instance plays (Kosdor 1959 at its defaults through two
    // cabinet loaders) then sounds as loud as the factory presets and peaks well below full scale (at 0 dB
    // it peaks at +1.4 dBFS on the demo phrase). Saved states and presets name the level they play at.
    return R"(<Parameters>
  <parameter id="inVolume" label="Input Volume" type="float" min="-70" max="26" default="0" interval="0.01" centre="0"/>
  <parameter id="outVolume" label="Output Volume" type="float" min="-70" max="16" default="-9" interval="0.01" centre="0"/>
  <parameter id="gate" label="Gate Threshold" type="float" min="-150" max="0" default="-150" interval="0.01"/>
  <parameter id="doubleTracker" label="Double Tracker" type="int" min="0" max="1" default="0"/>
  <parameter id="routing" label="Routing" type="int" min="0" max="4" default="2"/>
  <parameter id="amp" label="Amp Power" type="int" min="0" max="1" default="1"/>
  <parameter id="pre" label="Pre Section Power" type="int" min="0" max="1" default="1"/>
  <parameter id="post" label="Post Section Power" type="int" min="0" max="1" default="1"/>
  <parameter id="cab" label="Cab Section Power" type="int" min="0" max="1" default="1"/>
  <parameter id="cabmix" label="Cab Mix" type="float" min="-100" max="100" default="-0" interval="0.01"/>
  <parameter id="internal" label="Internal" type="float" min="0" max="1" default="0" interval="0.01"/>
</Parameters>)";
}

void RadeRedavuvo2AudioProcessor::createSlotManagers (juce::OwnedArray<ZevoZeveviz>& slots, RadeRedavuvo2::GearFade* fade,
                                                      int count, bool draggable)
{
    for (int i = 0; i < count; ++i)
        slots.add (new ZevoZeveviz ([fade] { fade->requestFadeOut(); }, draggable));
}

void RadeRedavuvo2AudioProcessor::setDefaultGear (juce::OwnedArray<ZevoZeveviz>& slots, const juce::String& name, int index)
{
    auto* slot = slots[index];
    if (slot == nullptr || slot->gearAssigned.load())
        return;
    slot->gearAssigned = true;
    slot->setGear (name, nullptr, false);
}

RadeRedavuvo2AudioProcessor::RadeRedavuvo2AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      ampSlot ([this] { gearFade.requestFadeOut(); }, false),
      globalParameterXml (makeGlobalParameterXml()),
      parameterManager (*this, "RadeRedavuvo2", globalParameterXml),
      settingsFile (getSettingsFile(), vandrel::maxSettingsBytes)
{
    // First: in a plug-in wrapper JUCE's message thread has just opened its display connection, which would
    // make a desktop (and start a child process) at the first window configured anywhere on the display.
    if (wrapperType == wrapperType_VST3 || wrapperType == wrapperType_LV2)
        RadeRedavuvo2::ForeignWindows::ignoreWhileNoEditor();

    ampSlot.slotKind = 2;
    createSlotManagers (preSlots, &gearFade, 5, true);
    createSlotManagers (postSlots, &gearFade, 5, true);
    createSlotManagers (cabSlots, &gearFade, 2, false);
    // The second cabinet plays a copy of the first one's input, after it.
    cabSlots[1]->leader = cabSlots[0];

    // The gains start at the parameters' defaults: only a change is delivered to parameterChanged.
    inputGain.setGainDecibels (parameterManager.parameterState.getRawParameterValue ("inVolume")->load());
    outputGain.setGainDecibels (parameterManager.parameterState.getRawParameterValue ("outVolume")->load());

    midiManager = std::make_unique<MidiManager> (parameterManager);
    presetManager = std::make_unique<PresetManager> (parameterManager, ampSlot, preSlots, postSlots, cabSlots,
                                                     getDataFolder() + "/" + "Presets/");
    midiProcessor = std::make_unique<MidiProcessor> (*midiManager, parameterManager, *presetManager);

    iconCache = std::make_unique<IconCache>();

    parameterManager.addOwnerListener (*this);

    for (auto* meter : { &inputMeter, &outputMeter })
    {
        meter->holdMode = true;
        meter->holdSeconds = 1.3f;
        meter->setTimes (1.0, 50.0);
    }

    settings = vandrel::readSettingsTree (settingsFile);
    smoothGearChanges = vandrel::state::readFlag (settings.getProperty ("smooth", 1));
    {
        // What the destructor writes when nothing changes: a damaged file then stays as it is.
        auto unchanged = settings.createCopy();
        unchanged.setProperty ("smooth", smoothGearChanges ? 1 : 0, nullptr);
        settingsFile.setUnchangedContent (vandrel::settingsBytes (unchanged));
    }

    ampSlot.onUnitProperties = [this] (const juce::NamedValueSet& properties) { onAmpUnitProperties (properties); };

    // The cabinet cache is rebuilt in the background at every start: the host never waits on the walk of
    // the "Cabs/" folders.
    threadPool.addJob ([this] { rebuildCabCache(); });

    forEachSlot ([this] (ZevoZeveviz& slot) {
        slot.setGearFactory (&RadeRedavuvo2::builtInGearFactory());
        slot.hostProcessor = this;
        slot.changeParameterId = "internal";
        slot.onUnitParameterChanged = [this] { gearStateChanged(); };
        slot.presetManagerHelper = presetManager.get();
    });

    letWrappersMessageThreadRest();

    // The standalone application may never prepare (no audio device opens): its window shows the default
    // rig from the start. Its holder restores the saved state right after this, and the restored gear's
    // builds, queued behind these, replace them before they are built.
    if (wrapperType == wrapperType_Standalone)
        assignDefaultRig();

    hostCallLock.release();
}

void RadeRedavuvo2AudioProcessor::assignDefaultRig()
{
    const RadeRedavuvo2::MessageSideLock messageSide;
    if (! ampSlot.gearAssigned.load())
    {
        ampSlot.gearAssigned = true;
        ampSlot.setGear ("Kosdor1959", nullptr, false);
    }
    setDefaultGear (cabSlots, "CabLoader", 0);
    setDefaultGear (cabSlots, "CabLoader", 1);
}

void RadeRedavuvo2AudioProcessor::letWrappersMessageThreadRest()
{
    // In a host, JUCE's own message thread polls every millisecond unless it rests between messages.
    if (wrapperType == wrapperType_VST3 || wrapperType == wrapperType_LV2)
        RadeRedavuvo2::MessageThreadRest::arm();
}

RadeRedavuvo2AudioProcessor::~RadeRedavuvo2AudioProcessor()
{
    // A running background job stops at its next step, even before the lock below is ours.
    keepRunning = false;

    // Held until the last member is gone: no timer or posted callback runs meanwhile, and those
    // still queued find their owner's alive token revoked.
    hostCallLock.acquire();
    cacheReadyToken.revoke();

    settings.setProperty ("smooth", smoothGearChanges ? 1 : 0, nullptr);

    // Background jobs use the members below: stop them before anything is released.
    threadPool.removeAllJobs();
    iconCache.reset();

    settingsFile.write (vandrel::settingsBytes (settings));
    presetIndex.setOnPresetIndexReady (nullptr);
    forEachSlot ([] (ZevoZeveviz& slot) { slot.presetManagerHelper = nullptr; });
    midiProcessor.reset();
    presetManager.reset();
    midiManager.reset();
}

template <typename Fn>
void RadeRedavuvo2AudioProcessor::forEachSlot (Fn&& fn)
{
    for (auto* slot : preSlots)
        fn (*slot);
    for (auto* slot : postSlots)
        fn (*slot);
    for (auto* slot : cabSlots)
        fn (*slot);
    fn (ampSlot);
}

juce::File RadeRedavuvo2AudioProcessor::getSettingsFile()
{
    const juce::File file (getAppDataFolder() + "settings.ini");
    if (! file.existsAsFile())
        file.create();
    return file;
}

void RadeRedavuvo2AudioProcessor::rebuildCabCache()
{
    cabFileCache.rebuild (keepRunning);
    cacheReadyToken.post ([this]
    {
        for (auto* slot : cabSlots)
            if (slot->newestProcessor != nullptr)
                slot->newestProcessor->cabinetCacheReady();
    });
}

void RadeRedavuvo2AudioProcessor::rebuildPresetIndex()
{
    threadPool.addJob ([this]
    {
        const juce::File factoryRoot (getDataFolder() + "/" + "Presets/");
        const juce::File userRoot (getUserPresetsFolder());
        presetIndex.publish (presetScanner.scan (factoryRoot, userRoot, *presetManager, keepRunning));
    });
}

void RadeRedavuvo2AudioProcessor::gearStateChanged()
{
    // A VST3 host hands each change of "internal" back to the audio thread at the start of a later block,
    // where the wrapper sets the parameter again when the value differs, taking the parameter's listener
    // lock, which this thread holds while it tells the host. So the value told is the one the parameter
    // keeps (on its 0.01 grid), and, while blocks play, a change within two blocks of the last one is left
    // out: the project is already marked modified (at most 100 ms: a stopped host plays no blocks).
    const auto now = juce::Time::getMillisecondCounter();
    if (stateMarked && preparedBlockSize > 0 && blocksPlayed.load (std::memory_order_acquire) - blocksAtLastStateMark < 2
        && now - millisecondsAtLastStateMark < 100)
        return;

    if (auto* internal = parameterManager.parameterState.getParameter ("internal"))
    {
        const float v = internal->getValue();
        internal->setValueNotifyingHost (internal->convertTo0to1 (internal->convertFrom0to1 (v < 1.0f ? v + 0.01f : 0.0f)));
        stateMarked = true;
        blocksAtLastStateMark = blocksPlayed.load (std::memory_order_acquire);
        millisecondsAtLastStateMark = now;
    }
}

void RadeRedavuvo2AudioProcessor::onAmpUnitProperties (const juce::NamedValueSet& properties)
{
    if (! properties.contains ("isHead"))
        return;
    // A head wants the cabinet section, a full amp does not. The switch itself changes on the audio
    // thread when the parameter change is delivered.
    const bool isHead = properties["isHead"];
    auto* cab = parameterManager.parameterState.getParameter ("cab");
    if (cab != nullptr && (cab->getValue() >= 0.5f) != isHead)
        cab->setValueNotifyingHost (isHead ? 1.0f : 0.0f);
}

//==============================================================================
void RadeRedavuvo2AudioProcessor::parameterChanged (const juce::String& id, float value)
{
    if (id == "routing")
        routingMode = juce::jlimit (0, 4, (int) value);
    else if (id == "inVolume")
        inputGain.setGainDecibels (value);
    else if (id == "outVolume")
        outputGain.setGainDecibels (value);
    else if (id == "gate")
    {
        inputGate.setParameter (OneKnobGateParam::threshold, value);
    }
    else if (id == "doubleTracker")
        doubleTracker.setOn (value == 1.0f);
    else if (id == "amp")
        ampPower = value == 1.0f;
    else if (id == "pre")
        prePower = value == 1.0f;
    else if (id == "post")
        postPower = value == 1.0f;
    else if (id == "cab")
        cabPower = value == 1.0f;
    else if (id == "cabmix")
        cabMix = (value + 100.0f) / 200.0f;
    else if (const int number = BrastokGUI::DirtManager::automationNumberOf (id); number > 0)
    {
        // Pre, post, cabinet, then the amp slot.
        forEachSlot ([number, value] (ZevoZeveviz& slot) { slot.setAutomationValue (number, value); });
    }
}

void RadeRedavuvo2AudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const RadeRedavuvo2::MessageSideLock messageSide;
    const int channels = getTotalNumOutputChannels();
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) channels };

    gearFade.prepare (sampleRate);
    pitchDetector.prepare (sampleRate);
    inputGain.setRampDurationSeconds ((double) 0.2f);
    outputGain.setRampDurationSeconds ((double) 0.2f);
    inputGain.prepare (spec);
    outputGain.prepare (spec);
    inputGate.prepare ((float) sampleRate);

    for (auto* slot : preSlots)
        slot->prepare (spec);
    for (auto* slot : postSlots)
        slot->prepare (spec);
    for (auto* slot : cabSlots)
        slot->prepare (spec);

    if (cabBuffer.getNumChannels() != channels || cabBuffer.getNumSamples() != maximumBlockSize)
    {
        cabBuffer.setSize (channels, maximumBlockSize);
        cabSumBuffer.setSize (channels, maximumBlockSize);
    }

    ampSlot.prepare (spec);
    doubleTracker.prepare (sampleRate, maximumBlockSize);

    assignDefaultRig();

    inputMeter.prepare ((float) sampleRate);
    outputMeter.prepare ((float) sampleRate);
    calibrator.prepare (sampleRate);

    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != maximumBlockSize)
        dryBuffer.setSize (channels, maximumBlockSize);

    preparedBlockSize = maximumBlockSize;
}

bool RadeRedavuvo2AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    if (out == juce::AudioChannelSet::mono())
        return in == juce::AudioChannelSet::mono();
    if (out == juce::AudioChannelSet::stereo())
        return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
    return false;
}

void RadeRedavuvo2AudioProcessor::takeHostTempo()
{
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (! position.hasValue() || ! position->getBpm().hasValue())
    {
        tempo = 120;
        return;
    }
    if (const double bpm = *position->getBpm(); bpm > 10.0)
        tempo = (int) bpm;
}

void RadeRedavuvo2AudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    // Hosts may call this before every block (a VST3 host does): an unchanged mode writes to no slot.
    if (isNonRealtime == this->isNonRealtime())
        return;
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    forEachSlot ([isNonRealtime] (ZevoZeveviz& slot) { slot.nonRealtime = isNonRealtime; });
}

bool RadeRedavuvo2AudioProcessor::isGearSettled()
{
    bool settled = true;
    forEachSlot ([&settled] (ZevoZeveviz& slot) { settled = settled && slot.isSettled(); });
    return settled;
}

void RadeRedavuvo2AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // Offline, the message thread's gear builds complete before the block, so a render does not depend on
    // when they finish (bounded: a build that never ends does not stop the render). On the message thread
    // itself, waiting would stop the builds: its caller pumps the loop instead.
    if (isNonRealtime() && ! juce::MessageManager::existsAndIsCurrentThread())
        for (int waited = 0; waited < 30000 && ! isGearSettled(); ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Parameter changes from every thread take effect from this block on.
    parameterManager.deliverPendingParameterChanges();
    gearFade.applyRequests();
    takeHostTempo();

    const int numSamples = buffer.getNumSamples();
    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
    // A damaged sample from the host would stay in every unit's state: it becomes silence here.
    for (int ch = 0; ch < juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels()); ++ch)
        ModellingDSP::BrastokDSP::replaceDamagedSamples (buffer.getWritePointer (ch), numSamples);
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // Hosts may pass more than the prepared maximum: run the rig in chunks the buffers can hold.
    const int chunk = preparedBlockSize > 0 ? preparedBlockSize : numSamples;
    for (int start = 0; start < numSamples; start += chunk)
        processChunk (buffer, start, juce::jmin (chunk, numSamples - start));

    // The host gets finite audio whatever a unit did (each slot silences a unit that went wrong).
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        ModellingDSP::BrastokDSP::replaceDamagedSamples (buffer.getWritePointer (ch), numSamples);

    midiProcessor->processMidi (midi, numSamples);
    blocksPlayed.fetch_add (1, std::memory_order_release);
}

void RadeRedavuvo2AudioProcessor::processChunk (juce::AudioBuffer<float>& host, int start, int numSamples)
{
    if (numSamples <= 0 || preparedBlockSize <= 0)
        return;

    const int bufferChannels = juce::jmin (host.getNumChannels(), dryBuffer.getNumChannels());
    juce::AudioBuffer<float> block (host.getArrayOfWritePointers(), bufferChannels, start, numSamples);

    // The measured level sets "inVolume" through the host once the measurement completes.
    if (calibrator.isRunning() && ! calibrator.isDone() && calibrator.feed (block))
        if (auto* inVolume = parameterManager.parameterState.getParameter ("inVolume"))
            calibrator.applyResult (*inVolume);

    int processingChannels = bufferChannels;
    if (bufferChannels >= 2)
    {
        switch (routingMode)
        {
            case 0: block.copyFrom (1, 0, block, 0, 0, numSamples); processingChannels = 1; break;
            case 1: block.copyFrom (0, 0, block, 1, 0, numSamples); processingChannels = 1; break;
            case 3: block.copyFrom (1, 0, block, 0, 0, numSamples); break;
            case 4: block.copyFrom (0, 0, block, 1, 0, numSamples); break;
            default: break;
        }
    }

    if (pitchDetector.enabled.load (std::memory_order_relaxed))
        pitchDetector.ReadPitch (block, processingChannels, numSamples);

    // The tracker replaces the left channel with the doubled take; with one channel there is nothing to pair.
    if (doubleTracker.isOn() && routingMode >= 2 && bufferChannels >= 2)
        doubleTracker.process (block.getWritePointer (0), numSamples);

    juce::dsp::AudioBlock<float> audio (block.getArrayOfWritePointers(), (size_t) processingChannels, (size_t) numSamples);
    juce::dsp::ProcessContextReplacing<float> context (audio);

    inputGate.process (audio);
    ModellingDSP::BrastokDSP::applyGain (inputGain, context);
    inputMeter.process (context, true, true);

    for (int ch = 0; ch < processingChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, block, ch, 0, numSamples);
    juce::dsp::AudioBlock<float> dryAudio (dryBuffer.getArrayOfWritePointers(), (size_t) processingChannels, (size_t) numSamples);
    juce::dsp::ProcessContextReplacing<float> dryContext (dryAudio);
    // The amp, pre and post slots see the dry input; the cabinets do not.
    const auto offerDryInput = [this] (juce::dsp::ProcessContextReplacing<float>* dry) {
        ampSlot.dryContext = dry;
        for (auto* slot : preSlots)
            slot->dryContext = dry;
        for (auto* slot : postSlots)
            slot->dryContext = dry;
    };
    offerDryInput (&dryContext);

    if (prePower)
        for (auto* slot : preSlots)
        {
            slot->tempo = tempo;
            slot->processBlock (context);
        }

    if (ampPower)
        ampSlot.processBlock (context);

    if (cabPower)
    {
        audio.multiplyBy (2.0f);
        // Each cabinet's own power as it plays this block (a switched-off one plays nothing, not its input).
        const bool on0 = cabSlots[0]->startBlock (numSamples);
        const bool on1 = cabSlots[1]->startBlock (numSamples);
        const bool on[] = { on0, on1 };
        // Each cabinet plays a copy of the amp's output in cabBuffer. The cabinets' sum goes straight into the
        // block once both have their input; only the first of two waits in cabSumBuffer meanwhile. Only the
        // block's samples are touched: a block shorter than the prepared maximum leaves the rest of both
        // buffers alone. The sum keeps the bits of the cleared sum buffer this replaced: JUCE copied the
        // first cabinet's first channel into it and added its other channels to zeros (0 + x turns -0 into
        // +0, as x + 0 does), then added the second cabinet.
        juce::dsp::AudioBlock<float> cab (cabBuffer.getArrayOfWritePointers(), (size_t) processingChannels, (size_t) numSamples);
        bool firstDone = false;
        for (int i = 0; i < 2; ++i)
        {
            if (! on[i])
                continue;
            cab.copyFrom (audio);
            cabSlots[i]->processBlock (juce::dsp::ProcessContextReplacing<float> (cab));
            if (on0 && on1)
                cab.multiplyBy (i == 0 ? 1.0f - cabMix : cabMix);
            const bool last = i == 1 || ! on1;
            for (int ch = 0; ch < processingChannels; ++ch)
            {
                const float* played = cabBuffer.getReadPointer (ch);
                float* sum = last ? block.getWritePointer (ch) : cabSumBuffer.getWritePointer (ch);
                if (firstDone)
                    juce::FloatVectorOperations::add (sum, cabSumBuffer.getReadPointer (ch), played, numSamples);
                else if (ch == 0)
                    juce::FloatVectorOperations::copy (sum, played, numSamples);
                else
                    juce::FloatVectorOperations::add (sum, played, 0.0f, numSamples);
            }
            firstDone = true;
        }
        if (on0 || on1)
            audio.multiplyBy (2.0f);
    }

    if (postPower)
    {
        audio.multiplyBy (postSectionLevel);
        for (auto* slot : postSlots)
        {
            slot->tempo = tempo;
            slot->processBlock (context);
        }
        audio.multiplyBy (1.0f / postSectionLevel);
    }

    offerDryInput (nullptr);

    ModellingDSP::BrastokDSP::applyGain (outputGain, context);
    if (bufferChannels >= 2 && routingMode <= 1)
        block.copyFrom (1, 0, block, 0, 0, numSamples);
    outputMeter.process (context, true, true);

    if (smoothGearChanges)
    {
        if (gearFade.isFadingOut())
        {
            int pending = 0;
            if (ampPower && ampSlot.swapPending.load())
                ++pending;
            if (prePower)
                for (auto* slot : preSlots)
                    pending += slot->swapPending.load() ? 1 : 0;
            if (postPower)
                for (auto* slot : postSlots)
                    pending += slot->swapPending.load() ? 1 : 0;
            if (pending == 0)
                gearFade.fadeIn();
        }
        auto* left = block.getWritePointer (0);
        auto* right = bufferChannels >= 2 ? block.getWritePointer (1) : nullptr;
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = gearFade.getNextValue();
            left[i] *= g;
            if (right != nullptr)
                right[i] *= g;
        }
    }
}

//==============================================================================
juce::AudioProcessorEditor* RadeRedavuvo2AudioProcessor::createEditor()
{
    // The panel images are read once, when the first editor opens.
    if (GraphicsPack::loadOnce (graphicsStore, juce::File (getDataFolder() + "/" + "newgfx.dat")))
    {
        ampSlot.graphicsStore = &graphicsStore;
        for (auto* slot : preSlots)
            slot->graphicsStore = &graphicsStore;
        for (auto* slot : postSlots)
            slot->graphicsStore = &graphicsStore;
    }
    // The slots of the view that opens build their panels on the ticks after the editor is made, once their
    // pictures are decoded on the store's worker: those first, then the other views' for when they open.
    juce::StringArray pictures;
    const auto addPictures = [&pictures] (ZevoZeveviz& slot)
    {
        if (slot.graphicsStore != nullptr && slot.newestProcessor != nullptr)
            pictures.addArray (BrastokGUI::layoutImageNames (slot.newestProcessor->getGuiXml()));
    };
    const auto addList = [&addPictures] (const juce::OwnedArray<ZevoZeveviz>& slots)
    {
        for (auto* slot : slots)
            addPictures (*slot);
    };
    if (editorView == 0)
        addList (preSlots);
    else if (editorView == 3)
        addList (postSlots);
    addPictures (ampSlot);
    if (editorView != 0)
        addList (preSlots);
    if (editorView != 3)
        addList (postSlots);
    graphicsStore.prefetch (pictures);
    return new RadeRedavuvo2AudioProcessorEditor (*this);
}

void RadeRedavuvo2AudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const RadeRedavuvo2::MessageSideLock messageSide;
    presetManager->saveState (destination, {});
}

void RadeRedavuvo2AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const RadeRedavuvo2::MessageSideLock messageSide;
    // A host restore keeps no current global setting.
    presetManager->loadState (data, sizeInBytes, {}, 0);
}
