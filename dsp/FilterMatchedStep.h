#pragma once

// The sample steps of FilterMatched and ProportionalQMatchedCompat, inline for the sources that run them in
// their sample loops. Only those sources include this header.

#include "dsp/BiquadStep.h"
#include "dsp/FilterMatched.h"

namespace ModellingDSP::BrastokDSP
{
inline float FilterMatched::processSample (float x)
{
    return record.processSample (x);
}

inline float ProportionalQMatchedCompat::processSample (float x)
{
    return filter.processSample (x);
}
} // namespace ModellingDSP::BrastokDSP
