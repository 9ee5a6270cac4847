#pragma once

#include "dsp/ValueState.h"

namespace ModellingDSP::BrastokDSP
{
// One-pole low-pass with the 3 x fs constant (unity gain at DC) as a plain record, for blocks that hold
// several without the virtual block interface and inside OnePoleLP, which wraps one in it; x - y is the
// matching high-pass. The design and the step are in dsp/OnePoleSectionStep.h, which the sources that run
// them include.
struct OnePoleSection
{
    bool operator== (const OnePoleSection&) const = default;

    float cutoff = 0.0f, w = 0.0f, inv = 0.0f, a = 0.0f, b = 0.0f, sampleRate = 0.0f, output = 0.0f, state = 0.0f;

    // cutoff in Hz (used up to 20000), rate in Hz; the state is kept.
    inline auto setup (float frequency, float fs) noexcept;

    void clear() noexcept { output = state = 0.0f; }

    inline auto process (float x) noexcept;
};

template <>
inline constexpr bool holdsOnlyValues<OnePoleSection> = valuesOnly<float>;
} // namespace ModellingDSP::BrastokDSP
