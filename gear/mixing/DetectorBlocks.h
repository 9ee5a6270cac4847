#pragma once

#include "dsp/BiquadSections.h"

#include <cmath>

// Blocks of the transient detectors of the drum gate and the transient shaper.
namespace Mixing
{
// One biquad with its cookbook design (designBiquad type, frequency, q, gain 0, rate), run in double.
struct DesignedBiquad
{
    int type = 0;
    double frequency = 1000.0, q = 0.7, sampleRate = 44100.0;
    ModellingDSP::BrastokDSP::BiquadSection section {};

    void design() noexcept { ModellingDSP::BrastokDSP::designBiquad (section, type, frequency, sampleRate, q, 0.0); }
    inline auto processSample (double x) noexcept;
};

// A one-pole envelope: env = (1 - e) x + e env with e = exp (-1 / (time x rate / 1000)).
struct OnePoleEnvelope
{
    double timeMs = 1.0, coefficient = 0.0, value = 0.0;

    void prepare (double sampleRate) noexcept { coefficient = std::exp (-1.0 / (timeMs * sampleRate / 1000.0)); }
    double process (double x) noexcept { return value = (1.0 - coefficient) * x + coefficient * value; }
};
} // namespace Mixing
