/*
 * Shifts pitch in the time domain: run writes one interleaved frame into a circular buffer and
 * reads it back at a fractional distance that changes by ratio floats per sample. When the reading
 * tap passes within a grain of a limit, startSplice correlates the sound at both ends, picks where
 * a second tap begins and sets up a cosine crossfade. The following calls of run carry out that
 * fade, after which the second position replaces the first. glideRatio can change the speed
 * meanwhile and rescales what is left of the fade.
 */
#include "dsp/PitchShifter.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
PitchShifter::PitchShifter (int length, int grainFloats)
{
    setup (length, grainFloats);
}

void PitchShifter::setup (int length, int grainFloats)
{
    // Ten floats are the five frames interpolate reads; with fewer, its single step back could not
    // wrap them.
    length = std::max (length, 10);
    grainFloats = juce::jlimit (2, length, grainFloats);

    // n: the smallest power of two at or above grain + 1024.
    const int order = (int) std::ceil (std::log2 ((double) grainFloats + 1024.0));
    // A grain of 2048 floats gives log2 (3072) = 11.58, so order 12 and 4096 floats. The room
    // beyond the grain, at least 1024 floats, holds the zeros of fillSegment.
    fftSize = 1 << order;

    auto resize = [] (std::vector<float>& v, size_t size)
    {
        if (v.size() != size)
            v.assign (size, 0.0f);
    };
    resize (buffer, (size_t) length * 2);
    resize (segment1, (size_t) fftSize * 2 + 1024);
    resize (segment2, (size_t) fftSize * 2 + 1024);
    fft = std::make_unique<vandrel::fft::RealFft> (order);
    spectra.assign ((size_t) fftSize * 2, 0.0f);

    correlate = 1;
    ratio = previousRatio = 1.0f;
    positionA = (float) (length / 2);
    positionB = -1.0f;
    writeIndex = 0;
    bufferLength = length;
    grain = (float) grainFloats;
    spliceCount = 0;
}

// The taps, the ratio, the write index and a running crossfade stay as they are.
void PitchShifter::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    std::fill (segment1.begin(), segment1.end(), 0.0f);
    std::fill (segment2.begin(), segment2.end(), 0.0f);
}

// Fourth-order Lagrange interpolation across five frames. The position counts floats, so half of
// it counts frames, and its fraction puts x between 2 and 3, the middle of the five points.
template <int channels>
void PitchShifter::interpolate (float position, float* out) const noexcept
{
    const float half = position * 0.5f;
    const float whole = std::floor (half);
    const float x = (half - whole) + 2.0f;

    // At x = 2 only w2 is non-zero and equals 1; at x = 2.5 the weights are -0.039, 0.469, 0.703,
    // -0.156 and 0.023, which sum to 1.
    const float w0 = x * (x - 1) * (x - 2) * (x - 3) / 24.0f;
    const float w1 = -x * (x - 1) * (x - 2) * (x - 4) / 6.0f;
    const float w2 = x * (x - 1) * (x - 3) * (x - 4) / 4.0f;
    const float w3 = -x * (x - 2) * (x - 3) * (x - 4) / 6.0f;
    const float w4 = (x - 1) * (x - 2) * (x - 3) * (x - 4) / 24.0f;
    const float weights[5] = { w0, w1, w2, w3, w4 };

    const long long L = bufferLength;
    // The positions stay within a buffer of the write index: one step wraps them without a division.
    long long start = (long long) writeIndex - 2 * (long long) whole - 2;
    start = start < 0 ? start + L : (start >= L ? start - L : start);
    if (start < 0 || start >= L)
    {
        // The remainder keeps the sign of start, hence the added L below.
        start %= L;
        if (start < 0)
            start += L;
    }

    // start < L and L >= 10: one step back wraps every index of the five frames.
    out[0] = out[1] = 0.0f;
    for (int k = 0; k < 5; ++k)
    {
        long long i = start + 2 * k;
        i = i >= L ? i - L : i;
        out[0] += weights[k] * buffer[(size_t) i];
        if constexpr (channels == 2)
            out[1] += weights[k] * buffer[(size_t) (i + 1 >= L ? i + 1 - L : i + 1)];
    }
    if constexpr (channels == 1)
        out[1] = out[0];
}

void PitchShifter::fillSegment (std::vector<float>& segment, int distance) noexcept
{
    // The transform reads fftSize floats: the grain, then zeros.
    const int g = (int) grain;
    std::fill (segment.begin() + g, segment.begin() + fftSize, 0.0f);
    // The double remainder also wraps a negative difference: write index 10, distance 30 and
    // length 100 give -20, then 80.
    int index = ((writeIndex - distance) % bufferLength + bufferLength) % bufferLength;
    for (int k = 0; k < g; ++k)
    {
        segment[(size_t) k] = buffer[(size_t) index];
        if (++index >= bufferLength)
            index = 0;
    }

    if (taperEnabled)
    {
        // Length of each fade in frames, at most a quarter of the grain's floats so that the two
        // ends do not overlap. The loop's test m > 1 keeps the division by m - 1 away from 0.
        const int m = std::min ((int) (grain * 0.5f * taperFraction), g / 4);
        for (int k = 0; k < m && m > 1; ++k)
        {
            const float w = (1.0f - std::cos (juce::MathConstants<float>::pi * (float) k / (float) (m - 1))) * 0.5f;
            // Frames: both floats of frame k from each end.
            for (int c = 0; c < 2; ++c)
            {
                const int head = 2 * k + c, tail = g - 2 * (k + 1) + c;
                if (head < g)
                    segment[(size_t) head] *= w;
                if (tail >= 0)
                    segment[(size_t) tail] *= w;
            }
        }
    }
}

// Finds the lag at which the sound distance2 behind the write index best matches that at
// distance1, then starts the second tap there. run calls it only while no crossfade is running.
void PitchShifter::startSplice (int distance1, int distance2) noexcept
{
    if (correlate != 0)
    {
        fillSegment (segment1, distance1);
        fillSegment (segment2, distance2);
        const int half = fftSize / 2;
        float* re1 = spectra.data();
        float* im1 = re1 + half;
        float* re2 = im1 + half;
        float* im2 = re2 + half;
        fft->forward (segment1.data(), re1, im1);
        fft->forward (segment2.data(), re2, im2);

        // segment 2 x conj (segment 1), bin by bin; bin 0 packs the real DC and Nyquist bins.
        re2[0] *= re1[0];
        im2[0] *= im1[0];
        for (int k = 1; k < half; ++k)
        {
            const float ar = re2[k], ai = im2[k], br = re1[k], bi = im1[k];
            re2[k] = ar * br + ai * bi;
            im2[k] = ai * br - ar * bi;
        }
        // The unscaled inverse: a positive factor leaves the peak where it is. Where two lags tie within
        // the transform's rounding (about 1e-6 of the peak; some 1 splice in 2,000 on a steady tone) the
        // choice between them, one frame apart, rests on that rounding.
        fft->inverse (re2, im2, segment2.data());

        const int g = (int) grain;
        if (g > 17)
        {
            // Candidate lags are even, whole frames, so left and right keep their places. A grain
            // of 1000 floats tries lags 0 to 982; on equal scores the smaller lag stays.
            const int end = std::min (2 * std::max (g / 2, 9) - 16, fftSize - 1);
            int best = 0;
            float bestValue = segment2[0] + segment2[1];
            for (int i = 2; i < end; i += 2)
            {
                const float value = segment2[(size_t) i] + segment2[(size_t) (i + 1)];
                if (value > bestValue)
                {
                    bestValue = value;
                    best = i;
                }
            }
            spliceOffset = std::max (best, 0);
        }
    }
    else
    {
        spliceOffset = 0;
    }

    // At |ratio| of 1.1 or more the old tap drifts about one grain during the fade: grain 1000 at
    // ratio 2 gives 500 samples. The minimum of 2 keeps length - 1 above 0.
    const int length = std::max (2, (int) (grain / std::max (std::abs (ratio), 1.1f)));
    crossfadeLength = (float) length;
    crossfadeRemaining = length;
    const float theta = juce::MathConstants<float>::pi / (float) (length - 1);
    oscillatorCoefficient = 2.0f * std::cos (theta);
    // The recursion in run starts from cos (theta) and cos (2 theta), so its first result is 1 and
    // its last, length - 1 steps on, is -1: tap A fades from full to nothing.
    oscillator1 = std::sin (juce::MathConstants<float>::halfPi - theta);
    oscillator2 = std::sin (juce::MathConstants<float>::halfPi - 2.0f * theta);
    positionB = (float) (distance2 - spliceOffset);
    crossfading = 1.0f;
    ++spliceCount;
}

void PitchShifter::process (float left, float right) noexcept
{
    run<2> (left, right);
}

void PitchShifter::processMono (float x) noexcept
{
    // Frames then start on even floats, whose two floats hold the same value: one channel gives both.
    if ((bufferLength & 1) == 0)
        run<1> (x, x);
    else
        run<2> (x, x);
}

template <int channels>
void PitchShifter::run (float left, float right) noexcept
{
    positionA -= ratio;
    if (crossfadeRemaining < 1)
    {
        // positionB was already advanced after its last read, so it is the right position for this
        // sample. Setting the counter to 1 keeps this branch from repeating.
        crossfading = 0.0f;
        crossfadeRemaining = 1;
        positionA = positionB;
    }

    buffer[(size_t) writeIndex] = left;
    buffer[(size_t) writeIndex + 1] = right;
    writeIndex += 2;
    if (writeIndex >= bufferLength)
        writeIndex = 0;

    interpolate<channels> (positionA, tapA);

    if (crossfading != 0.0f)
    {
        interpolate<channels> (positionB, tapB);
        positionB -= ratio;
        const float s = oscillatorCoefficient * oscillator1 - oscillator2;
        oscillator2 = oscillator1;
        oscillator1 = s;
        // Rounding, or a coefficient changed in mid-fade by glideRatio, can carry s slightly
        // outside -1..1.
        crossfadeGain = juce::jlimit (0.0f, 1.0f, (s + 1.0f) * 0.5f);
        --crossfadeRemaining;
        outputLeft = crossfadeGain * tapA[0] + (1.0f - crossfadeGain) * tapB[0];
        outputRight = channels == 1 ? outputLeft : crossfadeGain * tapA[1] + (1.0f - crossfadeGain) * tapB[1];
        return;
    }

    outputLeft = tapA[0];
    outputRight = tapA[1];

    const int g = (int) grain;
    // At a ratio of 0 or less the tap can only fall behind, so it jumps from the far end to the
    // near one; a positive ratio closes in on the write index and jumps the other way.
    if (ratio <= 0.0f && positionA > (float) (bufferLength - g))
        startSplice (bufferLength - g, g);
    else if (ratio > 0.0f && positionA < grain)
        startSplice (g, bufferLength - g);
}

void PitchShifter::glideRatio (float target) noexcept
{
    ratio = 0.001f * target + 0.999f * ratio;

    // One step moves the ratio by a thousandth of its distance to the target, so the fade is
    // rescaled only while that distance exceeds about 0.1.
    if (std::abs (ratio - previousRatio) > 0.0001f && crossfadeRemaining > 0)
    {
        const float newLength = grain / std::max (std::abs (ratio), 1.1f) - 16.0f;
        // Before the first crossfade there is no length to scale from.
        if (crossfadeLength > 0.0f && newLength > 1.0f)
        {
            // With grain 1000 and ratio 2 the new length is 484; 300 samples left of a 909-sample
            // fade become 159.
            const float scaled = newLength / crossfadeLength * (float) crossfadeRemaining;
            crossfadeRemaining = (int) juce::jlimit (0.0f, 1.0e9f, scaled);
            oscillatorCoefficient = 2.0f * std::cos (juce::MathConstants<float>::pi / (newLength - 1.0f));
            crossfadeLength = newLength;
        }
    }
    previousRatio = ratio;
}
} // namespace ModellingDSP::BrastokDSP
