#pragma once

#include "dsp/LinearRamp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace ModellingDSP::BrastokDSP
{
// Six first-order all-pass stages (trapezoidal form) swept together by a triangle LFO, with feedback from the
// last stage's output to the input and a dry/wet mix of the framework's mixer (linear rule).
//
// The LFO runs at `rate` Hz and is sampled every fourth sample: at those points the stages get the cutoff
// 20 x (fmax / 20)^v, v = LFO x amplitude + normalised centre clamped to 0..1, fmax = min (20000, 0.49 x rate);
// the LFO amplitude (depth x 0.5) glides over 50 ms, each channel's feedback gain over 50 ms per sample. The
// update points continue across blocks, so the output does not depend on how a signal is cut into blocks.
//
// Settings are plain members; updateParameters applies them. setCentreFrequency normalises the centre with
// the rate of the moment (44100 Hz before any prepare), and prepare keeps that value.
template <typename SampleType>
class Phaser
{
public:
    static constexpr int numStages = 6;
    static constexpr int updateInterval = 4; // samples per LFO point

    Phaser();

    SampleType rate = 1;      // LFO, Hz
    SampleType depth = 0.5;   // 0..1
    SampleType feedback = 0;  // -1..1
    SampleType mix = 0.5;     // wet proportion, 0..1

    // Hz; stores log10 (centre / 20) / log10 (fmax / 20) with the present rate.
    void setCentreFrequency (SampleType hz) noexcept;
    SampleType getCentreFrequency() const noexcept { return centreFrequency; }
    SampleType getNormalisedCentre() const noexcept { return normalisedCentre; }

    // [audio thread] The settings take effect: LFO frequency, amplitude target depth x 0.5, the mixer's wet
    // proportion (clamped to 0..1) and every channel's feedback target.
    void updateParameters() noexcept;

    // Stores the rate and sizes the per-channel state, the LFO buffer and the mixer for the largest block.
    // Allocates: not on the audio thread. Clears every state.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // [audio thread] In place; at most the prepared block size and channel count.
    void process (const juce::dsp::AudioBlock<SampleType>& block) noexcept;

    // The sweep's top: min (20000, 0.49 x the prepared rate), Hz.
    SampleType getMaximumFrequency() const noexcept;
    // The stages' cutoff of the last update point, Hz.
    SampleType getCutoff() const noexcept { return cutoff; }
    SampleType getLfoAmplitude() const noexcept { return (SampleType) amplitude.getCurrent(); }

private:
    void setCutoff (SampleType hz) noexcept;

    double sampleRate = 44100.0;
    SampleType centreFrequency = 1300, normalisedCentre = 0;

    SampleType lfoPhase = 0;          // radians, 0..2 pi
    LinearRamp amplitude;             // per update point
    std::vector<LinearRamp> feedbackGain;
    std::vector<SampleType> lastOutput;
    std::vector<std::array<SampleType, numStages>> stageState;

    SampleType cutoff = 1300;
    SampleType coefficient = 0;       // G / (1 + G), G = tan (pi fc / rate)
    std::vector<SampleType> pointCoefficients, pointCutoffs;
    int counter = 0;                  // 0..3, position in the update interval
    size_t maximumBlock = 0;

    juce::dsp::DryWetMixer<SampleType> mixer;
};
} // namespace ModellingDSP::BrastokDSP
