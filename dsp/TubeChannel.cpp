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

void TubeStage::process (float* samples, int length) noexcept
{
    constexpr int piece = 64;
    float gains[piece], saturated[piece];

    for (int start = 0; start < length; start += piece)
    {
        const int n = std::min (piece, length - start);
        float* x = samples + start;
        for (int i = 0; i < n; ++i)
            saturated[i] = drive (x[i], gains[i]);
        tanhBlock (saturated, saturated, n);
        for (int i = 0; i < n; ++i)
            x[i] = output (gains[i], saturated[i]);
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
