#pragma once

#include "dsp/Filter.h"
#include "dsp/SingleSampleProcess.h"

namespace ModellingDSP::BrastokDSP
{
// PowerAmp's parameters (its setParameter and getParameter take only these names).
enum class PowerAmpParam : int
{
    model = 0, inputGain = 1, outputGain = 2, positiveExtra = 3, linearExtra = 4, linearOutput = 5,
    presenceDepthMode = 6, presenceQ = 7, presenceFrequency = 8, presence = 9, depthQ = 10, depthFrequency = 11,
    depth = 12, master = 13, shelfUse = 14, unused15 = 15, maximumCut = 16, shelfFrequency = 17,
    shelfBRatio = 18, shelfQ = 19, k1 = 20, k2 = 21, k3 = 22, k4 = 23, k5 = 24, k6 = 25, inputOnePoleOn = 26,
    inputOnePoleMix = 27, inputOnePoleFrequency = 28, inputOnePoleOutput = 29, extraFilterFrequency = 30,
    extraFilterMix = 31, extraFilterQ = 32, extraFilterUse = 33, dryAtanWeight = 34, dcTimeFactor = 35,
    bypass = 36
};

// Push-pull power stage of the fixed-chain and impulse-pair amps: presence/depth filters, low shelves that
// cut the bass as the master rises, an optional input one-pole, a rational (model 0) or arctangent
// (other models) push-pull pair, an optional rectified extra filter, output and dry gains.
// Parameters 0..36 by index (getParameter reads them back); a few also by name.
class PowerAmp final : public NamedParameters<PowerAmpParam>, public ZeroFilledStorage
{
public:
    PowerAmp();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    // [audio thread] processSample over n samples in place, as passes over chunks: independent filters and
    // blockers run in pairs, so that their recurrences overlap.
    void process (float* data, int n) noexcept;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    // f: scales the presence/depth differences as the master rises above 0.5 (1 at or below, 0.1 at 1).
    float getMasterFactor() const noexcept;
    // c: weight of the presence and depth terms added to the input in modes >= 1.
    float getPresenceDepthWeight() const noexcept;

    const Filter& getPresenceFilter() const noexcept { return presenceFilter; }
    const Filter& getDepthFilter() const noexcept { return depthFilter; }
    const Filter& getShelfA() const noexcept { return shelfA; }
    const Filter& getShelfB() const noexcept { return shelfB; }
    const Filter& getExtraFilter() const noexcept { return extraFilter; }

private:
    int presenceDepthMode = 0;
    float presence = 0.0f, depth = 0.0f;
    float dryAtanWeight = 0.0f;
    float k1 = 1.7f, k2 = 23.6f, k3 = 0.5f, k4 = 4.0f, k5 = 1.01f, k6 = 1.01f;
    bool bypass = false;
    int shelfUse = 0;
    float shelfThreshold = 0.5f;
    float maximumCut = 40.0f;   // dB of shelf A cut at master 1
    float shelfBRatio = 0.3f;
    float positiveExtra = 0.0f, linearExtra = 0.0f, linearOutput = 0.0f;
    int model = 0;
    float inputGain = 1.0f, outputGain = 1.0f;
    float master = 0.5f;
    float sampleRate = 44100.0f;

    Filter gridA, gridB, presenceFilter, depthFilter, shelfA, shelfB;
    DCBlocker dcA, dcB;
    OnePoleLP inputOnePole;
    bool inputOnePoleOn = false;
    float inputOnePoleMix = 1.0f;
    int inputOnePoleOutput = 0; // 0: add the high band, other: the low band
    Filter extraFilter;
    int extraFilterUse = 0;
    float extraFilterMix = 1.0f;
};

template <>
inline constexpr bool holdsOnlyValues<PowerAmp> = valuesOnly<int, float, bool, Filter, DCBlocker, OnePoleLP>;

// PowerAmpSingle's parameters (its setParameter and getParameter take only these names).
enum class PowerAmpSingleParam : int
{
    maximumMasterBoost = 0, drive = 1, unityPosition = 2, masterSplitFrequency = 3, presenceDepthOn = 4,
    presenceFrequency = 5, depthFrequency = 6, presenceMaximum = 7, depthMaximum = 8, master = 9,
    positiveGain = 10, depth = 11, presence = 12, outputCompensation = 13
};

// Compact push-pull stage of the core-based amps: presence/depth split by one-poles, a master with its own
// knob curve (index 9), an asymmetric tanh pair, a DC blocker and an output tanh. Parameters 0..13.
class PowerAmpSingle final : public NamedParameters<PowerAmpSingleParam>
{
public:
    PowerAmpSingle();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    float getMaster() const noexcept { return master; }
    float getOutputGain() const noexcept { return outputGain; }

    // processSample over n samples of a (left) and b (right, which may be null), the same floats: the filter
    // steps of both side by side, each tanh over a chunk at once (tanhFloatBlock). [audio thread]
    static void processPair (PowerAmpSingle& a, PowerAmpSingle& b, float* left, float* right, int n) noexcept;

private:
    void setUpSplitOnePoles();

    float outputCompensation = 1.0f;
    float presenceGain = 1.0f, depthGain = 1.0f;
    float masterPosition = 0.5f;
    float master = 1.0f;
    float outputGain = 1.0f;
    OnePoleLP masterOnePole, presenceOnePole, depthOnePole;
    DCBlocker dcBlocker;
    float maximumMasterBoost = 1.0f; // dB
    float drive = 0.1f;
    float unityPosition = 0.5f;
    float masterSplitFrequency = 22.0f;
    bool presenceDepthOn = true;
    float presenceFrequency = 12000.0f, depthFrequency = 200.0f;
    float presenceMaximum = 6.0f, depthMaximum = 6.0f; // dB
    float positiveGain = 1.0f;
    float sampleRate = 44100.0f;
};

// The stereo loop with the step inlined (defined with processSample).
template <>
void StereoProcessor<PowerAmp>::processChannels (float* left, float* right, size_t numSamples) noexcept;

template <>
void StereoProcessor<PowerAmpSingle>::processChannels (float* left, float* right, size_t numSamples) noexcept;
} // namespace ModellingDSP::BrastokDSP
