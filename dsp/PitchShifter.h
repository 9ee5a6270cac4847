#pragma once

#include "dsp/simd/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace ModellingDSP::BrastokDSP
{
// Time-domain stereo pitch shifter: two read taps move through a circular buffer of interleaved frames at
// speed 1 + ratio / 2 (ratio 2: an octave up, -1: an octave down, 0: no shift). When the active tap nears an
// end of the buffer a second tap takes over through a raised-cosine crossfade, at a splice point chosen by
// FFT cross-correlation. Buffers are sized by setup; process never allocates.
class PitchShifter
{
public:
    // bufferLength and grain in floats (two per frame), both even.
    PitchShifter (int bufferLength, int grain);

    // [not on the audio thread] Sizes the buffers (a buffer whose size is unchanged keeps its content),
    // builds the FFT and restarts the taps. Allocates.
    void setup (int bufferLength, int grain);

    // [audio thread] One frame in; the result is in outputLeft and outputRight.
    void process (float left, float right) noexcept;
    // [audio thread] process (x, x), computing the one channel that gives both outputs.
    void processMono (float x) noexcept;

    // [audio thread] Glides the ratio one step towards target (one-pole 0.999 per sample) and rescales a
    // running crossfade to the new speed.
    void glideRatio (float target) noexcept;

    // Clears the circular buffer and both correlation segments.
    void clear() noexcept;

    int getFftSize() const noexcept { return fftSize; }
    int getSegmentLength() const noexcept { return (int) segment1.size(); }
    int getCircularBufferFloats() const noexcept { return (int) buffer.size(); }

    float taperFraction = 0.0f;
    bool taperEnabled = false;
    float positionA = 0.0f;  // floats behind the write index
    float positionB = -1.0f;
    float grain = 0.0f;      // floats
    float previousRatio = 1.0f, ratio = 1.0f;
    int correlate = 1;
    int crossfadeRemaining = 0; // samples
    int writeIndex = 0;
    int bufferLength = 0;    // floats used of the circular buffer
    float outputLeft = 0.0f, outputRight = 0.0f;
    float crossfadeGain = 0.0f, oscillatorCoefficient = 0.0f, oscillator1 = 0.0f, oscillator2 = 0.0f;
    float crossfading = 0.0f;
    int spliceOffset = 0;
    float crossfadeLength = 0.0f; // samples
    float tapA[2] {}, tapB[2] {};
    int spliceCount = 0; // splices started since setup

private:
    template <int channels>
    void run (float left, float right) noexcept;
    template <int channels>
    void interpolate (float position, float* out) const noexcept;
    void startSplice (int distance1, int distance2) noexcept;
    void fillSegment (std::vector<float>& segment, int distance) noexcept;

    int fftSize = 0;
    std::unique_ptr<vandrel::fft::RealFft> fft;
    std::vector<float> buffer, segment1, segment2;
    std::vector<float> spectra; // both segments' packed spectra: re 1, im 1, re 2, im 2, fftSize / 2 each
};
} // namespace ModellingDSP::BrastokDSP
