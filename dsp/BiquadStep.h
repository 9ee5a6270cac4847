#pragma once

// The sample steps of the biquad sections (dsp/BiquadSections.h), inline for the sources that run them in
// their sample loops. Only those sources include this header.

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
    const double y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
}

inline auto StateVariableSection::processSample (double x) noexcept
{
    const double h = x - ic2eq;
    const double band = a1 * ic1eq + a2 * h;
    const double low = ic2eq + a2 * ic1eq + a3 * h;
    ic1eq = 2.0 * band - ic1eq;
    ic2eq = 2.0 * low - ic2eq;
    return m0 * x + m1 * band + m2 * low;
}
} // namespace ModellingDSP::BrastokDSP
