#pragma once

#include "dsp/PartitionedConvolution.h"
#include "dsp/ConvolutionBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

// The impulse-response stage shared by the cabinet loader, the IR loader and the snapshot players: takes a
// response at any rate, cuts it to a length limit, converts it to the host rate and runs it through a
// zero-latency partitioned convolution. A new response's engine is built on the loading thread and reaches
// the audio thread through a try-locked slot; the audio thread crossfades from the old engine to it over
// 50 ms and hands the old one back through a retire slot that the next load or prepare frees, so the audio
// thread never allocates, frees or waits. The owner sets the three settings before prepare.
class IRConvolver
{
public:
    // Largest response a file or memory image may declare before anything is allocated for it.
    static constexpr int maxFileChannels = 8;
    static constexpr juce::int64 maxFileSamples = juce::int64 (1) << 21;
    // Rates (Hz) accepted from files and memory images. The floor keeps a rate conversion to the host rate
    // from multiplying the length without bound; the ceiling keeps 200 ms of 8 channels under 2.5 MB.
    static constexpr double minFileRate = 8000.0;
    static constexpr double maxFileRate = 384000.0;

    IRConvolver() = default;

    using Engine = vandrel::PartitionedConvolution;

    // [host's preparing thread] Never concurrently with process. A new host rate reloads the stored response
    // from its source rate; the same rate only prepares the engine again. Waits for a load in progress.
    void prepare (juce::dsp::ProcessSpec spec);

    // [any loading thread] Takes the buffer's content (the caller must not use it afterwards). Refuses (false,
    // the running response stays) a response without samples, one with a sample that is not finite or lies
    // beyond +/-1000, a rate that is not a positive finite number, or one that the length limit or the rate
    // conversion leaves empty. Loads are serialised with each other
    // and with prepare; the audio thread only try-locks the hand-over. Allocates.
    bool setImpulseResponse (juce::AudioBuffer<float>& impulse, double rate);

    // [any loading thread] The same, and a response it takes also becomes the stored source of later rate
    // changes (storedImpulse, storedSampleRate), in one step under the load lock. A refused one changes
    // neither.
    bool setAndStoreImpulseResponse (juce::AudioBuffer<float>& impulse, double rate);

    // [loading thread, only while process does not run] Forgets the running response, a waiting hand-over
    // and the stored source: silent until the next load, which then builds its engine at once instead of
    // crossfading from the old response on the audio thread. For owners that load an idle stage.
    void unload();

    // [message thread] Read an audio file or an audio-file image with the basic formats; maxSamples >= 1 sets
    // the length exactly (cut or padded with silence), 0 keeps it. The result becomes the stored source of
    // later rate changes. An image that does not read whole (see readAudio) is refused: false, and the
    // stored and the running response stay as they were.
    bool loadImpulseResponseFile (const juce::File& file, int maxSamples);
    bool loadFromMemory (const void* data, size_t size, int maxSamples);
    bool loadFromStream (std::unique_ptr<juce::InputStream> stream, int maxSamples);

    // Reads an audio-file image through the first basic format that takes it, a WAV or AIFF image as the
    // chunks of its sound only (dsp/AudioFileChunks.h). Refused (false, `out` and
    // `rate` untouched, the reason in `refusal` when given): no format reads it, 0 or more than maxFileChannels
    // channels, no samples, a rate outside minFileRate..maxFileRate, the samples to be read run past the end
    // of the stream, or a sample read is not finite or lies beyond +/-1000 (FiniteSamples.h). Only what
    // is kept is read: at most maxLengthMs of it when that is above 0 (as setImpulseResponse cuts it) and at
    // most maxFileSamples; maxSamples >= 1 then sets the length exactly. The rate is taken as an integer.
    static bool readAudio (std::unique_ptr<juce::InputStream> stream, int maxSamples, float maxLengthMs,
                           juce::AudioBuffer<float>& out, double& rate, juce::String* refusal = nullptr);

    // [any thread but audio] The conversion that a convolver with this length limit, prepared for hostRate, makes
    // of `response` (at `rate`), made now: the result lands in the conversion cache, where that convolver's
    // load or prepare finds it. Nothing when no conversion is needed. prefetchConversion reads an audio-file
    // image as loadFromMemory does first.
    static void prefetchConversion (const juce::AudioBuffer<float>& response, double rate, float maxLengthMs, double hostRate);
    static void prefetchConversion (const void* data, size_t size, float maxLengthMs, double hostRate);

    // [any thread but audio] A copy of the stored response, taken under the load lock.
    juce::AudioBuffer<float> copyStoredImpulse() const;
    // The same with its rate (Hz; 0 before the first), both taken in one step.
    juce::AudioBuffer<float> copyStoredImpulse (float& rate) const;

    // [audio thread] Silent until a response has been loaded; never blocks, never allocates. A change of
    // context.isBypassed fades between the convolution and the dry input over 50 ms from the next block.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // The partitioned engine runs with zero latency.
    int getLatencySamples() const noexcept { return 0; }

    // [audio thread, or while process does not run] Both play engines that read one copy of the response's
    // spectra: the same response at the same settings, prepared alike.
    bool sharesResponseWith (const IRConvolver& other) const noexcept;

    // [audio thread] Set by the owner around one process call: another convolver that has just played the
    // same block on this thread. Engines of the two that play the same response on the same samples in step
    // copy its sums and output (PartitionedConvolution::process); what plays does not change.
    const IRConvolver* leader = nullptr;

    // [audio thread, or while process does not run] Partitions the playing engine took from a leader's.
    std::uint64_t getSumsTaken() const noexcept { return current != nullptr ? current->getSumsTaken() : 0; }

    // [any thread] Length of the response the engine is running now (0 before the first).
    int getCurrentIRSize() const noexcept { return currentIRSize.load (std::memory_order_relaxed); }

    // The engine's partitioning for a largest host block (samples) and, when known, the longest response the
    // length limit lets through (samples at the host rate; 0: any length): the block sizes of the stages
    // after the zero-latency head of block-size partitions (none: uniform partitions of the block size).
    static Engine::Partitioning partitioningFor (juce::uint32 maximumBlockSize, int longestResponse = 0) noexcept;

    // Settings, set by the owner before prepare.
    float maxLengthMs = 0.0f;   // length limit in ms at the response's own rate; <= 0: no limit
    bool doubleOutput = false;  // output x 2 after the convolution
    bool normalise = false;     // engine normalisation, and output x sqrt (playingSourceRate / sampleRate)

    float sampleRate = 44100.0f; // host rate in Hz

    // Set by the owner while its processor is non-real-time: process then waits for a loader that holds
    // the hand-over and builds a new response's engine in the block that takes it, so that an offline
    // render switches at the same block every time (with no crossfade). Allocates while set.
    std::atomic<bool> installInLine { false };

    // Hand-over slot, guarded by pendingLock: loaders lock it, the audio thread only try-locks it (or locks
    // it while installInLine is set). pendingEngine is built for the prepared block size and partitioning.
    std::unique_ptr<Engine> pendingEngine;
    float pendingSourceRate = 0.0f; // Hz, the waiting response's own rate before conversion
    bool hasPending = false;
    juce::SpinLock pendingLock;

    // The partitioning of the prepared block size (partitioningFor).
    Engine::Partitioning enginePartitioning = partitioningFor (512);

    // The last response as its loader handed it over, before the length limit and the rate conversion.
    // Written and read under loadLock (copyStoredImpulse); its rate is also read by the audio thread.
    juce::AudioBuffer<float> storedImpulse;
    std::atomic<float> storedSampleRate { 0.0f }; // Hz; 0 until a response is stored
    std::atomic<bool> loaded { false };           // the engine has a response and is prepared
    // The own rate (Hz, before conversion) of the response the engine plays: what normalise scales by,
    // stored or not. Written by loaders before the first response and by the audio thread at a hand-over.
    std::atomic<float> playingSourceRate { 0.0f };
    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 1 };  // the engine's: the host's, its block cut (convolutionSpec)

private:
    // [loading thread] An engine for the response (channel 0) at the prepared block size and partitioning,
    // at the host rate (converted when `rate` differs), scaled as normalise asks.
    std::unique_ptr<Engine> buildEngine (const juce::AudioBuffer<float>& response, double rate) const;
    // [loading thread, process not running] Engines that left the audio thread, and a waiting hand-over.
    void dropIdleEngines();

    // The newest response handed to the engine or to the hand-over, at the host rate: what an engine that
    // prepare rebuilds for a new partitioning starts with. Written and read under loadLock.
    juce::AudioBuffer<float> engineImpulse;
    double engineImpulseRate = 0.0;
    float engineSourceRate = 0.0f; // its own rate before conversion (Hz)

    bool setImpulseResponseLocked (juce::AudioBuffer<float>&& impulse, double rate);
    // The refusals of setImpulseResponse: the response, cut to the length limit and converted to the host
    // rate, would not play.
    bool accepts (const juce::AudioBuffer<float>& response, double rate) const;

    // Under loadLock. A source stored before the first prepare waits for it to be converted and built.
    bool prepared = false;
    bool storedBeforePrepare = false;
    void noteRingLength (int responseSamples) noexcept;

    // The right channel's engine runs on right - left (see process). Samples (host rate) after which an
    // engine fed zeros is all zeros: raised by loaders before a response reaches the hand-over.
    std::atomic<int> sideRingSamples { 0 };
    // [audio thread] Samples since right - left was last other than zero; prepare starts it "forever".
    static constexpr int sideQuietForever = 1 << 30;
    int sideQuietSamples = sideQuietForever;
    bool sideRan = false; // [audio thread] the side engines ran in the last block

    // [audio thread] The engine playing and, while the crossfade runs, the one it replaces. Loaders replace
    // them only while process does not run or returns at once (loaded false).
    std::unique_ptr<Engine> current, previous;
    std::atomic<int> currentIRSize { 0 };
    // Engines the audio thread has finished with, guarded by pendingLock; freed by loaders and prepare.
    std::array<std::unique_ptr<Engine>, 3> retired;
    // Old to new over 50 ms: the old engine's weight, 1 to 0.
    juce::LinearSmoothedValue<float> fade;
    // Bypass (context.isBypassed) fades between the dry input and the convolution over 50 ms.
    juce::LinearSmoothedValue<float> dryGain { 0.0f }, wetGain { 1.0f };
    bool bypassActive = false;
    // [audio thread] Scratch for one chunk of at most maxConvolutionBlock samples.
    using Chunk = std::array<float, ModellingDSP::BrastokDSP::maxConvolutionBlock>;
    Chunk fadeGains, wetGains, oldLeft, oldSide, dryLeft, dryRight;

    void takeHandOver() noexcept;
    bool retire (std::unique_ptr<Engine>& engine) noexcept; // pendingLock held
    void runChunk (float* left, float* side, int numSamples, bool bypassed) noexcept;
    void runEngines (float* left, float* side, int numSamples) noexcept;

    // Serialises loads, prepare and access to the stored response. Never taken by the audio thread.
    mutable std::mutex loadLock;
};
