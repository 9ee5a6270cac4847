#pragma once

// The general-purpose filter block (its sections and designers are in dsp/BiquadSections.h): its parameter
// interface and state, all that owners holding a filter need. The sample step is in dsp/FilterStep.h, the
// block loop (FilterLoop::run) in dsp/FilterLoop.h and Filter.cpp.
// Every realisation keeps its coefficients in fixed storage and redesigns without allocating, so a filter
// may be redesigned on the audio thread (also per sample during a gain glide).

#include "dsp/BiquadSections.h"
#include "dsp/SingleSampleProcess.h"

namespace ModellingDSP::BrastokDSP
{
struct FilterLoop;

// Filter's parameters (its setParameter and getParameter take only these names).
enum class FilterParam : int
{
    frequency = 0, q = 1, type = 2, gain = 3
};

// The general-purpose filter block of 14 types (parameter 2):
//  0 low-pass, 1 high-pass, 3 band-pass, 4 notch, 6 peak, 8 high shelf (the framework's IIR forms);
//  2 band-pass (peak gain q), 5 all-pass, 7 and 12 low shelf, 13 high shelf (cookbook direct form);
//  9 low-pass, 10 high-pass, 11 band-pass (state variable).
// Parameters: 0 frequency (Hz), 1 q, 2 type (truncated toward zero), 3 gain (dB). With smooth gain set,
// gain changes ramp over 8820 samples and the filter is redesigned on every ramp step.
class Filter final : public NamedParameters<FilterParam>
{
public:
    void prepare (float sampleRate) override;

    float processSample (float x) override;

    // processSample, inline for owners that run it inside their own sample loops: defined in
    // dsp/FilterStep.h, which only those owners' sources include.
    inline auto step (float x) noexcept;
    void setNumberedParameter (int index, float value) override;
    void setParameter (const juce::String& name, float value) override;
    using NamedParameters::setParameter;
    float getNumberedParameter (int index) const override;

    // Designs the realisation of the type, in place, keeping every state. Frequency limited to 0.45 x rate.
    void updateCoefficients (int type, double frequency, double sampleRate, double q, double gainDb) noexcept;

    void setSmoothGain (bool shouldSmooth) noexcept { smoothGain = shouldSmooth; }
    bool getSmoothGain() const noexcept { return smoothGain; }
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    // Clears every realisation's state (for owners that restart).
    void reset() noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    const LinearRamp& getGainRamp() const noexcept { return gainRamp; }
    const TransposedBiquad& getIIRSection() const noexcept { return iir; }
    const StateVariableSection& getStateVariableSection() const noexcept { return svf; }
    const BiquadSection& getDirectFormSection() const noexcept { return directForm; }

    // True while a step would give out its input to the bit and keep its state: the framework's form with
    // b0 = 1, b1 = a1, b2 = a2 (a peak or shelf at 0 dB) and an empty state (b1 x - a1 x = 0), not ramping.
    // Owners may then leave the filter out.
    bool passesUnchanged() const noexcept
    {
        return getRealisation() == 2 && ! gainRamp.isRamping() && iir.b0 == 1.0 && iir.b1 == iir.a1 && iir.b2 == iir.a2
            && iir.s1 == 0.0 && iir.s2 == 0.0;
    }

    // Read only by the filter bank.
    bool enabled = true;

private:
    // The block loop runs the sections in place.
    friend struct FilterLoop;

    // 0 the direct form, 1 the state-variable section, 2 the framework's form (as processSample chooses).
    int getRealisation() const noexcept
    {
        switch (type)
        {
            case 2: case 5: case 7: case 12: case 13: return 0;
            case 9: case 10: case 11: return 1;
            default: return 2;
        }
    }

    // One step of the gain ramp; with smooth gain every step redesigns, the last one on the target itself.
    void advanceGainRamp() noexcept;

    LinearRamp gainRamp;
    bool smoothGain = false;
    float frequency = 20.0f;
    float q = 0.7f;
    int type = 0;
    float gain = 0.0f;
    float sampleRate = 44100.0f;
    TransposedBiquad iir;
    StateVariableSection svf;
    BiquadSection directForm { 0.0, 0.0, 0.0, 0.0, 0.0 }; // silent until designed
};

template <>
inline constexpr bool holdsOnlyValues<Filter> =
    valuesOnly<LinearRamp, bool, float, int, TransposedBiquad, StateVariableSection, BiquadSection>;

// StereoProcessor<Filter>: two filters with their defaults, each prepared at 44100 Hz.
template <>
StereoProcessor<Filter>::StereoProcessor();

// Its sample loop runs in Filter.cpp, where the filter's step inlines.
template <>
void StereoProcessor<Filter>::processChannels (float* left, float* right, size_t numSamples) noexcept;
} // namespace ModellingDSP::BrastokDSP
