#pragma once

// OnePoleSection's design and step, inline for the sources that run them. Only those sources include this
// header.

#include "dsp/OnePoleCoefficients.h"
#include "dsp/OnePoleSection.h"

#include <algorithm>

namespace ModellingDSP::BrastokDSP
{
inline auto OnePoleSection::setup (float frequency, float fs) noexcept
{
    cutoff = std::min (frequency, 20000.0f);
    w = 6.2831855f * cutoff;
    const auto k = onePoleCoefficients (w, fs);
    inv = k.inv;
    a = k.a;
    b = k.b;
    sampleRate = fs;
}

inline auto OnePoleSection::process (float x) noexcept
{
    const float y = a * state + b * (2.0f * x);
    state = output = y;
    return y;
}
} // namespace ModellingDSP::BrastokDSP
