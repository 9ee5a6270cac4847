#pragma once

#include "cabinet/CabFileCache.h"
#include "core/DirtManager.h"
#include "core/DoubleTracker.h"
#include "core/GearFade.h"
#include "core/InputCalibrator.h"
#include "core/PitchDetector.h"
#include "core/OnDemandPool.h"
#include "core/UserFile.h"
#include "core/ZevoZeveviz.h"
#include "dsp/Gates.h"
#include "dsp/LevelMeter.h"
#include "dsp/StereoProcessor.h"
#include "gui/GraphicsStore.h"
#include "gui/theme/MySharedData.h"
#include "gui/widgets/PopupManager.h"
#include "presets/PresetIndex.h"
#include "presets/PresetPanelState.h"

#include <atomic>
#include <memory>

class MidiManager;
class MidiProcessor;
class PresetManager;
class IconCache;

// The plug-in processor the host loads: global parameters, routing, gate, gains and meters around the
// thirteen gear slots (five pre, one amp, two cabinets, five post), the fade that masks gear swaps,
// and the per-user files it reads when built and writes when destroyed.
//
// Threads: every host entry point but the audio callback runs on the message side (see
// MessageSideLock); the audio callback takes no lock and waits for no other thread.
class RadeRedavuvo2AudioProcessor : public juce::AudioProcessor,
                                    public juce::AudioProcessorValueTreeState::Listener
{
public:
    // [host thread, message side] Built and destroyed under the message-side lock.
    RadeRedavuvo2AudioProcessor();
    ~RadeRedavuvo2AudioProcessor() override;

    const juce::String getName() const override { return "Vandrel"; }

    // [host thread, message side]
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    // [any thread] Non-real-time (an offline render or a host's bounce): processBlock first waits for the
    // gear changes in flight, and every unit completes its loads and analyses in line with the blocks.
    void setNonRealtime (bool isNonRealtime) noexcept override;
    // [the thread that runs the blocks, between them] No gear change in flight and no unit working off the
    // audio thread. A caller that runs the blocks on the message thread pumps its loop until it holds.
    bool isGearSettled();

    // [audio thread, delivered at block start] Global parameter changes.
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // releaseResources and the program calls touch nothing, so they take no lock (some hosts call
    // the program calls on their audio thread).
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    // [host thread, message side]
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;

    static juce::File getSettingsFile();

    // [message side] The default amp and the default cabinet in each of the amp and cabinet slots that
    // nothing (a restored state, a preset) has set yet. The first prepare calls it; the standalone
    // application's processor calls it when built.
    void assignDefaultRig();

    // [message thread: the slots pass their units' changes on there] Advances "internal" so the host marks
    // its project modified.
    void gearStateChanged();

    // [any thread] In a VST3 or LV2 wrapper, lets JUCE's own message thread sleep between messages
    // (core/MessageThreadRest); made instances and closed editors call it. Does nothing elsewhere.
    void letWrappersMessageThreadRest();

    // [background pool or the message thread] Rebuilds the cabinet cache
    // (cabFileCache): scans the "Cabs/" folders and writes "CabFileCache.dat". Rebuilds run one at a time and
    // stop once keepRunning is false. Then the cabinet slots' units hear of it on the message side, so a
    // cabinet that a restored state named before the first cache existed loads.
    void rebuildCabCache();

    // [message thread] Queues a scan of the factory "Presets/" and the user presets folders on the pool,
    // where every scan runs, one at a time. A completed scan is published in presetIndex; a scan stops
    // early once keepRunning is false and then publishes nothing.
    void rebuildPresetIndex();

    //==============================================================================
    // First member, last to go: held while the members are built and while they are destroyed.
    RadeRedavuvo2::MessageSideLock hostCallLock;
    vandrel::OnDemandPool threadPool;
    RadeRedavuvo2::AliveToken cacheReadyToken;  // the cabinet cache's notices to the cabinet slots
    RadeRedavuvo2::GearFade gearFade;
    RadeRedavuvo2::ZevoZeveviz ampSlot;
    juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz> preSlots, postSlots, cabSlots;
    float cabMix = 0.5f;
    juce::AudioBuffer<float> cabBuffer, cabSumBuffer;
    const juce::String globalParameterXml;
    bool ampPower = true, prePower = true, postPower = true, cabPower = true;
    BrastokGUI::DirtManager parameterManager;
    int routingMode = 2;
    juce::dsp::Gain<float> inputGain, outputGain;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::OneKnobGate> inputGate;
    PitchDetector pitchDetector;
    Calibrator calibrator;
    DoubleTracker doubleTracker;
    std::unique_ptr<MidiManager> midiManager;
    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<MidiProcessor> midiProcessor;
    ModellingDSP::BrastokDSP::LevelMeter inputMeter, outputMeter;
    juce::ValueTree settings;
    int tempo = 120;
    int editorView = 1;  // the view the last editor showed; a new editor opens in it (message thread)
    BrastokGUI::Widgets::PopupManager valueOverlay;
    GraphicsStore graphicsStore;
    std::atomic<bool> keepRunning { true };  // cleared first by the destructor; background jobs stop
    CabFileCache cabFileCache;  // the menu tree, the entry list and cabCacheReady
    std::unique_ptr<IconCache> iconCache;
    juce::SharedResourcePointer<MySharedData> fontHolder; // the embedded typeface, one per process
    bool smoothGearChanges = true;
    juce::AudioBuffer<float> dryBuffer;
    vandrel::PresetIndexBoard presetIndex;  // presetNames, presetFolders, presetIndexReady, onPresetIndexReady
    PresetPanelState presetPanel;  // favourites and toggles of the editors' preset panels ("presets.ini")

    // The global parameters' list (ids, labels, ranges) that parameterManager is built from.
    static juce::String makeGlobalParameterXml();

private:
    static void createSlotManagers (juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz>& slots,
                                    RadeRedavuvo2::GearFade* fade, int count, bool draggable);
    static void setDefaultGear (juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz>& slots, const juce::String& name, int index);

    void processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void takeHostTempo();
    void onAmpUnitProperties (const juce::NamedValueSet& properties);
    template <typename Fn> void forEachSlot (Fn&& fn);

    vandrel::PresetIndexScanner presetScanner;  // pool thread only
    int preparedBlockSize = 0;
    vandrel::UserFile settingsFile;

    // Blocks played since construction [written by the audio thread], and when "internal" last moved
    // [message thread].
    std::atomic<std::uint64_t> blocksPlayed { 0 };
    std::uint64_t blocksAtLastStateMark = 0;
    juce::uint32 millisecondsAtLastStateMark = 0;
    bool stateMarked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadeRedavuvo2AudioProcessor)
};
