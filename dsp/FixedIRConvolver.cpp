/*
 * Plays two short responses cut from one table, each through its own partitioned engine. prepare
 * does the allocating work and has to come first: it copies the responses out of the table,
 * resamples them, loads the engines and sizes the scratch buffer. On the audio thread processIrA
 * and process share run, which feeds an engine in chunks no longer than the prepared block, and
 * then scale the block by a factor that depends on the rate.
 */
#include "dsp/FixedIRConvolver.h"

#include "dsp/Resample.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
// irALength is declared before irA, so the limited length is already set when irA is sized: 0
// becomes 1 and 5000 becomes 1024.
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

juce::AudioBuffer<float> FixedIRConvolver::playingResponse (juce::AudioBuffer<float> response, double rate,
                                                            double specRate, bool normaliseIt)
{
    if (rate != specRate)
    {
        // The framework engine's own conversion (a linear-interpolating resampler), kept so that an owner
        // passing a rate other than its spec's hears what it did before.
        const double ratio = rate / specRate;
        // The source reads response's own memory without a copy, so response must stay untouched
        // until the resampler has filled converted.
        juce::MemoryAudioSource source (response, false);
        juce::ResamplingAudioSource resampler (&source, false, response.getNumChannels());
        // A ratio of 2 (96000 to 48000) turns 1000 samples into 500; a very short response still
        // keeps one.
        const int size = juce::roundToInt (std::max (1.0, response.getNumSamples() / ratio));
        resampler.setResamplingRatio (ratio);
        resampler.prepareToPlay (size, rate);
        juce::AudioBuffer<float> converted (response.getNumChannels(), size);
        resampler.getNextAudioBlock ({ &converted, 0, size });
        response = std::move (converted);
    }

    const int n = response.getNumSamples();
    if (normaliseIt)
    {
        // The loudest channel's energy sets one gain for all.
        float energy = 0.0f;
        for (int c = 0; c < response.getNumChannels(); ++c)
            energy = std::max (energy, responseEnergy (response.getReadPointer (c), n));
        const float factor = normalisationGain (energy);
        for (int c = 0; c < response.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (response.getWritePointer (c), factor, n);
    }
    else
    {
        // Going from 96000 to 48000 leaves half as many samples, whose sum is about half; the
        // factor 2 makes up for it. At equal rates the factor is 1.
        response.applyGain ((float) (rate / specRate));
    }
    return response;
}

int FixedIRConvolver::tailPartitionFor (int maxBlock, int length) noexcept
{
    // A maxBlock of 16 gives a head of 16, so a length of 1024 exceeds 32 * 16 = 512 and gets a
    // tail partition of 128; a maxBlock of 512 raises the limit to 16384 and the same response
    // gets none.
    const int head = std::max (8, (int) juce::nextPowerOfTwo (std::max (1, maxBlock)));
    return length <= 32 * head ? 0 : std::max (128, 8 * head);
}

void FixedIRConvolver::prepare (double newSampleRate, const juce::dsp::ProcessSpec& spec)
{
    hostSpec = convolutionSpec (spec);
    sampleRate = (float) newSampleRate;

    irA.setSize (1, irALength);
    irB.setSize (1, irBLength);
    // Both are cut afresh from the table, which stays at 44.1 kHz, so a repeated prepare never
    // resamples a resampled response.
    irA.copyFrom (0, 0, table, 0, 0, irALength);
    irB.copyFrom (0, 0, table, 0, irBOffset, irBLength);

    gain = table.getSample (0, tableSize - 1);

    // normalise is read here, so a later change waits for the next prepare.
    const auto responseA = playingResponse (resampleImpulse (irA, sampleRate), newSampleRate, hostSpec.sampleRate, normalise);
    const auto responseB = playingResponse (resampleImpulse (irB, sampleRate), newSampleRate, hostSpec.sampleRate, normalise);
    playingLengthA = responseA.getNumSamples();
    playingLengthB = responseB.getNumSamples();

    const int maxBlock = (int) std::max<juce::uint32> (1, hostSpec.maximumBlockSize);
    engineA.prepare (responseA.getReadPointer (0), playingLengthA, maxBlock, tailPartitionFor (maxBlock, playingLengthA));
    engineB.prepare (responseB.getReadPointer (0), playingLengthB, maxBlock, tailPartitionFor (maxBlock, playingLengthB));
    scratch.assign ((size_t) maxBlock, 0.0f);
}

float FixedIRConvolver::rateCompensation() const noexcept
{
    return std::sqrt (tableRate / sampleRate);
}

void FixedIRConvolver::run (vandrel::PartitionedConvolution& engine, const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // A bypassed block passes as it is (at once, no crossfade), the history still following it. Channels
    // from index 2 on are left as they are.
    auto block = context.getOutputBlock();
    const size_t channels = std::min<size_t> (2, block.getNumChannels());
    const size_t chunk = std::max<size_t> (1, hostSpec.maximumBlockSize);
    for (size_t start = 0; start < block.getNumSamples(); start += chunk)
    {
        // With a maximum of 512, a block of 1200 samples runs as 512, 512 and 176; scratch holds
        // one such chunk.
        const auto n = std::min (chunk, block.getNumSamples() - start);
        float* x[2] = { block.getChannelPointer (0) + start, channels > 1 ? block.getChannelPointer (1) + start : nullptr };
        // When bypassed, both channels write over the one scratch buffer, since only the engine's
        // history is wanted.
        float* out[2] = { context.isBypassed ? scratch.data() : x[0], context.isBypassed ? scratch.data() : x[1] };
        // Two channels run in step: the response spectra are read once for both.
        if (channels > 1)
            engine.processPair (x[0], x[1], out[0], out[1], (int) n);
        else if (channels == 1)
            engine.process (0, x[0], out[0], (int) n);
    }
}

void FixedIRConvolver::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto block = context.getOutputBlock();
    run (engineB, context);
    // At 88200 Hz the factor is sqrt (0.5) * 0.425, about 0.30; at 44100 Hz it is 0.425.
    if (block.getNumSamples() > 0)
        block.multiplyBy (rateCompensation() * outputLevel);
}

void FixedIRConvolver::processIrA (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto block = context.getOutputBlock();
    run (engineA, context);
    if (block.getNumSamples() > 0)
        block.multiplyBy (rateCompensation());
}
} // namespace ModellingDSP::BrastokDSP
