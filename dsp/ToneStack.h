#pragma once

#include "dsp/Filter.h"
#include "dsp/SingleSampleProcess.h"

namespace ModellingDSP::BrastokDSP
{
// ToneStack's parameters (its setParameter and getParameter take only these names).
enum class ToneStackParam : int
{
    lowPathWeight = 0, trebleWeight = 1, midWeight = 2, trebleFrequency = 3, bassFrequency = 4,
    midFrequency = 5, lowFrequency = 6, toneQ = 7, bassQ = 8, bassKnob = 9, midKnob = 10, treble = 11,
    bass = 12, mid = 13, directWeight = 14, trebleSkewCentre = 15, kind = 16, threeBand = 17, noSkew = 18
};

// The amp's bass/mid/treble network: a passive-stack model of five state-variable sections (default), a
// plain low/mid/high split (index 17) or a one-knob tilt driven by the mid value (kind 1, index 16).
// Every parameter change re-prepares the block at the stored rate; that redesigns in place and never
// allocates, so owners apply changes on the audio thread.
class ToneStack final : public NamedParameters<ToneStackParam>, public ZeroFilledStorage
{
public:
    ToneStack();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    // processSample on two stacks (a stereo pair) over their channels, in place. [audio thread]
    static void processPair (ToneStack& a, float* left, ToneStack& b, float* right, int n) noexcept;
    // processSample over n samples in place, as the left of processPair. [audio thread]
    void process (float* data, int n) noexcept;

    float getTilt() const noexcept { return tilt; }
    float getTiltHighFrequency() const noexcept { return tiltHigh.getParameter (OnePoleParam::cutoff); }
    float getTiltLowFrequency() const noexcept { return tiltLow.getParameter (OnePoleParam::cutoff); }

private:
    // The passive stack's output from its sections' outputs for input x.
    float mixPassive (float x, float s0, float s1, float s2, float s3) const noexcept;

    // mixPassive's weights and level losses, fixed between parameter changes (the same arithmetic).
    struct PassiveMix
    {
        float treble = 0.0f, trebleWeight = 0.0f, mid = 0.0f, midWeight = 0.0f, low = 0.0f, bass = 0.0f, direct = 0.0f;
        double midLoss = 1.0, trebleLoss = 1.0;
        // Defined in ToneStack.cpp, the one source that runs it.
        inline auto operator() (float x, float s0, float s1, float s2, float s3) const noexcept;
    };
    PassiveMix passiveMix() const noexcept;

    // processPair's chunks on N (1 or 2) stacks of one kind.
    template <int N>
    static void runChunks (ToneStack* const* stacks, float* const* data, int n) noexcept;

    float trebleSkewCentre = 0.5f;
    bool threeBand = false;
    bool noSkew = false;
    int kind = 0;
    float tilt = 0.0f;
    float directWeight = 0.0f;
    float lowPathWeight = 0.3f, trebleWeight = 0.7f, midWeight = 0.4f;
    float trebleFrequency = 1549.0f, bassFrequency = 8.0f, midFrequency = 289.373f, lowFrequency = 219.222f; // Hz
    float sampleRate = 44100.0f;
    Filter trebleSection, bassSection, midSection, lowMidSection, lowSection;
    float toneQ = 0.5f, bassQ = 0.5f;
    float bass = 0.5f, mid = 0.5f, treble = 0.5f;
    OnePoleHP tiltHigh; // high band of the tilt above 0: x minus its low-pass
    OnePoleLP tiltLow;  // low band of the tilt below 0
};

template <>
inline constexpr bool holdsOnlyValues<ToneStack> = valuesOnly<float, bool, int, Filter, OnePoleHP, OnePoleLP>;

// The stereo loop with the step inlined (defined with processSample).
template <>
void StereoProcessor<ToneStack>::processChannels (float* left, float* right, size_t numSamples) noexcept;
} // namespace ModellingDSP::BrastokDSP
