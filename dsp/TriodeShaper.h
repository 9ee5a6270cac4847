#pragma once

// The triode's piecewise shaper and its normalised tanh, for the sources that run them: the tube's shaper
// mode 0 (dsp/Tube.cpp and its lanes, dsp/TubeLanes.cpp) and the amp core's triode halves (dsp/AmpCore.cpp).

#include "dsp/simd/VectorTanh.h" // tanhFloat

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
// tanh (k x) / tanh (k) with tanhK = tanh (k) computed when the drive is set; at k = 0 (0 / 0) x itself, the
// limit.
inline float normalisedTanh (float x, float k, float tanhK) noexcept { return k == 0.0f ? x : tanhFloat (k * x) / tanhK; }

// The piecewise shaper with its settings copied out, so that a sample loop keeps them in registers: straight
// up to the bias, a cubic from the bias up to the ceiling, the ceiling above it; below 0 the normalised tanh
// of the drive down to the floor, the floor below it.
struct TriodeShaper
{
    float bias, ceiling, floor, drive, tanhOfDrive;

    float operator() (float u) const noexcept
    {
        if (u > bias)
        {
            if (u > ceiling)
                return ceiling;

            const double d = ceiling > 1.0f ? (double) ceiling - bias : 1.0;
            const double w = ((double) u - bias) / d;
            return (float) (bias + ((double) ceiling - bias) * 1.5 * w * (1.0 - w * w / 3.0));
        }

        if (u > 0.0f)
            return u;

        if (u < floor)
            return floor;

        const float d = floor < -1.0f ? std::abs (floor) : 1.0f;
        return std::abs (floor) * normalisedTanh (u / d, drive, tanhOfDrive);
    }
};
} // namespace ModellingDSP::BrastokDSP
