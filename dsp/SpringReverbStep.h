#pragma once

// The sample steps of the spring reverb's envelope band-pass and spring delay, inline for the sources that
// run them in their sample loops. Only those sources include this header.

#include "dsp/BiquadStep.h"
#include "dsp/SpringReverb.h"

namespace ModellingDSP::BrastokDSP
{
inline float EnvelopeBandPass::process (float x, float side) noexcept
{
    if (counter == 0)
        update (side);

    if (++counter >= (int) updatePeriod)
        counter = 0;

    return section.processSample (x);
}

inline float SpringDelay::process (float u) noexcept
{
    const int mask = (int) line.size() - 1;
    line[(size_t) writeIndex] = u;
    float out = line[(size_t) ((writeIndex - delaySamples) & mask)];
    writeIndex = (writeIndex + 1) & mask;
    if (filterEnabled)
        out = section.processSample (out);
    lastOutput = out;
    return out;
}
} // namespace ModellingDSP::BrastokDSP
