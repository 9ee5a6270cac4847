#include "dsp/OneShotConvolution.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

float convolutionNormalisationFactor (const float* samples, int numSamples) noexcept
{
    // Summed in float, in order, as the framework sums.
    float sum = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        sum += samples[i] * samples[i];

    return sum < 1e-8f ? 1.0f : 0.125f / std::sqrt (sum);
}

void convolveOneShot (juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& impulse, bool normalise)
{
    const int length = target.getNumSamples();
    const int irLength = impulse.getNumChannels() > 0 ? impulse.getNumSamples() : 0;

    if (target.getNumChannels() != 1)
        target.setSize (1, length, true, false, true);

    if (length < 1)
        return;

    if (irLength < 1)
    {
        target.clear();
        return;
    }

    const float gain = normalise ? convolutionNormalisationFactor (impulse.getReadPointer (0), irLength) : 1.0f;

    // Circular convolution of a size that holds the whole linear result, so none of it wraps onto the part kept.
    int order = 1;
    while ((1 << order) < length + irLength - 1)
        ++order;
    const int size = 1 << order;

    juce::dsp::FFT fft (order);
    std::vector<float> a ((size_t) size * 2, 0.0f), b ((size_t) size * 2, 0.0f);
    std::copy_n (target.getReadPointer (0), length, a.begin());
    std::copy_n (impulse.getReadPointer (0), irLength, b.begin());

    fft.performRealOnlyForwardTransform (a.data(), true);
    fft.performRealOnlyForwardTransform (b.data(), true);

    // Bins 0 .. size / 2 as interleaved complex pairs; the inverse ignores the rest.
    for (int k = 0; k <= size / 2; ++k)
    {
        const float re = a[(size_t) (2 * k)] * b[(size_t) (2 * k)] - a[(size_t) (2 * k + 1)] * b[(size_t) (2 * k + 1)];
        const float im = a[(size_t) (2 * k)] * b[(size_t) (2 * k + 1)] + a[(size_t) (2 * k + 1)] * b[(size_t) (2 * k)];
        a[(size_t) (2 * k)] = re;
        a[(size_t) (2 * k + 1)] = im;
    }

    fft.performRealOnlyInverseTransform (a.data());

    auto* out = target.getWritePointer (0);
    for (int i = 0; i < length; ++i)
        out[i] = a[(size_t) i] * gain;
}
