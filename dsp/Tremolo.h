#pragma once

#include "dsp/Filter.h"

namespace ModellingDSP::BrastokDSP
{
// Tremolo's parameters (its setParameter and getParameter take only these names).
enum class TremoloParam : int
{
    wave = 0, rate = 1, depth = 2
};

// Amplitude tremolo: the sample times a low-frequency gain that blends a triangle (wave 0) into a square
// softened by an 11.3 Hz second-order low-pass (wave 1). Parameters, each gliding over floor (0.02 x rate)
// samples (a target equal to the present one starts nothing): 0 wave 0..1; 1 rate, 0..1 mapped to
// 2.62 .. 12.98 Hz (skew 0.37977993); 2 depth 0..1. A new block is prepared for 44100 Hz.
class Tremolo : public NamedParameters<TremoloParam>
{
public:
    Tremolo();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    // The target of 0 wave, 1 rate (Hz), 2 depth.
    float getNumberedParameter (int index) const override;

    // The rate in Hz of a 0..1 control.
    static float rateFor (float control) noexcept;

    const LinearRamp& getRamp (int index) const noexcept { return index == 0 ? wave : (index == 1 ? rate : depth); }
    // Phases in cycles, 0..1; both advance together.
    float getTrianglePhase() const noexcept { return trianglePhase; }

private:
    float sampleRate = 44100.0f;
    LinearRamp rate, depth, wave;
    float squarePhase = 0.0f, trianglePhase = 0.0f;
    Filter squareSmoother;
};
} // namespace ModellingDSP::BrastokDSP
