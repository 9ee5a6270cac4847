#pragma once

// The sample steps of the biquad sections (dsp/BiquadSections.h), inline for the sources that run them in
// their sample loops. Only those sources include this header.
//
// Each step is written once over the sample type T: double for a section, or a vector of doubles of the
// vector layer (dsp/simd/FloatVectors.h, whose arithmetic operators act lane by lane) for the filters' pairs
// of sections packed in lanes (dsp/FilterLanes.cpp), so that every lane gives the section's own result.

#include "dsp/BiquadSections.h"

namespace ModellingDSP::BrastokDSP
{
// One step of a direct-form I biquad section held in `s` (b0, b1, b2, a1, a2 divided by a0; state x1, x2,
// y1, y2), in the arithmetic of the sample type T: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
template <typename T, typename Section>
inline T directFormStep (Section& s, T x) noexcept
{
    const T y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// One step of a transposed direct-form II biquad section held in `s` (state s1, s2).
template <typename T, typename Section>
inline T transposedStep (Section& s, T x) noexcept
{
    const T y = s.b0 * x + s.s1;
    s.s1 = s.b1 * x - s.a1 * y + s.s2;
    s.s2 = s.b2 * x - s.a2 * y;
    return y;
}

// One step of the state-variable section held in `s` (state ic1eq, ic2eq): its mix of the input, band and low
// outputs.
template <typename T, typename Section>
inline T stateVariableStep (Section& s, T x) noexcept
{
    const T h = x - s.ic2eq;
    const T band = s.a1 * s.ic1eq + s.a2 * h;
    const T low = s.ic2eq + s.a2 * s.ic1eq + s.a3 * h;
    s.ic1eq = 2.0 * band - s.ic1eq;
    s.ic2eq = 2.0 * low - s.ic2eq;
    return s.m0 * x + s.m1 * band + s.m2 * low;
}

inline auto BiquadSection::process (double x) noexcept
{
    return directFormStep (*this, x);
}

inline auto BiquadSection::processSample (float sample) noexcept
{
    return (float) process ((double) sample);
}

inline auto TransposedBiquad::processSample (double x) noexcept
{
    return transposedStep (*this, x);
}

inline auto StateVariableSection::processSample (double x) noexcept
{
    return stateVariableStep (*this, x);
}
} // namespace ModellingDSP::BrastokDSP
