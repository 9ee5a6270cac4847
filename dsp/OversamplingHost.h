#pragma once

#include "dsp/HalfBandOversampler.h"
#include "dsp/LinearRamp.h"

#include <array>
#include <functional>
#include <memory>

namespace ModellingDSP::BrastokDSP
{
// Common base of the oversampled stereo wrappers: one half-band engine per factor (all prepared in prepare),
// the factor choice (index 0..4 for 1x, 2x, 4x, 8x, 16x) and a 50 ms gain fade that makes a factor change
// click-free: fade to 0 at the factor in use -> clear one block, take the new factor and re-prepare the
// wrapped blocks at its rate -> fade to 1. The engine and the wrapped blocks' rate change together, at the
// switch, so the fade-out plays the old factor to its end.
//
// [audio thread] everything, including setFactorIndex (the owner forwards the slot's choice once per block).
// Nothing allocates after prepare: a host block longer than the prepared maximum is processed in chunks.
class OversamplingHost
{
public:
    static constexpr int numFactors = 5;
    static constexpr std::array<float, numFactors> factorTable { 1.0f, 2.0f, 4.0f, 8.0f, 16.0f };
    static constexpr double fadeSeconds = 0.05;

    OversamplingHost();
    virtual ~OversamplingHost() = default;

    OversamplingHost (const OversamplingHost&) = delete;
    OversamplingHost& operator= (const OversamplingHost&) = delete;

    // Prepares every engine, sets the fade length and prepares the wrapped blocks at the oversampled rate.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Index from presets or the host: clamped to 0..4. A new index starts the fade-out; the same one does
    // nothing.
    void setFactorIndex (int index) noexcept;

    // Low-frequency delay of the factor in use, in host samples (0 at 1x).
    double getLatencyInSamples() const noexcept
    {
        return indexInUse > 0 ? engines[(size_t) indexInUse]->getLatencyInSamples() : 0.0;
    }

    int getFactorIndex() const noexcept { return factorIndex; }
    int getIndexInUse() const noexcept { return indexInUse; }
    bool isFadedOut() const noexcept { return fadedOut != 0; }
    const LinearRamp& getFade() const noexcept { return fadeGain; }
    const juce::dsp::ProcessSpec& getHostSpec() const noexcept { return hostSpec; }
    const juce::dsp::ProcessSpec& getOversampledSpec() const noexcept { return oversampledSpec; }
    HalfBandOversampler& getEngine (int index) noexcept { return *engines[(size_t) juce::jlimit (1, numFactors - 1, index)]; }

protected:
    // Set by the derived wrapper: prepares the wrapped blocks at getOversampledSpec().sampleRate.
    std::function<void()> innerPrepare;

    // Once the fade has settled at 0: clears channels 0 and 1 of the block, prepares the wrapped blocks for
    // the new rate and starts the fade-in.
    void applyPendingFactor (const juce::dsp::AudioBlock<float>& block) noexcept;

    // The block to process for one host chunk (no longer than the prepared maximum): the chunk itself at
    // index 0, else the engine's oversampled buffers.
    juce::dsp::AudioBlock<float> upsample (const juce::dsp::AudioBlock<float>& chunk) noexcept;

    // Brings channels 0 and 1 of the oversampled chunk back into the host chunk (nothing at index 0).
    void downsample (const juce::dsp::AudioBlock<float>& chunk) noexcept;

    // Multiplies channels 0 and 1 by the fade gain; marks faded out when the gain settles at 0.
    void applyFade (const juce::dsp::AudioBlock<float>& block) noexcept;

    // The full sequence of a derived process: pending factor, then per chunk upsample -> processInner ->
    // downsample, then the fade.
    template <typename ProcessInner>
    void processWith (const juce::dsp::AudioBlock<float>& block, ProcessInner&& processInner) noexcept
    {
        applyPendingFactor (block);
        processChunks (block, processInner);
        applyFade (block);
    }

    // The middle of processWith, for owners that run steps of their own at the host rate between the pending
    // factor and the fade: per chunk (no longer than the prepared maximum) upsample -> processInner ->
    // downsample, all with the factor in use.
    template <typename ProcessInner>
    void processChunks (const juce::dsp::AudioBlock<float>& block, ProcessInner&& processInner) noexcept
    {
        const size_t total = block.getNumSamples();
        const size_t chunkSize = indexInUse == 0 ? total : (size_t) std::max (1u, hostSpec.maximumBlockSize);

        for (size_t start = 0; start < total; start += chunkSize)
        {
            auto chunk = block.getSubBlock (start, std::min (chunkSize, total - start));
            auto inner = upsample (chunk);
            processInner (inner);
            downsample (chunk);
        }
    }

    bool engineActive() const noexcept { return indexInUse > 0 && engines[(size_t) indexInUse]->isPrepared(); }

private:
    void updateOversampledSpec() noexcept;

    int fadedOut = 0;
    juce::dsp::ProcessSpec hostSpec { 44100.0, 0, 0 };
    juce::dsp::ProcessSpec oversampledSpec { 44100.0, 0, 0 };
    LinearRamp fadeGain;
    int factorIndex = 0; // requested
    int indexInUse = 0;  // the engine and the wrapped blocks' rate: the request from the last switch or prepare
    std::array<std::unique_ptr<HalfBandOversampler>, numFactors> engines; // [0] unused: 1x runs in place
};

// Two single-sample blocks T (channel 0 through the first, channel 1 through the last) run at the host's
// oversampled rate. T needs prepare (float sampleRate) and processSample (float).
template <typename T>
class StereoProcessorOversampled : public OversamplingHost
{
public:
    StereoProcessorOversampled()
    {
        processors.add (new T());
        processors.add (new T());

        innerPrepare = [this]
        {
            for (auto* p : processors)
                p->prepare ((float) getOversampledSpec().sampleRate);
        };
    }

    // [audio thread] Replaces the block with its processed version; only channels 0 and 1 are processed.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
    {
        processWith (context.getOutputBlock(), [this] (const juce::dsp::AudioBlock<float>& inner)
        {
            const size_t n = inner.getNumSamples();
            const size_t numChannels = inner.getNumChannels();
            if (numChannels == 0)
                return;

            auto* first = processors.getFirst();
            auto* last = processors.getLast();
            float* left = inner.getChannelPointer (0);
            float* right = numChannels >= 2 ? inner.getChannelPointer (1) : nullptr;

            // T's own processSample, named: no virtual call per sample.
            if (right == nullptr)
            {
                for (size_t i = 0; i < n; ++i)
                    left[i] = first->T::processSample (left[i]);
                return;
            }

            for (size_t i = 0; i < n; ++i)
            {
                left[i] = first->T::processSample (left[i]);
                right[i] = last->T::processSample (right[i]);
            }
        });
    }

    juce::OwnedArray<T> processors;
};
} // namespace ModellingDSP::BrastokDSP
