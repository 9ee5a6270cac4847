#pragma once

// FilterChain's sample step, inline for the sources that run it in their sample loops. Only those sources
// include this header.

#include "dsp/BarlumBand.h"
#include "dsp/BiquadStep.h"

namespace ModellingDSP::BrastokDSP
{
inline float FilterChain::processSample (float x) noexcept
{
    for (int i = 0; i < count; ++i)
        x = records[(size_t) i].processSample (x);
    return x;
}
} // namespace ModellingDSP::BrastokDSP
