#pragma once

// The heads' filter steps (HeadBiquad and the one-pole), inline for the sources that run them in their
// sample loops. Only those sources include this header.

#include "dsp/BiquadStep.h"
#include "dsp/OnePoleSectionStep.h"
#include "dsp/heads/HeadBiquad.h"

namespace ModellingDSP::BrastokDSP
{
inline auto HeadBiquad::process (float x) noexcept
{
    return directFormStep (*this, x);
}
} // namespace ModellingDSP::BrastokDSP
