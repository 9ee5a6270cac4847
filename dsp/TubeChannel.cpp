#include "dsp/TubeChannel.h"

#include "dsp/Saturation.h"
#include "dsp/VectorTanh.h"

#include <algorithm>
#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    constexpr float tanhOfOne = 0.7615942f;
    constexpr int chunk = 64; // samples a pass of the block path
    constexpr int initialRampLength = 881; // floor (44100 x 0.02f)

    // Ramp length of the drive, grid and bias: floor (rate x 0.02f widened to double).
    int rampLengthFor (float rate) noexcept
    {
        return (int) std::floor ((double) rate * (double) 0.02f);
    }
} // namespace

TubeStage::TubeStage()
    : tanhOfTubegain (std::tanh (tubegain))
{
    gridRamp.setCurrentAndTarget (grid);
    biasRamp.setCurrentAndTarget (bias);
    gainRamp.setCurrentAndTarget (1.0f);
    for (auto* ramp : { &gridRamp, &biasRamp, &gainRamp })
        ramp->reset (initialRampLength);

    gridFilter1.setup (dcOff1Cutoff, sampleRate);
    gridFilter2.setup (dcOff2Cutoff, sampleRate);
    dcBlocker.prepare (sampleRate); // the time factor 3 at 44100 Hz
}

void TubeStage::prepare (float rate) noexcept
{
    dcBlocker.prepare (rate);
    gridFilter1.setup (dcOff1Cutoff, rate);
    gridFilter2.setup (dcOff2Cutoff, rate);
    sampleRate = rate;

    for (auto* ramp : { &gridRamp, &biasRamp, &gainRamp })
        ramp->reset (rampLengthFor (rate));
}

float TubeStage::triode (int half, float x) noexcept
{
    float gridV = grid, biasV = bias;

    if (smoothBias)
    {
        gridV = gridRamp.next();
        biasV = biasRamp.next();
    }

    return triodeHalf (x, gridV, biasV, half == 0 ? gridFilter1 : gridFilter2, clippos, clipneg, tubegain, tanhOfTubegain);
}

float TubeStage::drive (float x, float& gain) noexcept
{
    const float g = gainRamp.next();
    const float d = g * x * 0.0007161f;
    const float h = triode (0, d * 0.82f * 1.2f);
    const float y = triode (1, h * 1000.0f);
    gain = g;
    return dcBlocker.processSample (y);
}

float TubeStage::output (float gain, float saturated) noexcept
{
    const float z = saturated / tanhOfOne;

    // A drive of 0 (-100 dB or below) is silence: nothing to divide out.
    return gain != 0.0f ? (1.0f / gain) * z : 0.0f;
}

float TubeStage::processSample (float x) noexcept
{
    float g = 0.0f;
    const float w = drive (x, g);
    return output (g, std::tanh (w));
}

void TubeStage::halfPass (float* v, int n, const float* grids, const float* shifts, OnePoleSection& gridFilter) const noexcept
{
    // triodeHalf in passes: only the grid filter carries state from sample to sample (held in a local
    // copy, so its steps stay in registers), so the compression's exp and the clip's tanh of one sample need
    // not wait for the previous sample's. The clip's tanh is tanhFloat (inline; the float nearest tanh, or
    // rarely its neighbour: within a float step of std::tanh).
    for (int i = 0; i < n; ++i)
        v[i] = triodeGridInput (v[i], grids[i]);

    auto filter = gridFilter;
    for (int i = 0; i < n; ++i)
        v[i] += shifts[i] * std::min (filter.process (v[i]), 0.0f);
    gridFilter = filter;

    for (int i = 0; i < n; ++i)
        v[i] = triodeClipWith (v[i], grids[i], clippos, clipneg, tubegain, tanhOfTubegain, tanhFloat) * -0.38f;
}

void TubeStage::process (float* samples, int length) noexcept
{
    // drive () over a chunk as passes, each step in the order processSample takes it (the clip's tanh aside, see halfPass).
    float gains[chunk], v[chunk], grids[2][chunk], shifts[2][chunk];

    for (int start = 0; start < length; start += chunk)
    {
        const int n = std::min (chunk, length - start);
        float* x = samples + start;

        for (int i = 0; i < n; ++i)
        {
            const float g = gainRamp.next();
            const float d = g * x[i] * 0.0007161f;
            gains[i] = g;
            v[i] = d * 0.82f * 1.2f;
        }

        // Grid and bias per triode half: with smoothBias on their ramps advance once per half.
        for (int i = 0; i < n; ++i)
            for (int half = 0; half < 2; ++half)
            {
                grids[half][i] = smoothBias ? gridRamp.next() : grid;
                shifts[half][i] = smoothBias ? biasRamp.next() : bias;
            }

        halfPass (v, n, grids[0], shifts[0], gridFilter1);
        for (int i = 0; i < n; ++i)
            v[i] *= 1000.0f;
        halfPass (v, n, grids[1], shifts[1], gridFilter2);
        dcBlocker.process (v, n);

        tanhBlock (v, v, n);
        for (int i = 0; i < n; ++i)
            x[i] = output (gains[i], v[i]);
    }
}

//==============================================================================
TubeChannel::TubeChannel() = default;

void TubeChannel::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    const auto fs = (float) spec.sampleRate;

    inputEQ.prepare (fs);
    outputEQ.prepare (fs);

    for (auto& stage : stages)
        stage.prepare (fs);

    sampleRate = fs;
}

void TubeChannel::setParameter (const juce::String& name, float value) noexcept
{
    for (size_t i = 0; i < std::size (settingNames); ++i)
        if (name == settingNames[i])
            setParameter ((Setting) i, value);
}

void TubeChannel::setParameter (Setting setting, float value) noexcept
{
    const auto index = (int) setting;

    if (setting <= Setting::HSGain)
    {
        const auto band = (ConsoleEQ::Band) (index % ConsoleEQ::numBands);
        constexpr int filterParameter[] = { 0, 1, 3 }; // Hz, Q, dB
        const int parameter = filterParameter[index / ConsoleEQ::numBands];
        const bool mirrored = parameter == 3;

        inputEQ.setBandParameter (band, parameter, value);
        outputEQ.setBandParameter (band, parameter, mirrored ? -value : value);
        return;
    }

    for (auto& s : stages)
    {
        switch (setting)
        {
            case Setting::bias:
                s.bias = value;
                s.biasRamp.setTarget (value);
                break;
            case Setting::grid:
                s.grid = value;
                s.gridRamp.setTarget (value);
                break;
            case Setting::tubegain:
                s.tubegain = value;
                s.tanhOfTubegain = std::tanh (value);
                break;
            case Setting::clippos: s.clippos = value; break;
            case Setting::clipneg: s.clipneg = value; break;
            case Setting::smoothBias: s.smoothBias = value == 1.0f; break;
            case Setting::dcOff1:
                s.dcOff1Cutoff = value;
                s.gridFilter1.setup (value, sampleRate);
                break;
            case Setting::dcOff2:
                s.dcOff2Cutoff = value;
                s.gridFilter2.setup (value, sampleRate);
                break;
            case Setting::dcBlock: s.dcBlocker.setParameter (0, value); break;
            case Setting::gain:
                s.gainRamp.setTarget (value > -100.0f ? std::pow (10.0f, value * 0.05f) : 0.0f);
                break;
            default: break;
        }
    }
}

void TubeChannel::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    inputEQ.process (block);

    // The two channels' tubes share nothing, so each channel runs whole.
    const auto numChannels = std::min<size_t> (block.getNumChannels(), stages.size());
    for (size_t ch = 0; ch < numChannels; ++ch)
        stages[ch].process (block.getChannelPointer (ch), (int) block.getNumSamples());

    outputEQ.process (block);
}
} // namespace ModellingDSP::BrastokDSP
