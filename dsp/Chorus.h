#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/SingleSampleProcess.h"

#include <juce_dsp/juce_dsp.h>

namespace ModellingDSP::BrastokDSP
{
// Chorus's parameters (its setParameter and getParameter take only these names).
enum class ChorusParam : int
{
    baseDelay = 0, rate = 1, depth = 2, mix = 3, feedback = 4, width = 5, tone = 6, lfoOffset = 7, lfoShape = 8,
    voices = 9
};

// One to three modulated taps of one delay line with negative feedback (the fed-back sample is
// soft-limited above full scale, so the loop stays bounded for every voices and feedback setting), a
// tilt tone around a 600 Hz one-pole and a constant-power dry/wet mix. Parameters (indices outside 0..9 ignored):
// 0 base delay ms, 1 LFO rate Hz, 2 depth, 3 mix, 4 feedback, 5 width in samples, 6 tone (0.5 flat),
// 7 LFO offset (sine phase / triangle level, cycles), 8 LFO shape (0 triangle, 1 sine), 9 voices.
// 0, 1, 2, 6, 7, 8 glide over floor (0.02 x fs) samples; the others apply at once.
class Chorus : public NamedParameters<ChorusParam>
{
public:
    Chorus();

    // Allocates the delay line (one second): not on the audio thread.
    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    // Current value of a parameter (a ramp's present value).
    float getNumberedParameter (int index) const override;

    // Toned wet signal of the last sample (fed back on the next one).
    float getLastOutput() const noexcept { return lastOutput; }
    int getMaxDelaySamples() const noexcept { return maxDelaySamples; }

private:
    int voices = 1;
    float lastOutput = 0.0f;

    // 600 Hz one-pole low-pass of the tone stage (3 x fs form).
    float toneW = 3769.9114f, toneInv = 0.0f, toneA = 0.0f, toneB = 0.0f;
    float toneState = 0.0f;

    float sampleRate = 44100.0f;
    float width = 20.0f;
    LinearRamp rate, depth, baseDelay, tone, lfoOffset, lfoShape;
    float feedback = 0.0f;
    float mix = 0.5f;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line;
    int maxDelaySamples = 0;
    float sinePhase = 0.0f, trianglePhase = 0.0f; // cycles, 0..1
};
} // namespace ModellingDSP::BrastokDSP
