#pragma once

#include "dsp/SharedConvolutionQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// The impulse-response stage shared by the cabinet loader, the IR loader and the snapshot players: takes a
// response at any rate, cuts it to a length limit, converts it to the host rate and runs it through the
// framework's partitioned convolution. New responses reach the audio thread through a try-locked slot, so
// the audio thread never waits. The owner sets the three settings before prepare.
class IRConvolver
{
public:
    // Largest response a file or memory image may declare before anything is allocated for it.
    static constexpr int maxFileChannels = 8;
    static constexpr juce::int64 maxFileSamples = juce::int64 (1) << 21;
    // Rate given to the empty response of an unreadable image.
    static constexpr double emptyResponseRate = 44100.0;

    IRConvolver() = default;

    // [host's preparing thread] Never concurrently with process. A new host rate reloads the stored response
    // from its source rate; the same rate only prepares the engine again.
    void prepare (juce::dsp::ProcessSpec spec);

    // [any loading thread] Takes the buffer's content (the caller must not use it afterwards). Blocks on the
    // hand-over lock while the audio thread holds it for its try-lock. Allocates.
    void setImpulseResponse (juce::AudioBuffer<float>& impulse, double rate);

    // [message thread] Read an audio file or an audio-file image with the basic formats; maxSamples >= 1 sets
    // the length exactly (cut or padded with silence), 0 keeps it. Stores the result as the source of later
    // rate changes. An unreadable or oversized image gives one channel of 0 samples at 44100 Hz.
    void loadImpulseResponseFile (const juce::File& file, int maxSamples);
    void loadFromMemory (const void* data, size_t size, int maxSamples);

    // [audio thread] Silent until a response has been loaded; never blocks, never allocates.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // The partitioned engine runs with zero latency.
    int getLatencySamples() const noexcept { return convolution.getLatency(); }

    // Length of the response the engine is running now (0 before the first).
    int getCurrentIRSize() const noexcept { return convolution.getCurrentIRSize(); }

    // Settings, set by the owner before prepare.
    float maxLengthMs = 0.0f;   // length limit in ms at the response's own rate; <= 0: no limit
    bool doubleOutput = false;  // output x 2 after the convolution
    bool normalise = false;     // engine normalisation, and output x sqrt (storedSampleRate / sampleRate)

    float sampleRate = 44100.0f; // host rate in Hz

    // Hand-over slot, guarded by pendingLock: loaders lock it, the audio thread only try-locks it.
    juce::AudioBuffer<float> pendingImpulse;
    double pendingSampleRate = 0.0;
    bool hasPending = false;
    juce::SpinLock pendingLock;

    // The process-wide loader; declared before the engine, which refers to it.
    ModellingDSP::BrastokDSP::SharedConvolutionQueue queue;
    juce::dsp::Convolution convolution { juce::dsp::Convolution::Latency { 0 }, queue.get() };

    // The last response as its loader handed it over, before the length limit and the rate conversion.
    juce::AudioBuffer<float> storedImpulse;
    std::atomic<float> storedSampleRate { 0.0f }; // Hz; 0 until a response is stored
    std::atomic<bool> loaded { false };           // the engine has a response and is prepared
    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 1 };

private:
    void loadIntoEngine (juce::AudioBuffer<float>&& impulse, double rate);
    void loadReader (std::unique_ptr<juce::AudioFormatReader> reader, int maxSamples);
};
