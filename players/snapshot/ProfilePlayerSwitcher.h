#pragma once

#include "dsp/LinearRamp.h"
#include "players/snapshot/ProfilePlayer.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

namespace ProfilingPlayer
{
// Two snapshot chains and the hand-over between them: chain 0 plays, loads go into chain 1, and the audio
// thread fades chain 0 out over 0.2 s, swaps the two at silence and fades the new chain 0 in.
//
// Threads. Loads run on the message thread and write only the idle chain, and only while they own it: the
// audio thread owns it from the start of a hand-over's fade to the end of its fade-in, a load while it
// writes the chain and requests the hand-over (`fadePending`, set by a load when its chain is ready, cleared
// by the audio thread once the fade-in ends). Whoever takes the idle chain first keeps it; the audio thread
// swaps the chains only while it owns it. So a load replaces a requested hand-over that has not started yet
// (a state restored into a new player plays at once, never after its default snapshot), and a load that
// arrives during a running hand-over is read and checked at once, kept, and loaded when the hand-over has
// ended (a later one replaces it): of two loads within one hand-over the second plays. The knob and level
// fields are written by the panel on the message thread and taken by the audio thread between hand-overs.
// prepare runs on the message side (the host's preparing thread or the message thread), never during process.
class ProfilePlayerSwitcher
{
public:
    ProfilePlayerSwitcher();
    ~ProfilePlayerSwitcher();

    // Both chains and the fade (0.2 s at the prepared rate). A hand-over that was requested or is running
    // jumps to the end of its current fade: the first block after it starts at silence or at full level.
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    // [audio thread] One block in place. Silent until the first load; while the first snapshot waits for
    // its hand-over too. Otherwise chain 0, the hand-over fade, then the level gain. Allocation-free.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [audio thread] The slot's choice as the chains' factor index, clamped to 0..3.
    void setOversampling (int factorIndex) noexcept;

    // [message thread] The player's file reader: reads the file through the bounded reader and checks it
    // whole (settings up to "compensation", no presence and depth, no Info, no picture; the output response
    // normalised). False when the file cannot be read or fails the checks: nothing changes and no
    // hand-over starts. Otherwise the snapshot is loaded into the idle chain (at once, or when the running
    // hand-over has ended), `features` receives the three flags, initialControls the capture's positions,
    // and the hand-over to it is requested. With atKnobPositions the chain starts at the knob positions
    // of this switcher (gain .. master, as they stand when the chain is loaded) instead of the capture's.
    // Prepares at 44.1 kHz first when never prepared.
    bool loadFromFile (bool* features, const juce::File& file, InitialControls initialControls, bool atKnobPositions = false);

    // [message thread] The same for a snapshot image with the memory reader. The description, the picture's
    // encoded bytes (decoded by whoever shows them) and the features are written, and initialControls called,
    // when the snapshot is loaded into its chain.
    bool loadFromMemory (const void* data, size_t size, DescriptionHolder& description, vandrel::EncodedPicture& picture,
                         InitialControls initialControls, bool normaliseOutput, bool* features);

    // [message thread] A knob of the panel: index 0..4 for gain, bass, mid, treble, master, value 0..10.
    // Stores the position (value / 10), copies the five positions into the stored ones and marks them for
    // the audio thread.
    void setControl (int index, float value) noexcept;

    // [message thread] The output level in dB: levelGain = 10^(dB / 20), 0 at -100 dB or below.
    void setLevel (float dB) noexcept;

    // [message thread] Loads a snapshot that waited for a hand-over to end, once it has; a timer calls it.
    // True when it loaded one.
    bool startWaitingLoad();
    bool hasWaitingLoad() const noexcept { return waiting != nullptr; }

    // [any thread] The chains' delay at the oversampling choice, in samples at the host rate.
    int getLatencySamples() const noexcept
    {
        return latencies[(size_t) oversampling.load (std::memory_order_relaxed)].load (std::memory_order_relaxed);
    }

    // [message thread] The chain that plays, and the idle one. Only for reading between hand-overs.
    ProfilePlayer& playing() noexcept { return *players[0]; }
    ProfilePlayer& idle() noexcept { return *players[1]; }

    static constexpr int fileReadBlockSize = 512;
    static constexpr double fileReadSampleRate = 44100.0;
    static constexpr float fadeSeconds = 0.2f;
    // Largest snapshot file read, in bytes.
    static constexpr size_t maxFileBytes = size_t (64) << 20;

    bool prepared = false;
    std::atomic<float> gain { 0.5f }, bass { 0.5f }, mid { 0.5f }, treble { 0.5f }, master { 0.5f }; // 0..1
    std::atomic<bool> controlsDirty { false };
    float storedGain = 0.5f, storedBass = 0.5f, storedMid = 0.5f, storedTreble = 0.5f, storedMaster = 0.5f; // 0..1
    std::atomic<float> levelDb { 6.0f };   // dB, kept for the unit's state
    std::atomic<int> oversampling { 0 };   // factor index 0..3
    std::atomic<float> levelGain { 2.0f }; // linear
    std::atomic<bool> fadePending { false };
    juce::dsp::ProcessSpec spec { fileReadSampleRate, (juce::uint32) fileReadBlockSize, 1 };
    ModellingDSP::BrastokDSP::LinearRamp fade; // [audio thread, and prepare] 1 plays, 0 silent
    std::array<std::unique_ptr<ProfilePlayer>, 2> players;
    // 0: nothing loaded yet; 1: the first snapshot waits for its hand-over; 2: a snapshot plays.
    std::atomic<int> state { 0 };

private:
    struct WaitingLoad;
    class WaitTimer;

    void prepareIfNeeded();
    // A snapshot that a reader accepted is loaded now when no hand-over runs, else kept for
    // startWaitingLoad; false for one it refused.
    bool loadOrWait (std::optional<SnapshotContent> content, WaitingLoad&& load);
    void loadIntoIdleChain (WaitingLoad& load);
    void requestHandOver() noexcept;
    void processChunk (juce::dsp::AudioBlock<float> block) noexcept;
    void applyControls (ProfilePlayer& chain) noexcept;
    void applyPositions (ProfilePlayer& chain) noexcept;

    // [any thread] The idle chain and the hand-over to it, owned by one thread at a time.
    bool takeIdleChain() noexcept;
    void releaseIdleChain() noexcept { idleChainTaken.store (false, std::memory_order_release); }

    // Per factor index, set by prepare.
    std::array<std::atomic<int>, ModellingDSP::BrastokDSP::OversampledLambdaProcessor::numFactors> latencies {};
    bool handOverRunning = false; // [audio thread] the fade of the pending hand-over has started
    std::atomic<bool> idleChainTaken { false };
    juce::AudioBuffer<float> dryInput; // [audio thread] the block's input while a hand-over runs
    std::unique_ptr<WaitingLoad> waiting;
    std::unique_ptr<WaitTimer> waitTimer;

    JUCE_DECLARE_NON_COPYABLE (ProfilePlayerSwitcher)
};
} // namespace ProfilingPlayer
