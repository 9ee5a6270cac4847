#pragma once

#include "cabinet/CabFormats.h"
#include "cabinet/CabWorker.h"
#include "cabinet/OutputStages.h"
#include "core/DirtManager.h"
#include "core/MessageSide.h"
#include "dsp/IRConvolver.h"
#include "resources/EmbeddedFiles.h"

#include <array>
#include <atomic>
#include <mutex>
#include <span>

// The 3D cabinet: a cabinet's dry response rendered through a microphone placed over its speakers, with a
// room, into the impulse response its convolver plays, followed by the shared output stages.
namespace Cab3DDSP
{
constexpr int maxSpeakers = maxCabSpeakers;
constexpr float stageWidth = 1153.0f;  // stage pixels; the microphone position is normalised to the stage
constexpr float stageHeight = 1052.0f;
constexpr int regenerationInterval = 2049;  // samples processed between two regenerations, at least
constexpr float maxResponseMs = 200.0f;     // of a cabinet's dry response, at its own rate

// Speaker `index` on the stage, in stage pixels: column index mod 2, row index div 2, 518 x 518.
juce::Rectangle<float> speakerRectangle (int index) noexcept;

// The distances of `count` speakers (at most maxSpeakers) from the microphone at (micX, micY): twice the
// euclidean distance between microphone and speaker centre in normalised stage coordinates. Entries from
// `count` on are 0.
std::array<float, maxSpeakers> speakerDistances (int count, float micX, float micY) noexcept;

// The speaker nearest the microphone: 0 with fewer than two, else the first of the smallest distances.
int nearestSpeaker (const std::array<float, maxSpeakers>& distances, int count) noexcept;

// The microphone named by a "mic" value (GearNames::cabMicNames()); "" outside the table.
juce::String microphoneName (int index);

// One room preset: two delayed copies of the room noise under an envelope.
struct RoomPreset
{
    float delayAMs, delayBMs, gainA, gainB;
    float attack;  // tenths of the envelope's attack time in seconds
    float decaySeconds, sustain, releaseSeconds;
};

// The preset chosen by "roomalgo" (0..7); any other index gives a record of zeros.
RoomPreset roomPreset (int index) noexcept;

// The compiled-in audio files the regeneration reads by name: "<microphone>.wav", "MIC45.wav", "White.wav".
// A table of the same shape may stand in for them (tests use identity responses).
using ResourceFiles = std::span<const vandrel::resources::EmbeddedFile>;
ResourceFiles compiledInResources() noexcept;

// An audio-file image read with the basic formats into all its channels, its rate as an integer. An image
// that does not read gives one channel of zero samples, leaves `rate` untouched and returns false.
bool readAudioFromMemory (juce::AudioBuffer<float>& out, const void* data, size_t size, int& rate);

// Convolves channel 0 of `target` in place (its length kept) with the resource name + ".wav", cut to 200 ms
// at `rate` and converted to `rate`, normalised as the framework normalises. False (target unchanged) when
// the resource is missing or unreadable.
bool convolveWithNamedImpulse (float rate, juce::AudioBuffer<float>& target, const juce::String& name, ResourceFiles files);

// The room's impulse response: `length` samples at `rate` Hz of the room noise, two delayed and scaled
// copies under the preset's envelope; sample 0 is always 0.0001.
juce::AudioBuffer<float> makeRoomImpulse (const RoomPreset& preset, int length, float rate, ResourceFiles files);

// A slew-limited colouring of channel 0 whose state carries over from one call to the next. At amount 0 and
// depth 0 it passes its input exactly.
class DistanceShaper
{
public:
    void process (float amount, float depth, juce::AudioBuffer<float>& buffer, int rate, bool normalisePeak) noexcept;

    float slewValue = 0.0f;
    float feedback = 0.0f;
};

// What one regeneration renders from: the cabinet's speakers and the settings when it started.
struct RenderSettings
{
    int speakerCount = 0;
    std::array<float, maxSpeakers> distances {};
    float micX = 0.25f, micY = 0.25f;
    int micIndex = 1;
    bool is45 = false;
    float room = 0.0f;      // 0..1
    float distance = 0.0f;  // 0..1
    int roomAlgorithm = 0;
    int legacyMode = 2;
};

// The speaker passes of a regeneration, by legacy mode, from the microphone-coloured response `base` into
// one channel of `length` samples. Mode 2: every speaker stretched by (44100 + 1000 i) / 44100 and shaped by
// its distance, plus the direct pass of the nearest at 0.32 of its weight; mode 0: the stretched passes
// only; mode 1: the nearest speaker's direct pass only. A speaker's weight is 1 - min (1.35 d, 1).
juce::AudioBuffer<float> renderSpeakers (const juce::AudioBuffer<float>& base, int length, const RenderSettings& settings,
                                         int rate, DistanceShaper& shaper);

// Replaces `room` of the dry sum by the room signal scaled to 0.25 of the dry sum's RMS level. Without a
// level on either side the dry sum stays as it is.
void mixRoom (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& roomSignal, float room);

//==============================================================================
// The loaded cabinet and its regeneration. The cabinet's data (its dry response, rate and speaker count) and
// the regeneration's own state belong to the worker; setCab and the regeneration are serialised by one lock
// that the audio thread never takes. The audio thread sees the cabinet through the atomic flags and the
// convolver's hand-over only.
class Cab3DProcessing
{
public:
    Cab3DProcessing();
    // Stops the worker (see stop).
    ~Cab3DProcessing();

    // [owner's destructor, before anything the jobs use goes] Clears `alive` and stops the worker: a job not
    // started never runs, a running one ends at its next check.
    void stop();

    // [worker thread; the host's preparing thread for the first cabinet] Installs a cabinet: a response longer
    // than 200 ms is cut, and one whose rate lies outside the convolver's range, or a speaker count outside
    // 0..6, installs as an empty cabinet (no speakers, no response: the convolver keeps what it plays).
    // Asks for a regeneration.
    void setCab (CabData data);

    // [audio thread] The regeneration trigger, the convolver and the sample count of one block.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [audio thread] Posts the regeneration to the worker: no allocation, no lock, no wait.
    void regenCab() noexcept;

    // [audio thread, non-real-time only] Waits until the worker has run every job and regeneration asked
    // for: in line with the blocks, as an offline render needs.
    void waitForWorker() const noexcept;

    // [worker thread; the host's preparing thread for the first cabinet] Renders the impulse response from
    // the installed cabinet and the current settings and hands it to the convolver. Clears `regenRunning` on
    // every return.
    void runRegeneration();

    // [any thread] The distances of the current speakers from the current microphone position.
    std::array<float, maxSpeakers> getSpeakerDistances() const noexcept;

    // What the panel draws, published in one step by setCab. [any thread but audio]
    struct Layout
    {
        juce::Array<juce::Rectangle<float>> speakers;
        vandrel::EncodedPicture picture;  // decoded by the panel that shows it
        juce::String packName;
    };
    Layout getLayout() const;
    juce::String getPackName() const;

    // [any thread but audio] The settings the last finished regeneration rendered.
    RenderSettings getLastRendered() const;

    std::atomic<bool> alive { true };
    std::atomic<bool> cabinetValid { false };   // set by setCab; the panel clears it when it takes the picture
    std::atomic<bool> cabinetLoaded { false };
    std::atomic<bool> regenerate { false };     // a new impulse response is wanted
    std::atomic<bool> regenRunning { false };   // a regeneration is posted or running
    std::atomic<bool> layoutChanged { false };  // the panel must rebuild its speakers and picture
    std::atomic<int> speakerCount { 0 };

    // The settings, written by the parameter handler (audio thread), read by the regeneration.
    std::atomic<float> micX { 0.25f }, micY { 0.25f };
    std::atomic<int> micIndex { 1 };
    std::atomic<bool> is45 { false };
    std::atomic<float> room { 0.0f };
    std::atomic<float> distance { 0.0f };
    std::atomic<int> roomAlgorithm { 0 };
    std::atomic<int> legacyMode { 2 };

    // Counts, for tests and benchmarks.
    std::atomic<int> regenerationsPosted { 0 };
    std::atomic<int> regenerationsFinished { 0 };

    int samplesSinceRegeneration = 0;  // audio thread
    IRConvolver convolver;
    ResourceFiles resources = compiledInResources();  // set before the first regeneration

private:
    // [under cabinetLock] The response of the installed cabinet for the settings; false (nothing to hand over)
    // once `alive` is cleared.
    bool render (const RenderSettings& settings, juce::AudioBuffer<float>& response);

    mutable std::mutex cabinetLock;  // the cabinet's data and the regeneration
    juce::AudioBuffer<float> cabImpulse { 1, 0 };
    float cabSampleRate = 0.0f;
    int cabSpeakerCount = 0;
    DistanceShaper distanceShaper;
    RenderSettings lastRendered;

    mutable std::mutex layoutLock;   // the panel's side
    Layout layout;

public:
    // Declared last: its thread starts once everything it uses exists.
    CabWorker worker { [this] { runRegeneration(); } };
};

//==============================================================================
// The cabinet loader's engine: the cabinet and its regeneration, the parameters, the output chain, the
// cabinet changes and the first-prepare default cabinet.
class Cab3DInternalProcessor
{
public:
    // `owner` carries the parameters (the gear unit).
    explicit Cab3DInternalProcessor (juce::AudioProcessor& owner);
    // Clears the alive flags and stops the worker before anything else goes.
    ~Cab3DInternalProcessor();

    // [host's preparing thread] The stages, then, on the first prepare and unless a cabinet was asked for
    // already, the default cabinet rendered at once, so that it plays from the first block, fading in.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void prepareStages (const juce::dsp::ProcessSpec& spec);

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [audio thread, via the unit's parameter delivery] Values are the parameters' plain values.
    void parameterChanged (const juce::String& parameterId, float value) noexcept;

    // [message side] Resolves a cabinet name through "CabFileCache.dat" and posts the change (changeCab). A
    // "Not Found : " prefix is dropped first; before the cache file exists (its first rebuild runs in the
    // background) the name is kept and loaded by loadDeferredCab; a name the cache does not know shows as
    // "Not Found : " + name and changes nothing else. The default cabinet's name and defaultReference play
    // the compiled-in default cabinet unless the cache lists a cabinet of that name. `announce` false (a
    // restored state) skips changeCallback: the owner's saved state then stays as it was restored.
    void loadCab (const juce::String& name, bool announce = true);
    // [message side] Loads the name kept by a loadCab that came before the cache file, if any.
    void loadDeferredCab();

    // [worker thread] Reads a cabinet file or pack entry (a missing file gives the default cabinet, a foreign
    // pack an empty one), installs it, fades in and asks the message side to fold the microphone onto the
    // new layout and, when `announce`, to tell the owner. A cabinet whose response cannot play
    // (CabData::refusal) changes nothing: false.
    bool changeCab (const juce::String& fileName, const juce::String& entryName, bool isSingle, bool announce = true);

    // [any thread] The cabinet's name, or "Not Found : " + the name asked for.
    juce::String getDisplayName() const;

    // [any thread] A cabinet change or regeneration runs on the worker, or its message-side step waits.
    bool isWorking() const noexcept
    {
        return messageStepsPending.load (std::memory_order_acquire) > 0 || ! processing.worker.isIdle();
    }
    // [any thread] Non-real-time: cabinet changes and regenerations complete before the block they affect.
    void setInLine (bool inLine) noexcept { processing.convolver.installInLine = inLine; }

    // The default cabinet, read from the compiled-in payload.
    static CabData readDefaultCabinet();

    // What a preset load names a cabinet loader that was saved with no cabinet name (PresetManager).
    static constexpr const char* defaultReference = "defaultcab";

    std::atomic<bool> alive { true };
    juce::String deferredCab;  // [message side] asked for before the cache file existed
    bool deferredAnnounce = true;
    std::function<void (juce::String)> changeCallback;  // [message side] the new pack name after each change
    const juce::String defaultName;
    const juce::String parameterText;
    Cab3DProcessing processing;
    CabOutputStages stages { true };
    juce::dsp::Gain<float> outputGain;  // silent until the first cabinet plays, then faded to 1 over 0.2 s
    BrastokGUI::DirtManager dirtManager;
    std::function<void()> panelCallback;  // set by the panel; kept, never called here

    std::atomic<bool> initialised { false };  // a cabinet has been installed
    bool prepared = false;                    // preparing thread
    bool firstLoadStarted = false;            // message side
    std::atomic<bool> loadRequested { false };
    std::atomic<bool> fadeInRequested { false };

private:
    void foldMicrophone (int speakers);
    void setDisplayName (const juce::String& name);

    mutable std::mutex nameLock;
    juce::String displayName;
    bool xFolded = false, yFolded = false;  // message side
    std::atomic<int> messageStepsPending { 0 };  // microphone folds posted by changeCab and not run yet
    RadeRedavuvo2::AliveToken messageSide;  // work the worker hands to the message thread
};
} // namespace Cab3DDSP
