#pragma once

#include "dsp/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
#include <memory>

namespace ModellingDSP::BrastokDSP
{
// Runs an owner's processing function at 1, 2, 4, 8, 16 or 32 times the host rate (0 to 5 stages of 2x
// equiripple FIR half-band filters, linear phase), changes the factor behind a fade, reports its latency
// and keeps a delay line of that latency for the owner's power-off path. The stages run polyphase: only the
// nonzero taps, each symmetric pair once, vectorised along the block (dsp/simd/HalfBandFirKernel.h).
//
// Every stage chain of the owner's range (0..largestStageCount) is built in prepare, so a change of factor
// on the audio thread only resets the chosen chain: the requested count is applied once the fade (0.2 s of
// host samples) has taken the output to silence, the owner's prepare callback is called there with the new
// rate, and the fade comes back up. A request during the fade-in starts the fade-out from the present gain.
//
// Threads: prepare on the host's prepare thread; everything else on the audio thread. The owner's
// callbacks run on the thread of the call that triggers them and must not allocate when the audio thread
// calls them (prepare calls the prepare callback at the largest factor first, so the owner can size there).
class LinearPhaseOversampler
{
public:
    static constexpr int maxStageCount = 5;
    static constexpr std::array<int, maxStageCount + 1> factorTable { 1, 2, 4, 8, 16, 32 };
    static constexpr int maxDelaySamples = 4096;
    static constexpr double fadeSeconds = 0.2;

    using PrepareCallback = std::function<void (const juce::dsp::ProcessSpec&)>;
    using ProcessCallback = std::function<void (const juce::dsp::ProcessContextReplacing<float>&)>;
    using LatencyCallback = std::function<void (float)>;

    // The owner's range of stage counts: 0..largestStageCount (clamped to 0..maxStageCount).
    explicit LinearPhaseOversampler (int largestStageCount = 3);
    ~LinearPhaseOversampler();

    // Set by the owner before its first prepare.
    PrepareCallback prepareCallback; // the owner's DSP at the oversampled rate and block size
    ProcessCallback processCallback; // one oversampled block in place; without it process does nothing
    LatencyCallback latencyCallback; // the new latency in host samples, after a change of stage count

    // Resets the fade's length and value, prepares the latency delay (its history is cleared) and, when the
    // rate, the maximum block size or the channel count changed, builds every chain and applies the
    // requested count without a fade.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // [audio thread] Clamped to the owner's range; applied behind the fade at the next process.
    void setRequestedStageCount (int count) noexcept;

    // [audio thread] One host block in place: up through the current chain, the process callback, down,
    // then the fade. Blocks longer than the prepared maximum run in chunks. Channels beyond the prepared
    // count bypass the chain; the fade touches channels 0 and 1 only.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [audio thread] The owner's power-off path: each channel delayed by the current latency, linearly
    // interpolated (latency 0 passes the block unchanged).
    void processLatencyDelay (const juce::dsp::AudioBlock<float>& block) noexcept;
    // [audio thread] Feeds the block to the latency delay without changing it, so that the power-off path
    // plays this audio rather than an older one.
    void feedLatencyDelay (const juce::dsp::AudioBlock<const float>& block) noexcept;

    // [audio thread] Clears the current chain's filter state (stale audio once the owner's power comes back).
    void resetCurrentStages() noexcept;

    // Low-frequency delay of the current chain in host samples (0 at 1x and before the first prepare).
    float getLatency() const noexcept { return latency; }
    // The same, truncated toward zero.
    int getLatencySamples() const noexcept { return (int) latency; }

    int getLargestStageCount() const noexcept { return largestStageCount; }
    int getCurrentStageCount() const noexcept { return currentStageCount; } // -1 before the first prepare
    int getRequestedStageCount() const noexcept { return requestedStageCount; }
    const LinearRamp& getFade() const noexcept { return fade; }
    const juce::dsp::ProcessSpec& getHostSpec() const noexcept { return hostSpec; }
    // The oversampled view of the last block (empty at 1x).
    const juce::dsp::AudioBlock<float>& getOversampledBlock() const noexcept { return oversampledBlock; }

private:
    juce::dsp::ProcessSpec specForStageCount (int count) const noexcept;
    void buildChains();
    // Makes the requested count current: resets its chain and sets the latency when the count changes,
    // then calls the prepare callback.
    void applyRequestedStageCount() noexcept;
    void processChunk (const juce::dsp::AudioBlock<float>& chunk) noexcept;

    // The half-band FIR stages of one stage count, with their buffers.
    class Chain;

    const int largestStageCount;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> latencyDelay { maxDelaySamples };
    float lastSampleRate = -1.0f;
    int lastBlockSize = -1;
    int lastNumChannels = -1;
    juce::dsp::ProcessSpec hostSpec { 44100.0, 0, 0 };
    juce::dsp::AudioBlock<float> oversampledBlock;
    LinearRamp fade;
    int currentStageCount = -1;
    int requestedStageCount = 0;
    float latency = 0.0f;
    std::array<std::unique_ptr<Chain>, maxStageCount + 1> chains; // [0] unused: 1x runs in place
};
} // namespace ModellingDSP::BrastokDSP
