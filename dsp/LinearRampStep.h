#pragma once

// LinearRamp's step, inline for the sources that run it in their sample loops. Only those sources include
// this header.

#include "dsp/LinearRamp.h"

namespace ModellingDSP::BrastokDSP
{
inline auto LinearRamp::next() noexcept
{
    if (countdown <= 0)
        return target;

    --countdown;

    if (countdown > 0)
        current += step;
    else
        current = target;

    return current;
}
} // namespace ModellingDSP::BrastokDSP
