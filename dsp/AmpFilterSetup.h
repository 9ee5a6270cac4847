#pragma once

#include "dsp/Filter.h"

namespace ModellingDSP::BrastokDSP
{
// Gives a filter its type, frequency (Hz), q and gain (dB), then designs it at the rate. Used by the amp
// blocks' constructors and prepares; designs in place, so it never allocates.
inline void setUpFilter (Filter& filter, int type, float frequency, float q, float gainDb, float sampleRate)
{
    filter.setParameter (2, (float) type);
    filter.setParameter (0, frequency);
    filter.setParameter (1, q);
    filter.setParameter (3, gainDb);
    filter.prepare (sampleRate);
}
} // namespace ModellingDSP::BrastokDSP
