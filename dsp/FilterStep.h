#pragma once

// Filter's sample step, inline for the sources that run filters inside their own sample loops. Only those
// sources include this header; other owners call the filters' block loop (dsp/FilterLoop.h) or processSample.

#include "dsp/BiquadStep.h"
#include "dsp/Filter.h"

namespace ModellingDSP::BrastokDSP
{
inline auto Filter::step (float x) noexcept
{
    if (gainRamp.isRamping())
        advanceGainRamp();

    switch (getRealisation())
    {
        case 0: return directForm.processSample (x);
        case 1: return (float) svf.processSample (x);
        default: return (float) iir.processSample (x);
    }
}
} // namespace ModellingDSP::BrastokDSP
