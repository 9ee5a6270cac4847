#pragma once

#include "dsp/PartitionedConvolution.h"
#include "dsp/ConvolutionBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace ModellingDSP::BrastokDSP
{
// A pair of short impulse responses recorded at 44.1 kHz, held in a table of 2,049 floats: IR A in floats
// 0 .. L-1 (L = 512, 768 or 1024), IR B in floats 1024 .. 2047, and a gain value in float 2048 that no
// processing applies. Both responses are resampled to the host rate on prepare and play through zero-latency
// partitioned engines. The owner runs IR A before its nonlinear stages (processIrA); process runs IR B and
// the output level.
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

    // [host's preparing thread or message thread] Resamples both responses and prepares both engines with
    // them (allocates); both play from the next block, with cleared histories. Never from a per-block factor
    // switch. A sampleRate other than the process rate (spec.sampleRate) takes the responses on to the process rate.
    void prepare (double sampleRate, const juce::dsp::ProcessSpec& spec);

    // [audio thread] IR B, then x sqrt (44100 / rate) x 0.425.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [audio thread] The owner's IR A step: engine A, then x sqrt (44100 / rate).
    void processIrA (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // A one-channel response at 44.1 kHz brought to hostRate, scaled by sqrt (44100 / hostRate). Allocates.
    static juce::AudioBuffer<float> resampleImpulse (const juce::AudioBuffer<float>& impulse, float hostRate);

    // Both responses play with zero latency.
    int getLatencySamples() const noexcept { return 0; }

    // The responses as they play (at the process rate), in samples; 0 before prepare.
    int getPlayingLengthA() const noexcept { return playingLengthA; }
    int getPlayingLengthB() const noexcept { return playingLengthB; }
    const juce::AudioBuffer<float>& getIrA() const noexcept { return irA; }
    const juce::AudioBuffer<float>& getIrB() const noexcept { return irB; }
    float getGain() const noexcept { return gain; }
    float getSampleRate() const noexcept { return sampleRate; }
    int getIrALength() const noexcept { return irALength; }

    // Set by an owner before prepare: both responses are scaled to a sum of squares of 1/64 on load.
    bool normalise = false;

    // The engines' tail partition (PartitionedConvolution's headSize) for a response of `length` samples
    // played in calls of up to maxBlock: none while the response spans at most 32 head partitions, else 8
    // head partitions, at least 128 samples (bench_dsp_ImpulsePairBench, BM_ImpulsePairTail).
    static int tailPartitionFor (int maxBlock, int length) noexcept;

    // The response as it plays: `resampled` (at sampleRate) taken on to specRate the way the framework's
    // convolution engine does, then normalised or scaled by sampleRate / specRate. Allocates.
    static juce::AudioBuffer<float> playingResponse (juce::AudioBuffer<float> resampled, double sampleRate,
                                                     double specRate, bool normalise);

private:
    void run (vandrel::PartitionedConvolution& engine, const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    float rateCompensation() const noexcept;

    int irALength = 1024;
    juce::dsp::ProcessSpec hostSpec { 44100.0, 512, 2 };  // the engines': the host's, its block cut (convolutionSpec)
    float gain = 1.0f; // the table's gain value; kept, never applied
    juce::AudioBuffer<float> irA, irB, table;

    vandrel::PartitionedConvolution engineA, engineB;
    int playingLengthA = 0, playingLengthB = 0;

    float sampleRate = 44100.0f; // Hz

    std::vector<float> scratch; // a bypassed chunk's output, dropped
};
} // namespace ModellingDSP::BrastokDSP
