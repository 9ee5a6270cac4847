#pragma once

#include "dsp/PitchShifter.h"
#include "dsp/ReverbTank.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace ModellingDSP::BrastokDSP
{
// One plate tank and one pitch shifter: the shifter in the tank's feedback path (shimmer, mode false) or in
// front of the tank (mode true), mixed with the dry input. The pedals keep one per channel.
class ShimmerReverb
{
public:
    ShimmerReverb();

    // [host's preparing thread] Allocates (shifter buffers of 90 ms, grain of 24 ms).
    void prepare (float sampleRate);

    // [audio thread] channel 0 takes the tank's left output, channel 1 its right.
    float processSample (int channel, float x) noexcept;

    // [audio thread] processSample (0, left[i]) on `a` and processSample (1, right[i]) on `b` for i < n, in
    // place. Pitch first (both in mode true), the shifters run ahead over each chunk and the tanks after them
    // as a pair; otherwise the engines run in one loop, their tanks' lines asked for a chunk ahead. The same
    // values as the sample calls.
    static void processPair (ShimmerReverb& a, float* left, ShimmerReverb& b, float* right, int n) noexcept;

    // Maps the pedals' 0..1 decay control to 2..90, centre 60.
    juce::NormalisableRange<float> decayRange;
    float amount = 0.5f;
    bool mode = false;
    float mix = 0.5f;
    float feedbackSample = 0.0f;
    float unusedSetting = 0.2f, decaySetting = 60.0f, sizeSetting = 70.0f, toneSetting = 85.0f; // 0..100
    float sampleRate = 44100.0f;
    ReverbTank tank;
    float targetRatio = 2.0f;
    PitchShifter shifter;

private:
    // Shimmer mode, after the tank gave left and right for input x: the shifter and the feedback, then the
    // channel's mix.
    float feedbackOutput (int channel, float x, float left, float right) noexcept;

public:
    static int bufferFloatsFor (float fs) noexcept { return 2 * (int) (fs * 90.0f / 1000.0f); }
    static int grainFloatsFor (float fs) noexcept { return 2 * (int) (fs * 24.0f / 1000.0f); }
};
} // namespace ModellingDSP::BrastokDSP
