#include "dsp/FixedIRConvolver.h"
#include "dsp/FirKernel.h"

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
    // Small host blocks run the same responses as FIRs; the engines stay loaded for larger ones (and for
    // the cases where the engine would still convert or normalise the response).
    direct = hostSpec.maximumBlockSize <= maxDirectBlock && ! normalise && newSampleRate == hostSpec.sampleRate;
    avx2 = vandrel::fir::avx2Supported();
    if (direct)
    {
        const int maxBlock = (int) std::max<juce::uint32> (1, hostSpec.maximumBlockSize);
        directA.prepare (resampledA, maxBlock);
        directB.prepare (resampledB, maxBlock);
        scratch.assign ((size_t) vandrel::fir::paddedFrames (maxBlock), 0.0f);
    }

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

void FixedIRConvolver::DirectFir::prepare (const juce::AudioBuffer<float>& response, int maxBlock)
{
    const int n = std::max (1, response.getNumSamples());
    taps.assign ((size_t) n, 0.0f);
    for (int k = 0; k < response.getNumSamples(); ++k)
        taps[(size_t) (n - 1 - k)] = response.getSample (0, k);
    for (auto& h : history)
        h.assign ((size_t) (n - 1 + vandrel::fir::paddedFrames (maxBlock)), 0.0f);
}

void FixedIRConvolver::DirectFir::reset() noexcept
{
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);
}

void FixedIRConvolver::DirectFir::feed (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const int n = (int) block.getNumSamples();
    const auto past = (long) taps.size() - 1;
    for (size_t c = 0; c < std::min<size_t> (2, block.getNumChannels()); ++c)
    {
        auto& h = history[c];
        const float* x = block.getChannelPointer (c);
        std::copy (x, x + n, h.begin() + past);
        std::copy (h.begin() + n, h.begin() + n + past, h.begin());
    }
}

void FixedIRConvolver::DirectFir::process (juce::dsp::AudioBlock<float> block, float* out, bool useAvx2) noexcept
{
    const int n = (int) block.getNumSamples();
    const auto past = (long) taps.size() - 1;
    for (size_t c = 0; c < std::min<size_t> (2, block.getNumChannels()); ++c)
    {
        auto& h = history[c];
        float* x = block.getChannelPointer (c);
        std::copy (x, x + n, h.begin() + past);
        vandrel::fir::run (useAvx2, taps.data(), (int) taps.size(), 0.0f, h.data(), out, vandrel::fir::paddedFrames (n));
        std::copy (out, out + n, x);
        std::copy (h.begin() + n, h.begin() + n + past, h.begin());
    }
}

void FixedIRConvolver::runEngine (juce::dsp::Convolution& engine, DirectFir& fir,
                                  const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto block = context.getOutputBlock();
    if (! direct)
    {
        processConvolutionInChunks (engine, block, hostSpec.maximumBlockSize, context.isBypassed);
        return;
    }

    // A bypassed block passes as it is (at once: no engine crossfade), the FIRs' history still following it.
    const size_t chunk = std::max<size_t> (1, hostSpec.maximumBlockSize);
    for (size_t start = 0; start < block.getNumSamples(); start += chunk)
    {
        auto part = block.getSubBlock (start, std::min (chunk, block.getNumSamples() - start));
        if (context.isBypassed)
            fir.feed (part);
        else
            fir.process (part, scratch.data(), avx2);
    }
}

void FixedIRConvolver::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto block = context.getOutputBlock();
    runEngine (engineB, directB, context);
    if (block.getNumSamples() > 0)
        block.multiplyBy (rateCompensation() * outputLevel);
}

void FixedIRConvolver::processIrA (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto block = context.getOutputBlock();
    runEngine (engineA, directA, context);
    if (block.getNumSamples() > 0)
        block.multiplyBy (rateCompensation());
}
} // namespace ModellingDSP::BrastokDSP
