#pragma once

#include "dsp/OnePoleCoefficients.h"
#include "dsp/ValueState.h"

#include <algorithm>

namespace ModellingDSP::BrastokDSP
{
// One-pole low-pass with the 3 x fs constant (unity gain at DC) as a plain record, for blocks that hold
// several without the virtual block interface; x - y is the matching high-pass.
struct OnePoleSection
{
    bool operator== (const OnePoleSection&) const = default;

    float cutoff = 0.0f, w = 0.0f, inv = 0.0f, a = 0.0f, b = 0.0f, sampleRate = 0.0f, output = 0.0f, state = 0.0f;

    // cutoff in Hz (used up to 20000), rate in Hz; the state is kept.
    void setup (float frequency, float fs) noexcept
    {
        cutoff = std::min (frequency, 20000.0f);
        w = 6.2831855f * cutoff;
        const auto k = onePoleCoefficients (w, fs);
        inv = k.inv;
        a = k.a;
        b = k.b;
        sampleRate = fs;
    }

    void clear() noexcept { output = state = 0.0f; }

    float process (float x) noexcept
    {
        const float y = a * state + b * (2.0f * x);
        state = output = y;
        return y;
    }
};

template <>
inline constexpr bool holdsOnlyValues<OnePoleSection> = valuesOnly<float>;
} // namespace ModellingDSP::BrastokDSP
