#pragma once

// The sample steps of the simple blocks declared in dsp/SingleSampleProcess.h (one-pole low-pass and
// high-pass, DC blocker, half-wave gain), inline for the sources that run them in their sample loops. Only
// those sources include this header.

#include "dsp/OnePoleSectionStep.h"
#include "dsp/SingleSampleProcess.h"

namespace ModellingDSP::BrastokDSP
{
inline auto OnePoleLP::lowPass (float x) noexcept
{
    return section.process (x);
}

inline float OnePoleLP::processSample (float x)
{
    return lowPass (x);
}

inline float OnePoleHP::processSample (float x)
{
    return x - lowPass (x);
}

inline float DCBlocker::processSample (float x)
{
    const double y = ((double) x - x1) + R * y1;
    x1 = x;
    y1 = y;
    return (float) y;
}

inline auto DCBlocker::process (float* data, int n) noexcept
{
    double a = x1, b = y1;
    for (int i = 0; i < n; ++i)
    {
        const double x = data[i];
        b = (x - a) + R * b;
        a = x;
        data[i] = (float) b;
    }
    x1 = a;
    y1 = b;
}

inline auto DCBlocker::processPair (DCBlocker& first, float* a, DCBlocker& second, float* b, int n) noexcept
{
    double ax = first.x1, ay = first.y1, bx = second.x1, by = second.y1;
    const double ra = first.R, rb = second.R;
    for (int i = 0; i < n; ++i)
    {
        const double x = a[i], y = b[i];
        ay = (x - ax) + ra * ay;
        by = (y - bx) + rb * by;
        ax = x;
        bx = y;
        a[i] = (float) ay;
        b[i] = (float) by;
    }
    first.x1 = ax;
    first.y1 = ay;
    second.x1 = bx;
    second.y1 = by;
}

inline float PostBias::processSample (float x)
{
    return x > 0.0f ? x * gain : x;
}
} // namespace ModellingDSP::BrastokDSP
