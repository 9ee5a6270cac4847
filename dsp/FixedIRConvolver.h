#pragma once

#include "dsp/SharedConvolutionQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace ModellingDSP::BrastokDSP
{
// A pair of short impulse responses recorded at 44.1 kHz, held in a table of 2,049 floats: IR A in floats
// 0 .. L-1 (L = 512, 768 or 1024), IR B in floats 1024 .. 2047, and a gain value in float 2048 that no
// processing applies. Both responses are resampled to the host rate on prepare. The owner runs IR A before
// its nonlinear stages (processIrA); process runs IR B and the output level.
class FixedIRConvolver
{
public:
    static constexpr int tableSize = 2049;
    static constexpr int irBOffset = 1024;
    static constexpr int irBLength = 1024;
    static constexpr float tableRate = 44100.0f;
    static constexpr float outputLevel = 0.425f;

    // Copies the table; the caller's table need not outlive the convolver. irALength is limited to 1 .. 1024.
    FixedIRConvolver (const float* table, int irALength);
    explicit FixedIRConvolver (const float* table);

    // [host's preparing thread or message thread] Resamples both responses and loads and prepares both
    // engines (allocates). Never from a per-block factor switch.
    void prepare (double sampleRate, const juce::dsp::ProcessSpec& spec);

    // [audio thread] IR B, then x sqrt (44100 / rate) x 0.425.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [audio thread] The owner's IR A step: engine A, then x sqrt (44100 / rate).
    void processIrA (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // A one-channel response at 44.1 kHz brought to hostRate, scaled by sqrt (44100 / hostRate). Allocates.
    static juce::AudioBuffer<float> resampleImpulse (const juce::AudioBuffer<float>& impulse, float hostRate);

    // Both engines run with zero latency.
    int getLatencySamples() const noexcept { return engineB.getLatency(); }

    juce::dsp::Convolution& getEngineA() noexcept { return engineA; }
    juce::dsp::Convolution& getEngineB() noexcept { return engineB; }
    const juce::dsp::Convolution& getEngineA() const noexcept { return engineA; }
    const juce::dsp::Convolution& getEngineB() const noexcept { return engineB; }
    const juce::AudioBuffer<float>& getIrA() const noexcept { return irA; }
    const juce::AudioBuffer<float>& getIrB() const noexcept { return irB; }
    float getGain() const noexcept { return gain; }
    float getSampleRate() const noexcept { return sampleRate; }
    int getIrALength() const noexcept { return irALength; }

    // Set by an owner before prepare: the engines normalise both responses.
    bool normalise = false;

    // The largest host block (samples) for which the responses run as direct-form FIRs: the framework's
    // engines transform 4 blocks' worth per block there, which costs more than the taps themselves.
    static constexpr juce::uint32 maxDirectBlock = 128;

    // Whether the responses run as direct-form FIRs (chosen in prepare), else through the engines.
    bool runsDirect() const noexcept { return direct; }

private:
    // One response as a direct-form FIR on up to two channels, sized in prepare.
    struct DirectFir
    {
        std::vector<float> taps;                    // oldest first
        std::array<std::vector<float>, 2> history;  // taps - 1 past samples, then a chunk (whole tiles)
        void prepare (const juce::AudioBuffer<float>& response, int maxBlock);
        void reset() noexcept;
        // [audio thread] A chunk of at most the prepared block in place; out holds its tiles.
        void process (juce::dsp::AudioBlock<float> block, float* out, bool avx2) noexcept;
        // [audio thread] Takes a chunk into the history only.
        void feed (const juce::dsp::AudioBlock<float>& block) noexcept;
    };

    void runEngine (juce::dsp::Convolution& engine, DirectFir& fir, const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    float rateCompensation() const noexcept;

    int irALength = 1024;
    juce::dsp::ProcessSpec hostSpec { 44100.0, 512, 2 };  // the engines': the host's, its block cut (convolutionSpec)
    float gain = 1.0f; // the table's gain value; kept, never applied
    juce::AudioBuffer<float> irA, irB, table;

    SharedConvolutionQueue queue; // declared before the engines, which refer to it
    juce::dsp::Convolution engineA { juce::dsp::Convolution::Latency { 0 }, queue.get() };
    juce::dsp::Convolution engineB { juce::dsp::Convolution::Latency { 0 }, queue.get() };

    float sampleRate = 44100.0f; // Hz

    bool direct = false;
    bool avx2 = false;
    DirectFir directA, directB;
    std::vector<float> scratch; // one chunk's outputs, whole tiles
};
} // namespace ModellingDSP::BrastokDSP
