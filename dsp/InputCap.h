#pragma once

#include "dsp/Filter.h"
#include "dsp/LinearRamp.h"
#include "dsp/SingleSampleProcess.h"

namespace ModellingDSP::BrastokDSP
{
// InputCap's parameters (its setParameter and getParameter take only these names).
enum class InputCapParam : int
{
    capFrequency = 0, q = 1, capOn = 2, mode = 3, gain = 4, lowerGain = 5, upperGain = 6, brightWeight = 7
};

// The amp's input stage: a smoothed input gain g with a gain-dependent split, as a coupling or bright
// capacitor behaves while the gain knob turns. Modes: 0 one-pole split (the high band gains at most the
// lower gain), 1 low boost and 2 high cut growing with g between the lower and upper gains, 3 band split;
// any higher mode passes the input untouched.
class InputCap : public NamedParameters<InputCapParam>
{
public:
    InputCap();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    // [audio thread] processSample over n samples in place, as passes over chunks (the gain's steps, the
    // filter, the mix); the result is the sample step's to the bit.
    void process (float* data, int n) noexcept;
    void setNumberedParameter (int index, float value) override;
    float getNumberedParameter (int index) const override;

    const LinearRamp& getGainRamp() const noexcept { return gain; }

private:
    // Share of the upper range reached by g; 0 when the range is empty.
    float rangePosition (float g) const noexcept;
    // Gain of the high band in modes 0 and 3: g, capped at the lower gain, never negative.
    float highBandGain (float g) const noexcept { return g < 0.0f ? 0.0f : std::min (lowerGain, g); }

    LinearRamp gain;
    float capFrequency = 1000.0f; // Hz
    float upperGain = 1000.0f, lowerGain = 1.0f;
    float brightWeight = 1.0f;
    bool capOn = false;
    int mode = 0;
    float sampleRate = 44100.0f;
    OnePoleLP capOnePole;
    Filter filter;
};

// The stereo loop over the block path (defined with processSample).
template <>
void StereoProcessor<InputCap>::processChannels (float* left, float* right, size_t numSamples) noexcept;
} // namespace ModellingDSP::BrastokDSP
