#pragma once

// The head tone stack's step, inline for the sources that run it in their sample loops. Only those sources
// include this header.

#include "dsp/heads/AmpHeadMono.h"
#include "dsp/heads/HeadBiquadStep.h"

namespace ModellingDSP::BrastokDSP
{
inline float HeadToneStack::process (float y) noexcept
{
    if (threeBand)
    {
        const float l = lowFilter.process (y);
        const float t = trebleFilter.process (y);
        return l * bass + t * treble + (y - l - t) * mid;
    }

    const float t = trebleFilter.process (y);
    const float m = midFilter.process (y);
    const float l = lowFilter.process (y);
    const float lm = lowMidFilter.process (l);
    const float b = bassFilter.process (l);
    return 2.0f * (t * treble * trebleWeight + m * mid * midWeight + lm * lowMidWeight - b * bass + y * dry);
}

} // namespace ModellingDSP::BrastokDSP
