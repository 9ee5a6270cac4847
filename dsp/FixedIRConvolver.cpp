#include "dsp/FixedIRConvolver.h"

#include "dsp/Resample.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
FixedIRConvolver::FixedIRConvolver (const float* tableData, int irALengthToUse)
    : irALength (juce::jlimit (1, irBOffset, irALengthToUse)),
      irA (1, irALength),
      irB (1, irBLength),
      table (1, tableSize)
{
    table.copyFrom (0, 0, tableData, tableSize);
    irA.clear();
    irB.clear();
}

FixedIRConvolver::FixedIRConvolver (const float* tableData)
    : FixedIRConvolver (tableData, irBOffset)
{
}

juce::AudioBuffer<float> FixedIRConvolver::resampleImpulse (const juce::AudioBuffer<float>& impulse, float hostRate)
{
    juce::AudioBuffer<float> out;
    resampleBuffer (out, impulse, tableRate, hostRate);
    return out;
}

void FixedIRConvolver::prepare (double newSampleRate, const juce::dsp::ProcessSpec& spec)
{
    hostSpec = convolutionSpec (spec);
    sampleRate = (float) newSampleRate;

    irA.setSize (1, irALength);
    irB.setSize (1, irBLength);
    irA.copyFrom (0, 0, table, 0, 0, irALength);
    irB.copyFrom (0, 0, table, 0, irBOffset, irBLength);

    gain = table.getSample (0, tableSize - 1);

    auto resampledA = resampleImpulse (irA, sampleRate);
    auto resampledB = resampleImpulse (irB, sampleRate);

    const auto normaliseOption = normalise ? juce::dsp::Convolution::Normalise::yes
                                           : juce::dsp::Convolution::Normalise::no;

    // Loading before prepare makes each engine build its response at once, so it is active from the first
    // block instead of after the background loader's turn.
    engineA.loadImpulseResponse (std::move (resampledA), newSampleRate, juce::dsp::Convolution::Stereo::no,
                                 juce::dsp::Convolution::Trim::no, normaliseOption);
    engineA.prepare (hostSpec);
    engineA.reset();

    engineB.loadImpulseResponse (std::move (resampledB), newSampleRate, juce::dsp::Convolution::Stereo::no,
                                 juce::dsp::Convolution::Trim::no, normaliseOption);
    engineB.prepare (hostSpec);

    engineA.reset();
}

float FixedIRConvolver::rateCompensation() const noexcept
{
    return std::sqrt (tableRate / sampleRate);
}

void FixedIRConvolver::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto block = context.getOutputBlock();
    processConvolutionInChunks (engineB, block, hostSpec.maximumBlockSize, context.isBypassed);
    if (block.getNumSamples() > 0)
        block.multiplyBy (rateCompensation() * outputLevel);
}

void FixedIRConvolver::processIrA (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto block = context.getOutputBlock();
    processConvolutionInChunks (engineA, block, hostSpec.maximumBlockSize, context.isBypassed);
    if (block.getNumSamples() > 0)
        block.multiplyBy (rateCompensation());
}
} // namespace ModellingDSP::BrastokDSP
