#pragma once

// DesignedBiquad's sample step, inline for the sources that run it in their sample loops. Only those sources
// include this header.

#include "dsp/BiquadStep.h"
#include "gear/mixing/DetectorBlocks.h"

namespace Mixing
{
inline auto DesignedBiquad::processSample (double x) noexcept
{
    return section.process (x);
}
} // namespace Mixing
