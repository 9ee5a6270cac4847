#pragma once

#include "dsp/Filter.h"

namespace ModellingDSP::BrastokDSP
{
// Gives a filter its type, frequency (Hz), q and gain (dB), then designs it at the rate. Used by the amp
// blocks' constructors and prepares; designs in place, so it never allocates.
inline void setUpFilter (Filter& filter, int type, float frequency, float q, float gainDb, float sampleRate)
{
    filter.setParameter (FilterParam::type, (float) type);
    filter.setParameter (FilterParam::frequency, frequency);
    filter.setParameter (FilterParam::q, q);
    filter.setParameter (FilterParam::gain, gainDb);
    filter.prepare (sampleRate);
}
} // namespace ModellingDSP::BrastokDSP
