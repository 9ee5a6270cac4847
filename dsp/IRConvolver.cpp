#include "dsp/IRConvolver.h"

#include "dsp/Resample.h"

#include <cmath>

void IRConvolver::prepare (juce::dsp::ProcessSpec spec)
{
    const float previousRate = sampleRate;
    sampleRate = (float) spec.sampleRate;
    processSpec = spec;

    // A new host rate converts again from the stored source, never from the response converted for the old
    // rate. Without a stored source the engine is only prepared and converts the running response itself.
    const float sourceRate = storedSampleRate.load();

    if (loaded.load() && (double) previousRate != spec.sampleRate && sourceRate > 0.0f)
    {
        loaded = false;
        juce::AudioBuffer<float> copy (storedImpulse);
        setImpulseResponse (copy, (double) sourceRate);
        return;
    }

    convolution.prepare (spec);
}

void IRConvolver::setImpulseResponse (juce::AudioBuffer<float>& impulse, double rate)
{
    juce::AudioBuffer<float> response (std::move (impulse));

    if (maxLengthMs > 0.0f)
    {
        const int limit = (int) (maxLengthMs * (float) rate / 1000.0f);

        if (response.getNumSamples() > limit)
            response.setSize (response.getNumChannels(), std::max (limit, 0), true);
    }

    if (rate != (double) sampleRate)
    {
        juce::AudioBuffer<float> converted;
        resampleBuffer (converted, response, (float) rate, sampleRate);
        response = std::move (converted);
        rate = (double) sampleRate;
    }

    if (loaded.load())
    {
        const juce::SpinLock::ScopedLockType lock (pendingLock);
        pendingImpulse = std::move (response);
        pendingSampleRate = rate;
        hasPending = true;
        return;
    }

    // First response: the engine loads it and prepare builds it at once, so it runs from the first block.
    loadIntoEngine (std::move (response), rate);
    convolution.prepare (processSpec);
    loaded = true;
}

void IRConvolver::loadIntoEngine (juce::AudioBuffer<float>&& impulse, double rate)
{
    convolution.loadImpulseResponse (std::move (impulse), rate,
                                     juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no,
                                     normalise ? juce::dsp::Convolution::Normalise::yes
                                               : juce::dsp::Convolution::Normalise::no);
}

void IRConvolver::loadImpulseResponseFile (const juce::File& file, int maxSamples)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    loadReader (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)), maxSamples);
}

void IRConvolver::loadFromMemory (const void* data, size_t size, int maxSamples)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader;

    if (data != nullptr && size > 0)
        reader.reset (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));

    loadReader (std::move (reader), maxSamples);
}

void IRConvolver::loadReader (std::unique_ptr<juce::AudioFormatReader> reader, int maxSamples)
{
    // The header is checked before anything is allocated for the samples: user files may claim any size.
    const bool usable = reader != nullptr
                     && reader->numChannels >= 1 && (int) reader->numChannels <= maxFileChannels
                     && reader->lengthInSamples >= 0 && reader->lengthInSamples <= maxFileSamples
                     && std::isfinite (reader->sampleRate) && (int) reader->sampleRate >= 1;

    juce::AudioBuffer<float> buffer (1, 0);
    double rate = emptyResponseRate;

    if (usable)
    {
        const int length = (int) reader->lengthInSamples;
        buffer.setSize ((int) reader->numChannels, length);
        buffer.clear();
        reader->read (&buffer, 0, length, 0, true, true);
        rate = (double) (int) reader->sampleRate;
    }

    if (maxSamples >= 1)
        buffer.setSize (buffer.getNumChannels(), maxSamples, true, true);

    storedImpulse = buffer;
    storedSampleRate = (float) rate;
    setImpulseResponse (buffer, rate);
}

void IRConvolver::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto output = context.getOutputBlock();

    if (! loaded.load())
    {
        output.clear();
        return;
    }

    {
        const juce::SpinLock::ScopedTryLockType lock (pendingLock);

        if (lock.isLocked() && hasPending)
        {
            loadIntoEngine (std::move (pendingImpulse), pendingSampleRate);
            hasPending = false;
        }
    }

    ModellingDSP::BrastokDSP::processConvolutionInChunks (convolution, output, processSpec.maximumBlockSize,
                                                          context.isBypassed);

    if (doubleOutput)
        output.multiplyBy (2.0f);

    if (normalise)
        output.multiplyBy (std::sqrt (storedSampleRate.load() / sampleRate));
}
