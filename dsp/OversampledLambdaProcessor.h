#pragma once

#include "dsp/HalfBandOversampler.h"
#include "dsp/LinearRamp.h"

#include <array>
#include <functional>

namespace ModellingDSP::BrastokDSP
{
// Runs the owner's processing function at 1, 2, 4 or 8 times the host rate (factor index 0..3). A change of
// factor fades the output to silence over 0.2 s, switches at the sample where the gain reaches 0 (engine
// reset, owner's blocks prepared for the new rate) and fades back in.
//
// [audio thread] prepare, setRequestedFactorIndex and process. Every engine is prepared in prepare, so a
// switch only clears state; the owner's prepare function must itself be allocation-free at any of the
// rates (prepare calls it once at the largest factor so it can size its buffers there).
class OversampledLambdaProcessor
{
public:
    static constexpr int numFactors = 4;
    static constexpr std::array<int, numFactors> factorTable { 1, 2, 4, 8 };
    static constexpr float fadeSeconds = 0.2f;

    using PrepareFunction = std::function<void (const juce::dsp::ProcessSpec&)>;
    using ProcessFunction = std::function<void (const juce::dsp::ProcessContextReplacing<float>&)>;

    OversampledLambdaProcessor();

    // Set by the owner at construction. [message thread, before processing]
    void setPrepareFunction (PrepareFunction f) { prepareFunction = std::move (f); }
    void setProcessFunction (ProcessFunction f) { processFunction = std::move (f); }

    // Stores the host spec, prepares every engine and sets the fade length (floor(0.2 x fs) samples).
    // Afterwards the processor runs at 1x and fades over to the requested factor.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // The owner's integer mode (the slot's oversampling choice); clamped to 0..3.
    void setRequestedFactorIndex (int index) noexcept { requestedFactorIndex = juce::jlimit (0, numFactors - 1, index); }

    // [audio thread] Processes the block in place; does nothing without a process function.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Low-frequency delay of the current factor, in host samples (0 at 1x).
    double getLatencyInSamples() const noexcept
    {
        return currentFactorIndex > 0 ? engines[(size_t) currentFactorIndex].getLatencyInSamples() : 0.0;
    }

    int getCurrentFactorIndex() const noexcept { return currentFactorIndex; }
    int getRequestedFactorIndex() const noexcept { return requestedFactorIndex; }
    const LinearRamp& getFade() const noexcept { return fadeGain; }
    const juce::dsp::ProcessSpec& getHostSpec() const noexcept { return hostSpec; }
    HalfBandOversampler& getEngine (int index) noexcept { return engines[(size_t) juce::jlimit (1, numFactors - 1, index)]; }

private:
    juce::dsp::ProcessSpec specForFactor (int index) const noexcept;
    void switchFactor() noexcept;

    LinearRamp fadeGain;
    int currentFactorIndex = 0;
    int requestedFactorIndex = 0;
    PrepareFunction prepareFunction;
    ProcessFunction processFunction;
    juce::dsp::ProcessSpec hostSpec { 44100.0, 0, 0 };
    std::array<HalfBandOversampler, numFactors> engines; // [0] unused: 1x runs in place
};
} // namespace ModellingDSP::BrastokDSP
